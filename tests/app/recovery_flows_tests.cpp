// Recovery copies in the editor, in process: the copy follows the unsaved
// mark (a change updates it, a save or a discard removes it), the list at
// start-up restores one, discards all or keeps the copies earlier editors
// left, answered with simulated keys (tests/app/dialog_script.h), and undo
// takes a restore back with the project's name and saved state.
#include "app/recovery.h"

#include <fcntl.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/exit_signals.h"
#include "app/file_flows.h"
#include "app/main_loop.h"
#include "app/main_loop_internal.h"
#include "app/paths.h"
#include "document/ca_list.h"
#include "document/recovery_keeper.h"
#include "editor/controls.h"
#include "editor/edit_history.h"
#include "editor/gui_mode.h"
#include "editor/panel.h"
#include "model/ca_point.h"
#include "resources/data_file.h"
#include "editor/dialogs.h"
#include "resources/lang.h"
#include "app/menu_actions.h"
#include "tests/app/dialog_script.h"
#include "tests/editor_fixture.h"
#include "tests/temp_dir.h"

namespace {

// Initialising a namespace-scope constant runs the registration before main starts the tests.
// googletest owns the environment from then on, so nothing here deletes it.
const auto* const xvfb_env = ::testing::AddGlobalTestEnvironment(new XvfbAllegro);

const char* const kPoint = "POINT,ATTRACT, 255,128,0, 1.0,1.5, 0.3,0.6, 0.6";
const char* const kGlobal = "GLOBAL,ATTRACT,20,40,60,1.0";

// A file that cannot be opened gives an empty string, not an error, so a comparison with non-empty
// bytes also fails when the file is missing.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The tag of a process that has ended.
std::string ended_process_tag() {
  const pid_t child = fork();
  // _exit ends the child without running exit handlers or flushing stdio buffers copied from the
  // test process, which could otherwise print its output twice.
  if (child == 0) _exit(0);
  // The tag is taken before waitpid. Until then the child, even if it has already ended, keeps its
  // process number; afterwards the system may give that number to another process.
  const std::string tag = process_tag(child);
  int status = 0;
  waitpid(child, &status, 0);
  return tag;
}

// The project bytes of a document with these texts, size and lines.
std::string project_bytes(const std::u16string& name, int w, int h,
                          const std::vector<std::string>& lines) {
  // A local list builds the bytes, so the global document that the editor works on stays
  // untouched.
  CA_LIST list;
  list.set_name(name);
  list.set_width(w);
  list.set_height(h);
  for (const std::string& l : lines) EXPECT_EQ(list.add_line(l), 0);
  std::string bytes;
  EXPECT_EQ(list.project_text(bytes), 0);
  return bytes;
}

std::string document_bytes() {
  std::string bytes;
  EXPECT_EQ(test_document().project_text(bytes), 0);
  return bytes;
}

// The offer's list runs; its rows (time, name, attractors) are kept in rows.
std::vector<std::string> rows;

bool offer_list_running() {
  const DIALOG* d = active_dialog;
  if (d == nullptr || d == main_dialog || d[1].dp == nullptr || d[2].dp == nullptr) return false;
  if (ascii_string(static_cast<const char*>(d[1].dp)) != recovery_offer_title) return false;
  auto row = reinterpret_cast<char* (*)(int, int*)>(d[2].dp);
  int count = 0;
  row(-1, &count);
  rows.clear();
  for (int i = 0; i < count; ++i) rows.push_back(ascii_string(row(i, nullptr)));
  return true;
}

// The list of copies, answered with these keys.
DialogStep list_answered(std::vector<ScriptKey> keys) {
  return {"list of copies", offer_list_running, std::move(keys)};
}

ScriptKey key_down() { return {0, KEY_DOWN}; }

class Recovery : public EditorScreen {
 protected:
  void SetUp() override {
    EditorScreen::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    file_ext_clear();
    ASSERT_EQ(file_ext_build(), 0);
    clear_paths();
    restart_history();  // the empty document counts as saved
    pending_action = 0;
    next_view = 0;
    modal_active = false;
    take_over_signals();
    forget_exit_signal();
    start_recovery(folder);
  }
  void TearDown() override {
    stop_recovery();
    forget_exit_signal();
    file_ext_free();
    clear_paths();
    test_document().clear();
    restart_history();
    pending_action = 0;
    next_view = 0;
    modal_active = false;
    active_dialog = nullptr;
    EditorScreen::TearDown();
  }

  // A copy that an ended editor left, written at the given time.
  std::string leave_copy(const std::string& bytes, const std::string& project, std::time_t when) {
    make_private_folder(folder);
    const std::string tag = ended_process_tag();
    const std::string copy = folder + "/" + tag + ".mivo";
    // This writes the same file that copy names, since folder is the "state" entry of dir.
    dir.write("state/" + tag + ".mivo", bytes);
    if (!project.empty()) dir.write("state/" + tag + ".path", project);
    // Sets access and modification time to the same second, after the write, which would otherwise
    // stamp the current time. The tests use 1000 and 2000 to make one copy clearly newer than the
    // other.
    const timespec times[2] = {{when, 0}, {when, 0}};
    utimensat(AT_FDCWD, copy.c_str(), times, 0);
    return copy;
  }

  // The end of an editor that a signal ends: its copy is written at once.
  static void end_as_on_a_signal() {
    // raise returns only after the handler has run, so the signal is already on record when
    // finish_recovery is called. It is forgotten afterwards so that the test can go on as a
    // running editor.
    raise(SIGTERM);
    finish_recovery();
    forget_exit_signal();
  }

  // Runs the offer through these dialogs; ending tells whether a box ends it.
  void offer(std::vector<DialogStep> steps, DialogScript::Ending ending = DialogScript::NO_BOX) {
    DialogScript script(std::move(steps), ending);
    offer_recovery();
    EXPECT_EQ(script.finish(), "");
    EXPECT_FALSE(modal_active);
    EXPECT_EQ(gui_get_screen(), gui_buffer) << "the dialogs draw into the GUI buffer again";
  }

  // The copies in the folder that an editor starting now would be offered
  // (with this editor's locks let go of, as at its end).
  std::vector<std::string> offered_after_the_end() {
    stop_recovery();
    std::vector<std::string> copies;
    for (const RECOVERY_LEFTOVER& l : find_leftovers(folder)) copies.push_back(read_file(l.copy_path));
    start_recovery(folder);
    return copies;
  }

  TempDir dir;
  // Must stay below dir: members are initialised in the order of declaration, and this initialiser
  // calls dir.file.
  std::string folder = dir.file("state");
};

TEST_F(Recovery, AnAppliedChangeReachesTheCopyAndASaveRemovesIt) {
  set_gui_text(field_text(main_dialog, MAIN_NAME), DOCUMENT_TEXT_SIZE, "Dawn");
  pending_change.post(MAIN_NAME);
  apply_pending_change();
  ASSERT_TRUE(document_unsaved());
  follow_unsaved_mark();
  end_as_on_a_signal();
  const std::string copy = recovery_copy_path();
  ASSERT_EQ(read_file(copy), document_bytes());
  EXPECT_EQ(test_document().get_name(), u"Dawn");

  set_gui_text(project_path, PATH_SIZE, dir.file("dawn.mivo"));
  EXPECT_EQ(flow_save(), D_O_K);
  ASSERT_FALSE(document_unsaved());
  follow_unsaved_mark();
  EXPECT_FALSE(exists(copy)) << "saved work needs no copy";
  EXPECT_EQ(dir.read("dawn.mivo"), document_bytes());
}

TEST_F(Recovery, ChangesGivenUpForANewDocumentOrTheEndTakeTheCopyAlong) {
  for (int action : {ACTION_NEW, ACTION_EXIT}) {
    SCOPED_TRACE(action == ACTION_NEW ? "new document" : "exit");
    ASSERT_EQ(test_document().add_line(kPoint), 0);
    record_edit();
    set_gui_text(project_path, PATH_SIZE, "/home/u/sky.mivo");
    follow_unsaved_mark();
    end_as_on_a_signal();
    const std::string copy = recovery_copy_path();
    ASSERT_TRUE(exists(copy));
    const std::string path_file = copy.substr(0, copy.size() - 5) + ".path";
    EXPECT_EQ(read_file(path_file), "/home/u/sky.mivo");

    // The question answered with Discard.
    pending_action = action;
    loop_position = {VIEW_SAVE_CHANGES, save_changes_dialog, -1, -1};
    settle_pass(SAVE_CHANGES_DISCARD);
    follow_unsaved_mark();
    if (action == ACTION_EXIT) {
      ASSERT_EQ(loop_position.dialog, nullptr) << "the loop ends";
      finish_recovery();
    }
    EXPECT_FALSE(exists(copy));
    EXPECT_FALSE(exists(path_file));
    loop_position = {VIEW_NONE, nullptr, -1, -1};
    quit_requested = false;
    test_document().clear();
    restart_history();
  }
}

// A value typed into a field and not committed counts as unsaved work for
// the copy - so a kill now loses nothing - and the copy holds it as
// committing would store it, while the document, its history and the
// field stay as they are. Typing back to what the field held needs no copy.
TEST_F(Recovery, ATypedValueIsInTheCopyAsItWouldBeCommitted) {
  ASSERT_EQ(test_document().add_line(kPoint), 0);
  test_document().set_name(u"Dawn");
  main_dialog[MAIN_LIST].d1 = 0;
  refresh_panel();
  restart_history();
  type_uncommitted(MAIN_STRENGTH, "\b\b\b\b\b\b\b\b\b\b.5");
  ASSERT_EQ(ascii_string(field_text(main_dialog, MAIN_STRENGTH)), ".5");
  follow_unsaved_mark();
  end_as_on_a_signal();
  const std::string copy = recovery_copy_path();
  CA_LIST kept;
  ASSERT_EQ(kept.load(copy.c_str()), 0);
  EXPECT_DOUBLE_EQ(static_cast<CA_POINT*>(kept.get(0))->get_strength(), 0.5);
  EXPECT_EQ(kept.get_name(), u"Dawn");
  EXPECT_DOUBLE_EQ(static_cast<CA_POINT*>(test_document().get(0))->get_strength(), 1.0);
  EXPECT_FALSE(document_unsaved());
  EXPECT_EQ(ascii_string(field_text(main_dialog, MAIN_STRENGTH)), ".5") << "the text as typed";
  EXPECT_TRUE(field_holds_typed_text());

  // More typing is news for the copy; so is the text typed back to what the
  // field held, which leaves nothing to keep.
  type_uncommitted(MAIN_STRENGTH, "25");
  follow_unsaved_mark();
  end_as_on_a_signal();
  ASSERT_EQ(kept.load(copy.c_str()), 0);
  EXPECT_DOUBLE_EQ(static_cast<CA_POINT*>(kept.get(0))->get_strength(), 0.525);
  type_uncommitted(MAIN_STRENGTH, "\b\b\b\b1.00000000");
  EXPECT_FALSE(field_holds_typed_text());
  follow_unsaved_mark();
  EXPECT_FALSE(exists(copy));

  // The name field the same way.
  type_uncommitted(MAIN_NAME, " to Dusk");
  follow_unsaved_mark();
  end_as_on_a_signal();
  ASSERT_EQ(kept.load(copy.c_str()), 0);
  EXPECT_EQ(kept.get_name(), u"Dawn to Dusk");
  EXPECT_EQ(test_document().get_name(), u"Dawn");
}

// A Save As that fails or is declined leaves the work under the path it
// really has: the copy's path file names that path, also once a later
// change writes the copy again.
TEST_F(Recovery, AFailedSaveAsLeavesTheCopyUnderThePathTheWorkHas) {
  std::unique_ptr<ModeSizeStandIn> mode_size = std::make_unique<ModeSizeStandIn>(kWidth, kHeight);
  const std::string project = dir.file("dawn.mivo");
  dir.write("taken.mivo", "someone else's");
  set_gui_text(project_path, PATH_SIZE, project);
  ASSERT_EQ(test_document().add_line(kPoint), 0);
  record_edit();
  follow_unsaved_mark();
  end_as_on_a_signal();
  const std::string copy = recovery_copy_path();
  const std::string path_file = copy.substr(0, copy.size() - 5) + ".path";
  ASSERT_EQ(read_file(path_file), project);

  const struct {
    const char* what;
    const char* name;
    std::vector<ScriptKey> answer;  // to the overwrite question, if one comes
    DialogScript::Ending ending;
  } cases[] = {
      {"not written", "no/such/folder.mivo", {}, DialogScript::THEN_BOX},
      {"overwrite declined", "taken.mivo", {key_escape()}, DialogScript::NO_BOX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ScriptKey> keys(std::string("dawn.mivo").size(), key_backspace());
    for (const ScriptKey& k : typed(c.name)) keys.push_back(k);
    keys.push_back(key_enter());
    std::vector<DialogStep> steps = {
        {"project file selector", file_selector_on(project_path), keys}};
    if (!c.answer.empty())
      steps.push_back({"overwrite question", alert_showing(lang_entry(84)), c.answer});
    {
      DialogScript script(std::move(steps), c.ending);
      flow_save_as();
      EXPECT_EQ(script.finish(), "");
    }
    follow_unsaved_mark();
    end_as_on_a_signal();
    EXPECT_EQ(read_file(path_file), project);
    // A change now: a new snapshot, with the path the document has.
    ASSERT_EQ(test_document().add_line(kGlobal), 0);
    record_edit();
    follow_unsaved_mark();
    end_as_on_a_signal();
    EXPECT_EQ(read_file(path_file), project);
  }
  EXPECT_EQ(dir.read("taken.mivo"), "someone else's");
}

TEST_F(Recovery, ACopyThatCannotBeWrittenIsShownInABox) {
  stop_recovery();
  dir.write("blocked", "a file where the folder should be");
  start_recovery(dir.file("blocked/talvoric"));
  ASSERT_EQ(test_document().add_line(kPoint), 0);
  record_edit();
  follow_unsaved_mark();
  end_as_on_a_signal();  // a write now, which fails

  const int top = screen->h / 2 - 3 * text_height(gui_font);
  clear_to_color(screen, makecol(0, 0, 0));
  {
    DialogScript script({}, DialogScript::THEN_BOX);
    follow_unsaved_mark();
    EXPECT_EQ(script.finish(), "");
  }
  EXPECT_EQ(getpixel(screen, 5, top), makecol(255, 0, 0)) << "the box's red top row";
  EXPECT_FALSE(modal_active);
}

TEST_F(Recovery, EnterRestoresTheNewestCopyWithItsPathAndTheUnsavedMark) {
  const std::string older_bytes = project_bytes(u"Older", 320, 240, {kGlobal});
  const std::string newer_bytes = project_bytes(u"Dawn", 200, 100, {kPoint, kGlobal});
  const std::string older = leave_copy(older_bytes, "", 1000);
  const std::string newer = leave_copy(newer_bytes, dir.file("dawn.mivo"), 2000);

  offer({list_answered({key_enter()})});
  ASSERT_EQ(rows.size(), 2u) << "every copy is listed";
  EXPECT_NE(rows[0].find("dawn.mivo"), std::string::npos) << rows[0];
  EXPECT_NE(rows[0].find("(2 attractors)"), std::string::npos) << "newest first: " << rows[0];
  EXPECT_NE(rows[1].find("a new project named \"Older\""), std::string::npos) << rows[1];
  EXPECT_NE(rows[1].find("(1 attractor)"), std::string::npos) << rows[1];
  char when[32];
  const std::time_t t = 2000;
  std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", std::localtime(&t));
  EXPECT_EQ(rows[0].rfind(when, 0), 0u) << rows[0];

  EXPECT_EQ(test_document().get_name(), u"Dawn");
  EXPECT_EQ(test_document().get_width(), 200);
  EXPECT_EQ(test_document().count(), 2);
  EXPECT_EQ(ascii_string(project_path), dir.file("dawn.mivo"));
  EXPECT_TRUE(document_unsaved());
  ASSERT_NE(canvas_bitmap, nullptr);
  EXPECT_EQ(canvas_bitmap->w, 200) << "the preview has the restored size";

  EXPECT_FALSE(exists(newer)) << "the restored copy lives on as this editor's own";
  EXPECT_EQ(read_file(recovery_copy_path()), newer_bytes);
  EXPECT_TRUE(exists(older)) << "one restore a start: the older copy waits for the next";
}

TEST_F(Recovery, AnyRowCanBeRestoredAndTheOthersStay) {
  const std::string first = leave_copy(project_bytes(u"First", 320, 240, {kGlobal}), "", 1000);
  const std::string second = leave_copy(project_bytes(u"Second", 320, 240, {kPoint}), "", 2000);
  const std::string third = leave_copy(project_bytes(u"Third", 320, 240, {}), "", 3000);

  offer({list_answered({key_down(), key_down(), {'r', KEY_R}})});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(test_document().get_name(), u"First") << "the third row, the oldest";
  EXPECT_FALSE(exists(first));
  EXPECT_TRUE(exists(second));
  EXPECT_TRUE(exists(third));
  // The restoring editor's copy is one more for the next start, not one that
  // hides the others.
  EXPECT_EQ(offered_after_the_end().size(), 3u);
}

TEST_F(Recovery, DiscardAllRemovesEveryCopyAndEscapeKeepsThem) {
  const std::string older = leave_copy(project_bytes(u"Older", 320, 240, {kGlobal}), "", 1000);
  const std::string newer = leave_copy(project_bytes(u"Newer", 320, 240, {kPoint}), "", 2000);

  offer({list_answered({key_escape()})});
  EXPECT_TRUE(exists(newer) && exists(older)) << "Esc decides nothing";
  EXPECT_EQ(test_document().count(), -1) << "the new document stays";
  EXPECT_FALSE(document_unsaved());

  // Several copies: the question comes once more; Cancel goes back to the
  // list.
  static const std::string question = "Discard all 2 copies?";
  const auto asked = [] {
    return active_dialog != nullptr && active_dialog[1].dp != nullptr &&
           ascii_string(static_cast<const char*>(active_dialog[1].dp)) == question;
  };
  offer({list_answered({{'d', KEY_D}}), {"question", asked, {{'c', KEY_C}}},
         list_answered({{'d', KEY_D}}), {"question", asked, {{'d', KEY_D}}}});
  EXPECT_FALSE(exists(newer));
  EXPECT_FALSE(exists(older));
  EXPECT_FALSE(exists(recovery_copy_path()));
  offer({});  // nothing left: nothing is asked

  // A single copy goes at once.
  const std::string last = leave_copy(project_bytes(u"Last", 320, 240, {kPoint}), "", 3000);
  offer({list_answered({{'d', KEY_D}})});
  EXPECT_FALSE(exists(last));
}

TEST_F(Recovery, ARestoreThatLeavesLinesOutSaysSoAndKeepsTheCopy) {
  // A newer version's type, a damaged line and a last line cut short.
  const std::string bytes = project_bytes(u"Dawn", 320, 240, {kPoint}) +
                            "SPIRAL,ATTRACT,1,2,3,0.5\r\nPOINT,ATTRACT,x\r\nGLOBAL,ATTRACT,20,4";
  const std::string copy = leave_copy(bytes, dir.file("dawn.mivo"), 1000);
  clear_to_color(screen, makecol(0, 0, 0));
  {
    // The library clips the screen to the mode's size when a dialog starts.
    ModeSizeStandIn mode(kWidth, kHeight);
    offer({list_answered({key_enter()})}, DialogScript::THEN_BOX);
  }
  EXPECT_NE(rows[0].find("(4 attractors)"), std::string::npos) << rows[0];
  EXPECT_EQ(test_document().count(), 1) << "what could be read is restored";
  EXPECT_TRUE(document_unsaved());
  const int top = screen->h / 2 - 3 * text_height(gui_font);
  EXPECT_EQ(getpixel(screen, 5, top), makecol(255, 0, 0)) << "the open flow's box about the lines";

  EXPECT_EQ(read_file(copy), bytes) << "the copy with every line stays";
  EXPECT_EQ(read_file(recovery_copy_path()), document_bytes());
  const std::vector<std::string> next = offered_after_the_end();
  EXPECT_EQ(next.size(), 2u) << "and is offered again at the next start";
  EXPECT_NE(std::find(next.begin(), next.end(), bytes), next.end());
}

TEST_F(Recovery, ACopyAnotherEditorTookIsSaidToBeTakenNotUnreadable) {
  const std::string copy = leave_copy(project_bytes(u"Dawn", 320, 240, {kPoint}), "", 1000);
  // While the list is shown, an editor that takes no locks (an earlier
  // version) takes the copy.
  static std::string taken;
  taken = copy;
  const auto list_then_gone = [] {
    if (!offer_list_running()) return false;
    unlink(taken.c_str());
    return true;
  };
  testing::internal::CaptureStderr();
  offer({{"list of copies", list_then_gone, {key_enter()}}}, DialogScript::THEN_BOX);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("was taken by another editor"), std::string::npos) << said;
  EXPECT_EQ(said.find("could not be read"), std::string::npos) << said;
  EXPECT_EQ(test_document().count(), -1);
  EXPECT_FALSE(document_unsaved());
}

TEST_F(Recovery, AFolderOthersMayWriteInIsNotUsedAndSaidOnce) {
  const std::string copy = leave_copy(project_bytes(u"Planted", 320, 240, {kPoint}), "", 1000);
  ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
  clear_to_color(screen, makecol(0, 0, 0));
  testing::internal::CaptureStderr();
  offer({}, DialogScript::THEN_BOX);
  const int top = screen->h / 2 - 3 * text_height(gui_font);
  EXPECT_EQ(getpixel(screen, 5, top), makecol(255, 0, 0)) << "a box says so";
  EXPECT_EQ(test_document().count(), -1) << "nothing is offered from there";
  EXPECT_TRUE(exists(copy)) << "nor removed";

  // Editing goes on without copies, and nothing is said a second time.
  ASSERT_EQ(test_document().add_line(kPoint), 0);
  record_edit();
  follow_unsaved_mark();
  end_as_on_a_signal();
  follow_unsaved_mark();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(exists(recovery_copy_path()));
  const std::string line = "not kept for recovery in " + folder + ": other users may write in it";
  ASSERT_NE(said.find(line), std::string::npos) << said;
  EXPECT_EQ(said.find(line), said.rfind(line)) << "once: " << said;
  EXPECT_EQ(std::vector<std::string>{"state"}, dir.names());
}

// Undo takes a restore back with the project's name and what counted as
// saved: the title, the next save and the end all see the document before
// it; redo brings the restored document back with its name and mark. The
// restored work is not lost meanwhile: its copy stays.
TEST_F(Recovery, UndoingARestoreGivesBackThePathAndTheSavedState) {
  const std::string restored_bytes = project_bytes(u"Dawn", 200, 100, {kPoint, kGlobal});
  dir.write("dawn.mivo", "the project as it is on disk");
  leave_copy(restored_bytes, dir.file("dawn.mivo"), 2000);
  const std::string before = ascii_string(project_path);
  offer({list_answered({key_enter()})});
  ASSERT_EQ(ascii_string(project_path), dir.file("dawn.mivo"));
  const std::string own = recovery_copy_path();

  ASSERT_TRUE(undo_edit());
  EXPECT_EQ(test_document().count(), -1);
  EXPECT_EQ(ascii_string(project_path), before) << "the name goes back with the document";
  EXPECT_FALSE(document_unsaved()) << "the empty document counted as saved, and does again";
  follow_unsaved_mark();
  EXPECT_EQ(read_file(own), restored_bytes) << "the restored work is reached by redo: its copy stays";

  ASSERT_TRUE(redo_edit());
  EXPECT_EQ(test_document().count(), 2);
  EXPECT_EQ(ascii_string(project_path), dir.file("dawn.mivo"));
  EXPECT_TRUE(document_unsaved());
  follow_unsaved_mark();
  ASSERT_TRUE(undo_edit());
  follow_unsaved_mark();

  // A save now asks for a name: it does not write the empty document over
  // the project.
  {
    DialogScript script({{"file selector", file_selector_on(project_path), {key_escape()}}},
                        DialogScript::NO_BOX);
    ModeSizeStandIn mode(800, 600);
    flow_save();
    EXPECT_EQ(script.finish(), "");
  }
  EXPECT_EQ(dir.read("dawn.mivo"), "the project as it is on disk");

  // Ending the editor now keeps the restored work for the next start.
  testing::internal::CaptureStderr();
  finish_recovery();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("unsaved work was kept in " + own),
            std::string::npos);
  EXPECT_EQ(offered_after_the_end(), std::vector<std::string>{restored_bytes});
}

TEST_F(Recovery, AChangeAfterUndoingARestoreKeepsTheRestoredWorkForTheNextStart) {
  const std::string restored_bytes = project_bytes(u"Dawn", 200, 100, {kPoint, kGlobal});
  leave_copy(restored_bytes, dir.file("dawn.mivo"), 2000);
  offer({list_answered({key_enter()})});
  ASSERT_TRUE(undo_edit());
  follow_unsaved_mark();

  // A new change drops the redo step, and so the restore.
  ASSERT_EQ(test_document().add_line(kGlobal), 0);
  record_edit();
  follow_unsaved_mark();
  end_as_on_a_signal();
  std::vector<std::string> next = offered_after_the_end();
  std::sort(next.begin(), next.end());
  std::vector<std::string> expected = {restored_bytes, document_bytes()};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(next, expected) << "the restored work and the new change, each in a copy of its own";

  // A new document after the undo does the same.
  offer({list_answered({key_enter()})});
  ASSERT_TRUE(undo_edit());
  follow_unsaved_mark();
  start_new_document();
  follow_unsaved_mark();
  EXPECT_EQ(offered_after_the_end().size(), 2u);
}

}  // namespace
