// The project flows of the file menu, in process: the library's file
// selector and alerts run on a memory bitmap standing in for the screen and
// are answered with simulated keys (tests/app/dialog_script.h).
#include "app/file_flows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "app/main_loop_internal.h"
#include "app/paths.h"
#include "document/ca_list.h"
#include "document/render.h"
#include "editor/dispatcher.h"
#include "editor/error_box.h"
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

const auto* const xvfb_env = ::testing::AddGlobalTestEnvironment(new XvfbAllegro);

const char* const kPoint = "POINT,ATTRACT, 255,128,0, 1.0,1.5, 0.3,0.6, 0.6";
const char* const kGlobal = "GLOBAL,ATTRACT,20,40,60,1.0";
const std::string kBom = "\xEF\xBB\xBF";

std::string project(int w, int h, const std::vector<std::string>& lines) {
  std::string text = kBom + "Sunset\r\nover the sea\r\n" + std::to_string(w) + "\r\n" +
                     std::to_string(h) + "\r\n";
  for (const auto& l : lines) text += l + "\r\n";
  return text;
}

// The rows of the screen that a critical box covers, as pixels.
std::vector<int> box_band() {
  const int th = text_height(gui_font);
  std::vector<int> pixels;
  for (int y = screen->h / 2 - 3 * th; y <= screen->h / 2 + 4 * th; ++y)
    for (int x = 0; x < screen->w; ++x) pixels.push_back(getpixel(screen, x, y));
  return pixels;
}

// The band of the box with these lines (GUI text), drawn for comparison.
std::vector<int> expected_box(const char* l1, const char* l2, const char* l3, const char* l4) {
  {
    HeldInput esc = HeldInput::key_index(KEY_ESC);
    critical_box(l1, l2, l3, l4, KEY_ESC);
  }
  return box_band();
}

std::vector<int> expected_file_box(int second, int third) {
  return expected_box(lang_entry(74), lang_entry(second), lang_entry(third), lang_entry(75));
}

// Makes a folder the working folder while it lives.
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::string& path) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  ~WorkingFolder() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};

class FileFlows : public EditorScreen {
 protected:
  void SetUp() override {
    EditorScreen::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    file_ext_clear();
    ASSERT_EQ(file_ext_build(), 0);
    clear_paths();
    restart_history();
    pending_action = 0;
    next_view = 0;
    modal_active = false;
    mode_size_ = std::make_unique<ModeSizeStandIn>(kWidth, kHeight);
  }
  void TearDown() override {
    mode_size_.reset();
    file_ext_free();
    clear_paths();
    restart_history();
    pending_action = 0;
    next_view = 0;
    modal_active = false;
    active_dialog = nullptr;
    EditorScreen::TearDown();
  }

  // Puts an ASCII path into a path buffer.
  static void set_path(char* buffer, const std::string& ascii) {
    set_gui_text(buffer, PATH_SIZE, ascii);
  }

  // Runs a flow while the script answers its dialogs; the flow's result.
  int run(int (*flow)(), std::vector<DialogStep> steps,
          DialogScript::Ending ending = DialogScript::NO_BOX) {
    DialogScript script(std::move(steps), ending);
    const int result = flow();
    const std::string problem = script.finish();
    EXPECT_EQ(problem, "");
    EXPECT_FALSE(modal_active);
    EXPECT_EQ(gui_get_screen(), gui_buffer) << "the dialogs draw into the GUI buffer again";
    return result;
  }

  static DialogStep choose_project(std::vector<ScriptKey> keys = {key_enter()}) {
    return {"project file selector", file_selector_on(project_path), std::move(keys)};
  }
  static DialogStep overwrite_question(ScriptKey answer) {
    return {"overwrite question", alert_showing(lang_entry(84)), {answer}};
  }

  std::vector<std::string> sorted_names() const {
    std::vector<std::string> names = dir.names();
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir;
  std::unique_ptr<ModeSizeStandIn> mode_size_;
};

// The document as a test sees it: every line in order.
std::vector<std::string> lines_of(const CA_LIST& list) {
  std::vector<std::string> out;
  for (int i = 0; list.get(i) != nullptr; ++i) out.push_back(list.get_line(i));
  return out;
}

TEST_F(FileFlows, ResetFieldBuffersEmptiesTextsAndCoefficients) {
  set_gui_text(field_text(main_dialog, MAIN_NAME), DOCUMENT_TEXT_SIZE, "name");
  set_gui_text(field_text(image_size_dialog, IMAGE_SIZE_WIDTH), NUMBER_TEXT_SIZE, "640");
  set_gui_text(field_text(code_name_dialog, CODE_NAME_FIELD), DOCUMENT_TEXT_SIZE, "sky");
  for (int i = 0; i < EDIT_COEFFICIENT_COUNT; ++i) edit_coefficients[i] = i + 0.5;
  reset_field_buffers();
  EXPECT_EQ(ascii_string(field_text(main_dialog, MAIN_NAME)), "");
  EXPECT_EQ(ascii_string(field_text(image_size_dialog, IMAGE_SIZE_WIDTH)), "");
  EXPECT_EQ(ascii_string(field_text(code_name_dialog, CODE_NAME_FIELD)), "");
  for (double c : edit_coefficients) EXPECT_EQ(c, 0.0);
}

TEST_F(FileFlows, NewLeavesAnEmpty320By240DocumentWithAFreshCanvas) {
  ASSERT_EQ(test_document().add_line(kPoint), 0);
  test_document().set_width(50);
  test_document().set_height(40);
  set_path(project_path, dir.file("old.mivo"));
  set_gui_text(field_text(image_size_dialog, IMAGE_SIZE_WIDTH), NUMBER_TEXT_SIZE, "999");
  edit_coefficients[3] = 2.0;

  EXPECT_EQ(flow_new(), D_O_K);  // no dialog runs: nothing to redraw
  EXPECT_EQ(test_document().count(), -1);
  EXPECT_EQ(test_document().get_width(), 320);
  EXPECT_EQ(test_document().get_height(), 240);
  ASSERT_NE(canvas_bitmap, nullptr);
  EXPECT_EQ(canvas_bitmap->w, 320);
  EXPECT_EQ(canvas_bitmap->h, 240);
  EXPECT_EQ(getpixel(canvas_bitmap, 0, 0), makecol(0, 0, 0));        // the frame
  EXPECT_EQ(getpixel(canvas_bitmap, 160, 3), makecol(255, 255, 255));  // white inside
  EXPECT_EQ(ascii_string(field_text(image_size_dialog, IMAGE_SIZE_WIDTH)), "320");
  EXPECT_EQ(ascii_string(field_text(image_size_dialog, IMAGE_SIZE_HEIGHT)), "240");
  EXPECT_EQ(ascii_string(project_path), "");
  EXPECT_EQ(edit_coefficients[3], 0.0);
  EXPECT_FALSE(document_unsaved());
  EXPECT_EQ(next_view, 0);

  // Inside the running main dialog it refreshes the panel and asks for a redraw.
  active_dialog = main_dialog;
  EXPECT_EQ(flow_new(), D_REDRAW);
}

TEST_F(FileFlows, NewAndOpenWithUnsavedChangesAskFirst) {
  const struct {
    int (*flow)();
    int action;
  } cases[] = {{flow_new, ACTION_NEW}, {flow_open, ACTION_OPEN}};
  for (const auto& c : cases) {
    ASSERT_EQ(test_document().add_line(kPoint), 0);
    mark_document_changed();
    pending_action = 0;
    next_view = 0;
    EXPECT_EQ(c.flow(), D_CLOSE);  // no dialog may appear: run without a script
    EXPECT_EQ(pending_action, c.action);
    EXPECT_EQ(next_view, VIEW_SAVE_CHANGES);
    EXPECT_TRUE(document_unsaved());
    EXPECT_EQ(test_document().count(), 1) << "nothing is lost before the question";
    test_document().clear();
  }
}

// Discard before an open lets the file selector come; when the user then
// cancels it, the document on screen still holds the changes it had, and
// leaving must ask again. Once an open succeeds, the new document is saved
// as it stands.
TEST_F(FileFlows, DiscardingBeforeAnOpenCountsOnlyOnceTheOpenHappens) {
  const std::string path = dir.write("sunset.mivo", project(40, 30, {kGlobal}));
  ASSERT_EQ(test_document().add_line(kPoint), 0);
  mark_document_changed();
  const std::vector<std::string> shown = lines_of(document);
  for (bool cancel : {true, false}) {
    SCOPED_TRACE(cancel ? "selector cancelled" : "project chosen");
    set_path(project_path, path);
    pending_action = ACTION_OPEN;
    loop_position = {VIEW_SAVE_CHANGES, save_changes_dialog, -1, -1};
    {
      DialogScript script({choose_project({cancel ? key_escape() : key_enter()})},
                          DialogScript::NO_BOX);
      settle_pass(SAVE_CHANGES_DISCARD);
      EXPECT_EQ(script.finish(), "");
    }
    EXPECT_EQ(loop_position.view, VIEW_MAIN);
    if (cancel) {
      EXPECT_EQ(lines_of(document), shown);
      EXPECT_TRUE(document_unsaved());
      next_view = 0;
      EXPECT_EQ(flow_quit(), D_CLOSE);
      EXPECT_EQ(pending_action, ACTION_EXIT) << "Exit asks";
      EXPECT_EQ(next_view, VIEW_SAVE_CHANGES);
    } else {
      EXPECT_EQ(test_document().get_name(), u"Sunset");
      EXPECT_FALSE(document_unsaved());
      EXPECT_EQ(edit_history().undo_steps(), 0u);
    }
    pending_action = 0;
    next_view = 0;
  }
  loop_position = {VIEW_NONE, nullptr, -1, -1};
}

TEST_F(FileFlows, OpenLoadsTheChosenProject) {
  const std::string path = dir.write("sunset.mivo", project(40, 30, {kGlobal, kPoint}));
  ASSERT_EQ(test_document().add_line(kPoint), 0);
  main_dialog[MAIN_LIST].d1 = 5;
  main_dialog[MAIN_LIST].d2 = 3;
  edit_coefficients[0] = 1.0;
  set_path(project_path, path);

  EXPECT_EQ(run(flow_open, {choose_project()}), D_REDRAW);
  EXPECT_EQ(test_document().get_name(), u"Sunset");
  EXPECT_EQ(test_document().get_description(), u"over the sea");
  EXPECT_EQ(test_document().count(), 2);
  EXPECT_EQ(main_dialog[MAIN_LIST].d1, 0);
  EXPECT_EQ(main_dialog[MAIN_LIST].d2, 0);
  EXPECT_EQ(edit_coefficients[0], 0.0);
  EXPECT_EQ(ascii_string(field_text(image_size_dialog, IMAGE_SIZE_WIDTH)), "40");
  EXPECT_EQ(ascii_string(field_text(image_size_dialog, IMAGE_SIZE_HEIGHT)), "30");
  EXPECT_EQ(ascii_string(project_path), path);

  // The canvas has the project's size and shows its picture.
  ASSERT_NE(canvas_bitmap, nullptr);
  ASSERT_EQ(canvas_bitmap->w, 40);
  ASSERT_EQ(canvas_bitmap->h, 30);
  BITMAP* expected = create_bitmap(40, 30);
  CA_TARGET target(expected);
  ASSERT_EQ(test_document().render_all(target, 0.0, nullptr, 250.0, nullptr, 250.0), 0);
  CA_TARGET shown(canvas_bitmap);
  for (int y = 0; y < 30; y += 7)
    for (int x = 0; x < 40; x += 9) EXPECT_EQ(shown.get_rgb(x, y), target.get_rgb(x, y));
  destroy_bitmap(expected);
}

// A size line may say anything up to 2^31 - 1: the document keeps it (and
// saves it back), while the preview has no canvas and stays empty, without
// a box, instead of taking gigabytes.
TEST_F(FileFlows, OpenAHugeProjectKeepsTheSizeAndLeavesThePreviewEmpty) {
  const struct {
    int w, h;
    std::vector<std::string> lines;
  } cases[] = {
      {2000000000, 2000000000, {}},
      {2000000000, 2000000000, {kGlobal, kPoint}},
      {2147483647, 2147483647, {kPoint}},
      {2147483647, 1, {kPoint}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    test_document().set_width(50);
    test_document().set_height(40);
    ASSERT_EQ(create_canvas_bitmap(), 0);
    const std::string path = dir.write("huge.mivo", project(c.w, c.h, c.lines));
    set_path(project_path, path);
    EXPECT_EQ(run(flow_open, {choose_project()}), D_REDRAW);
    EXPECT_EQ(test_document().get_width(), c.w);
    EXPECT_EQ(test_document().get_height(), c.h);
    EXPECT_EQ(test_document().count(), c.lines.empty() ? -1 : static_cast<int>(c.lines.size()));
    EXPECT_EQ(canvas_bitmap, nullptr);
    EXPECT_FALSE(canvas_target.valid());
    EXPECT_EQ(ascii_string(field_text(image_size_dialog, IMAGE_SIZE_WIDTH)), std::to_string(c.w));
    EXPECT_EQ(ascii_string(field_text(image_size_dialog, IMAGE_SIZE_HEIGHT)), std::to_string(c.h));
    EXPECT_EQ(render_preview(), 0);

    // Saved again, the file still says the same size.
    mark_document_changed();
    ASSERT_EQ(run(flow_save, {overwrite_question(key_enter())}), D_O_K);
    EXPECT_FALSE(document_unsaved());
    CA_LIST saved;
    ASSERT_EQ(saved.load(path.c_str()), 0);
    EXPECT_EQ(saved.get_width(), c.w);
    EXPECT_EQ(saved.get_height(), c.h);
  }
}

TEST_F(FileFlows, OpenCancelledChangesNothing) {
  ASSERT_EQ(test_document().add_line(kPoint), 0);
  set_path(project_path, dir.file("some.mivo"));
  EXPECT_EQ(run(flow_open, {choose_project({key_escape()})}), D_REDRAW);
  EXPECT_EQ(test_document().count(), 1);
  EXPECT_EQ(ascii_string(project_path), dir.file("some.mivo"));
}

TEST_F(FileFlows, OpenFailureShowsTheBoxAndTheEmptyDocument) {
  const std::vector<int> box = expected_file_box(76, 79);
  const struct {
    const char* what;
    std::string file;
  } cases[] = {
      {"missing file", dir.file("missing.mivo")},
      {"size line no number", dir.write("bad.mivo", "name\r\ndesc\r\nwide\r\n240\r\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(test_document().add_line(kPoint), 0);
    test_document().set_width(50);
    ASSERT_EQ(create_canvas_bitmap(), 0);
    clear_to_color(screen, makecol(0, 0, 255));
    set_path(project_path, c.file);
    EXPECT_EQ(run(flow_open, {choose_project()}, DialogScript::THEN_BOX), D_REDRAW);
    EXPECT_TRUE(box_band() == box) << "the load-failure box";
    EXPECT_EQ(test_document().count(), -1);
    EXPECT_EQ(test_document().get_width(), 320);
    ASSERT_NE(canvas_bitmap, nullptr);
    EXPECT_EQ(canvas_bitmap->w, 320) << "the canvas shows the empty document";
  }
}

// The box that tells how many attractor lines an open left out.
std::vector<int> expected_skipped_box(const char* count_line, const char* saving_line) {
  char l1[512], l2[512], l3[512];
  return expected_box(
      uconvert_ascii("Not every attractor line of this project could be read.", l1),
      uconvert_ascii(count_line, l2), uconvert_ascii(saving_line, l3), lang_entry(75));
}

TEST_F(FileFlows, OpenTellsHowManyAttractorLinesWereLeftOut) {
  const struct {
    std::vector<std::string> lines;
    int kept;
    const char* count_line;
    const char* saving_line;
  } cases[] = {
      {{kGlobal, "POINT,ATTRACT,1,1", "garbage", kPoint}, 2, "2 attractor lines were left out.",
       "Saving the project now would remove them from the file."},
      {{"point,attract,1,2,3,1,1,0.5,0.5,0.1", kPoint}, 1, "1 attractor line was left out.",
       "Saving the project now would remove it from the file."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count_line);
    const std::vector<int> box = expected_skipped_box(c.count_line, c.saving_line);
    clear_to_color(screen, makecol(0, 0, 255));
    set_path(project_path, dir.write("partly.mivo", project(20, 10, c.lines)));
    EXPECT_EQ(run(flow_open, {choose_project()}, DialogScript::THEN_BOX), D_REDRAW);
    EXPECT_TRUE(box_band() == box);
    EXPECT_EQ(test_document().count(), c.kept);
  }

  // A project whose lines all parse opens without a box.
  set_path(project_path, dir.write("clean.mivo", project(20, 10, {kGlobal})));
  EXPECT_EQ(run(flow_open, {choose_project()}), D_REDRAW);
  EXPECT_EQ(test_document().count(), 1);
}

TEST_F(FileFlows, SelectorsStartInTheFolderGivenAndNewKeepsTheProjectSelectorThere) {
  char* const selectors[] = {project_path, bmp_path, pcx_path, tga_path, language_path, code_path};
  start_selectors_in("/home/ann/");
  for (char* p : selectors) EXPECT_EQ(ascii_string(p), "/home/ann/");
  EXPECT_EQ(ascii_string(spare_path), "");

  start_selectors_in("");
  for (char* p : selectors) EXPECT_EQ(ascii_string(p), "");

  // A name that would not come back the same from the GUI format (not
  // UTF-8, or longer than the buffer) leaves the buffer empty rather than
  // naming somewhere else.
  set_selector_path(project_path, "/home/\xff\xfe/");
  EXPECT_EQ(ascii_string(project_path), "");
  set_selector_path(project_path, "/" + std::string(600, 'x') + "/");
  EXPECT_EQ(ascii_string(project_path), "");
  set_selector_path(project_path, "/home/ann/" + std::string(400, 'y') + ".mivo");
  EXPECT_EQ(ascii_string(project_path), "/home/ann/" + std::string(400, 'y') + ".mivo");

  // The test runs in a folder it may write to: a new document's project
  // path is empty, so the selector starts there.
  set_path(project_path, dir.file("old.mivo"));
  EXPECT_EQ(flow_new(), D_O_K);
  EXPECT_EQ(ascii_string(project_path), selector_start_folder());
  EXPECT_EQ(ascii_string(project_path), "");
}

// ---------------------------------------------------------------------------
// A project named on the command line

// Opens file_name as the editor does at start-up, with the data file's
// pictures in the dialogs (the main dialog is drawn under the boxes), while
// a script answers; the script's complaint, "" when all went as expected.
class OpenAtStart : public FileFlows {
 protected:
  void SetUp() override {
    FileFlows::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(load_data_file(TALVORIC_DATA_FILE), DATA_LOAD_OK);
    store_data_file_pictures();
  }
  void TearDown() override {
    unload_data_file();
    FileFlows::TearDown();
  }
  void open(const std::string& file_name, DialogScript::Ending ending = DialogScript::NO_BOX) {
    DialogScript script({}, ending);
    open_project_at_start(file_name);
    EXPECT_EQ(script.finish(), "");
    EXPECT_FALSE(modal_active);
    EXPECT_EQ(gui_get_screen(), gui_buffer) << "the dialogs draw into the GUI buffer again";
  }
};

TEST_F(OpenAtStart, OpensTheProjectUnderItsAbsoluteNameOverTheMainDialog) {
  dir.write("sunset.mivo", project(40, 30, {kGlobal, kPoint}));
  clear_to_color(screen, makecol(0, 0, 255));
  mark_document_changed();  // whatever was there is replaced, history and all
  {
    WorkingFolder here(dir.path);
    open("sunset.mivo");
  }
  // The folder as the system names it (the temporary folder may lie
  // behind a link).
  const std::string real_dir = std::filesystem::weakly_canonical(dir.path).string();
  EXPECT_EQ(test_document().get_name(), u"Sunset");
  EXPECT_EQ(test_document().count(), 2);
  EXPECT_EQ(ascii_string(project_path), real_dir + "/sunset.mivo");
  EXPECT_EQ(ascii_string(field_text(image_size_dialog, IMAGE_SIZE_WIDTH)), "40");
  ASSERT_NE(canvas_bitmap, nullptr);
  EXPECT_EQ(canvas_bitmap->w, 40);
  EXPECT_EQ(canvas_bitmap->h, 30);
  EXPECT_FALSE(document_unsaved());
  EXPECT_EQ(edit_history().undo_steps(), 0u);

  // The screen shows the main dialog as drawn into the GUI buffer: its
  // background, not the blue from before.
  int differing = 0;
  for (int y = 0; y < kHeight; y += 3)
    for (int x = 0; x < kWidth; x += 3)
      differing += getpixel(screen, x, y) != getpixel(gui_buffer, x, y);
  EXPECT_EQ(differing, 0);
  EXPECT_NE(getpixel(screen, 5, 300), makecol(0, 0, 255)) << "the main dialog is drawn there";

  // Steps in the name are resolved as the system resolves them: ".." after
  // a link to a folder is the parent of the folder linked to. The project
  // path is what a save writes.
  std::filesystem::create_directory(dir.file("sub"));
  std::filesystem::create_directory(dir.file("sub/deep"));
  std::filesystem::create_directory_symlink(dir.file("sub/deep"), dir.file("link"));
  dir.write("sub/other.mivo", project(20, 10, {kGlobal}));
  open(dir.path + "/sub/../sunset.mivo");
  EXPECT_EQ(ascii_string(project_path), real_dir + "/sunset.mivo");
  EXPECT_EQ(test_document().count(), 2);
  open(dir.path + "/link/../other.mivo");
  EXPECT_EQ(ascii_string(project_path), real_dir + "/sub/other.mivo");
  EXPECT_EQ(test_document().count(), 1);
}

TEST_F(OpenAtStart, AFileThatCannotBeReadGivesTheOpenFlowsBoxAndTheEmptyDocument) {
  const std::vector<int> box = expected_file_box(76, 79);
  const struct {
    const char* what;
    std::string file;
  } cases[] = {
      {"missing file", dir.file("missing.mivo")},
      {"size line no number", dir.write("bad.mivo", "name\r\ndesc\r\nwide\r\n240\r\n")},
      {"a folder", dir.path},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    open(c.file, DialogScript::THEN_BOX);
    EXPECT_TRUE(box_band() == box) << "the load-failure box";
    EXPECT_EQ(test_document().count(), -1);
    EXPECT_EQ(test_document().get_width(), 320);
    ASSERT_NE(canvas_bitmap, nullptr);
    EXPECT_EQ(canvas_bitmap->w, 320);
    // As after a failed open, the path stays for the next selector.
    EXPECT_EQ(ascii_string(project_path),
              std::filesystem::weakly_canonical(c.file).string());
  }
}

TEST_F(OpenAtStart, LeftOutLinesAreToldAsByTheOpenFlow) {
  const std::vector<int> box = expected_skipped_box(
      "1 attractor line was left out.", "Saving the project now would remove it from the file.");
  open(dir.write("partly.mivo", project(20, 10, {kGlobal, "garbage"})), DialogScript::THEN_BOX);
  EXPECT_TRUE(box_band() == box);
  EXPECT_EQ(test_document().count(), 1);
}

TEST_F(OpenAtStart, ANameTooLongForTheProjectPathStillOpensAndSavingAsksForAName) {
  // Over 511 characters: more than the path buffer holds in the GUI format.
  std::string folder = dir.path;
  for (int i = 0; i < 3; ++i) {
    folder += "/" + std::string(200, static_cast<char>('a' + i));
    std::filesystem::create_directory(folder);
  }
  const std::string file = folder + "/long.mivo";
  std::ofstream(file, std::ios::binary) << project(20, 10, {kGlobal});
  open(file);
  EXPECT_EQ(test_document().count(), 1);
  EXPECT_EQ(test_document().get_width(), 20);
  EXPECT_EQ(ascii_string(project_path), "") << "the current folder: saving asks for a name";
}

// UTF-8 text in the GUI text format.
std::string gui_of_utf8(const std::string& utf8) {
  std::string out((utf8.size() + 1) * uwidth_max(U_CURRENT), '\0');
  do_uconvert(utf8.c_str(), U_UTF8, &out[0], U_CURRENT, static_cast<int>(out.size()));
  return out;
}

// The box speaks the loaded language when its file has the further entries;
// the count goes where its entry says "%d", and any other "%" is text.
TEST_F(FileFlows, TheLeftOutLinesBoxSpeaksTheLoadedLanguage) {
  const std::string german = std::string(TALVORIC_DEFAULT_LANG).substr(
                                 0, std::string(TALVORIC_DEFAULT_LANG).find_last_of('/') + 1) +
                             "deutsch.sarnix_lang";
  char* table[LANG_ENTRY_COUNT];
  lang_clear(table);
  ASSERT_EQ(lang_load(german.c_str(), table, lang_more_text), 0);
  lang_free(table);
  const struct {
    std::vector<std::string> lines;
    std::string count_line, saving_line;
  } cases[] = {
      {{kGlobal, "POINT,ATTRACT,1,1", "garbage", kPoint}, "2 Attraktorzeilen wurden ausgelassen.",
       "Beim Speichern des Projekts w\xC3\xBCrden sie jetzt aus der Datei entfernt."},
      {{"garbage", kPoint}, "1 Attraktorzeile wurde ausgelassen.",
       "Beim Speichern des Projekts w\xC3\xBCrde sie jetzt aus der Datei entfernt."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count_line);
    const std::vector<int> box = expected_box(
        gui_of_utf8("Nicht jede Attraktorzeile dieses Projekts konnte gelesen werden.").c_str(),
        gui_of_utf8(c.count_line).c_str(), gui_of_utf8(c.saving_line).c_str(), lang_entry(75));
    clear_to_color(screen, makecol(0, 0, 255));
    set_path(project_path, dir.write("partly.mivo", project(20, 10, c.lines)));
    EXPECT_EQ(run(flow_open, {choose_project()}, DialogScript::THEN_BOX), D_REDRAW);
    EXPECT_TRUE(box_band() == box);
  }

  // A "%" that is not the count's stays as it is, and only the first "%d"
  // becomes the count.
  delete[] lang_more_text[LANG_MORE_SKIPPED_MANY];
  const std::string odd = gui_of_utf8("%s: %d lines, not %d%%");
  lang_more_text[LANG_MORE_SKIPPED_MANY] = new char[odd.size()];
  std::memcpy(lang_more_text[LANG_MORE_SKIPPED_MANY], odd.data(), odd.size());
  const std::vector<int> box = expected_box(
      gui_of_utf8("Nicht jede Attraktorzeile dieses Projekts konnte gelesen werden.").c_str(),
      gui_of_utf8("%s: 3 lines, not %d%%").c_str(),
      gui_of_utf8("Beim Speichern des Projekts w\xC3\xBCrden sie jetzt aus der Datei entfernt.")
          .c_str(),
      lang_entry(75));
  clear_to_color(screen, makecol(0, 0, 255));
  set_path(project_path, dir.write("partly.mivo", project(20, 10, {"a", "b", "c"})));
  EXPECT_EQ(run(flow_open, {choose_project()}, DialogScript::THEN_BOX), D_REDRAW);
  EXPECT_TRUE(box_band() == box);
  lang_free_more(lang_more_text);
}

TEST_F(FileFlows, SaveWritesTheProjectPathWithoutAskingWhenNoFileIsThere) {
  ASSERT_EQ(test_document().add_line(kPoint), 0);
  mark_document_changed();
  set_path(project_path, dir.file("gone.mivo"));
  EXPECT_EQ(run(flow_save, {}), D_O_K);
  EXPECT_FALSE(document_unsaved());
  CA_LIST saved;
  ASSERT_EQ(saved.load(dir.file("gone.mivo").c_str()), 0);
  EXPECT_EQ(lines_of(saved), lines_of(document));
}

TEST_F(FileFlows, SaveAsksBeforeOverwriting) {
  ASSERT_EQ(test_document().add_line(kPoint), 0);
  const std::string path = dir.write("there.mivo", "previous");
  set_path(project_path, path);

  mark_document_changed();
  EXPECT_EQ(run(flow_save, {overwrite_question(key_escape())}), D_O_K);  // the second answer
  EXPECT_EQ(dir.read("there.mivo"), "previous");
  EXPECT_TRUE(document_unsaved());

  EXPECT_EQ(run(flow_save, {overwrite_question(key_enter())}), D_O_K);  // the first answer
  EXPECT_FALSE(document_unsaved());
  EXPECT_EQ(dir.read("there.mivo").substr(0, 3), kBom);

  // Also when nothing changed since: the user asked for it.
  EXPECT_EQ(run(flow_save, {overwrite_question(key_enter())}), D_O_K);
  EXPECT_EQ(next_view, 0);
}

TEST_F(FileFlows, SaveWithoutAProjectNameAsksForOne) {
  ASSERT_EQ(test_document().add_line(kPoint), 0);

  // A new document has no project path: the selector starts in the working
  // folder, and the user types a name there.
  WorkingFolder here(dir.path);
  std::vector<ScriptKey> keys = typed("first.mivo");
  keys.push_back(key_enter());
  mark_document_changed();
  EXPECT_EQ(run(flow_save, {choose_project(keys)}), D_O_K);
  EXPECT_FALSE(document_unsaved());
  EXPECT_EQ(dir.read("first.mivo").substr(0, 3), kBom);
  EXPECT_EQ(ascii_string(project_path), dir.file("first.mivo"));

  // A project path with another extension: the selector starts at it and
  // the user replaces the name.
  set_path(project_path, dir.file("notes.txt"));
  keys.assign(9, key_backspace());
  for (const ScriptKey& k : typed("second.mivo")) keys.push_back(k);
  keys.push_back(key_enter());
  mark_document_changed();
  EXPECT_EQ(run(flow_save, {choose_project(keys)}), D_O_K);
  EXPECT_FALSE(document_unsaved());
  EXPECT_EQ(sorted_names(), (std::vector<std::string>{"first.mivo", "second.mivo"}));
}

TEST_F(FileFlows, SaveAsRefusesAnotherExtensionAndWritesNothing) {
  const std::vector<int> box = expected_file_box(77, 81);
  ASSERT_EQ(test_document().add_line(kPoint), 0);
  mark_document_changed();
  for (const char* name : {"picture.txt", "project.mivo.bak"}) {
    SCOPED_TRACE(name);
    clear_to_color(screen, makecol(0, 0, 255));
    set_path(project_path, dir.file(name));
    next_view = 0;
    EXPECT_EQ(run(flow_save_as, {choose_project()}, DialogScript::THEN_BOX), D_O_K);
    EXPECT_TRUE(box_band() == box) << "the wrong-extension box";
    EXPECT_TRUE(document_unsaved());
    EXPECT_EQ(next_view, VIEW_MAIN);
    EXPECT_TRUE(dir.names().empty());
  }
}

TEST_F(FileFlows, SaveAsAcceptsTheExtensionInAnyCase) {
  ASSERT_EQ(test_document().add_line(kPoint), 0);
  mark_document_changed();
  set_path(project_path, dir.file("LOUD.MIVO"));
  EXPECT_EQ(run(flow_save_as, {choose_project()}), D_O_K);
  EXPECT_FALSE(document_unsaved());
  EXPECT_EQ(sorted_names(), (std::vector<std::string>{"LOUD.MIVO"}));
}

TEST_F(FileFlows, SaveAsOverwriteQuestionAndCancel) {
  ASSERT_EQ(test_document().add_line(kPoint), 0);
  const std::string path = dir.write("there.mivo", "previous");
  mark_document_changed();

  set_path(project_path, path);
  EXPECT_EQ(run(flow_save_as, {choose_project(), overwrite_question(key_escape())}), D_O_K);
  EXPECT_EQ(dir.read("there.mivo"), "previous");
  EXPECT_TRUE(document_unsaved());

  EXPECT_EQ(run(flow_save_as, {choose_project({key_escape()})}), D_O_K);  // cancelled: no box
  EXPECT_EQ(dir.read("there.mivo"), "previous");
  EXPECT_TRUE(document_unsaved());
  EXPECT_EQ(next_view, 0);

  EXPECT_EQ(run(flow_save_as, {choose_project(), overwrite_question(key_enter())}), D_O_K);
  EXPECT_FALSE(document_unsaved());
  CA_LIST saved;
  ASSERT_EQ(saved.load(path.c_str()), 0);
  EXPECT_EQ(saved.count(), 1);
}

TEST_F(FileFlows, AFailedSaveShowsTheBoxAndKeepsTheChanges) {
  const std::vector<int> box = expected_file_box(77, 79);
  ASSERT_EQ(test_document().add_line(kPoint), 0);
  for (bool changed : {true, false}) {
    SCOPED_TRACE(changed);
    // A folder that does not exist: the file cannot be created.
    set_path(project_path, dir.file("no/such/folder.mivo"));
    if (changed)
      mark_document_changed();
    else
      restart_history();
    next_view = 0;
    clear_to_color(screen, makecol(0, 0, 255));
    EXPECT_EQ(run(flow_save, {}, DialogScript::THEN_BOX), D_O_K);
    EXPECT_TRUE(box_band() == box);
    EXPECT_EQ(document_unsaved(), changed);
    EXPECT_EQ(next_view, VIEW_MAIN);

    clear_to_color(screen, makecol(0, 0, 255));
    next_view = 0;
    EXPECT_EQ(run(flow_save_as, {choose_project()}, DialogScript::THEN_BOX), D_O_K);
    EXPECT_TRUE(box_band() == box);
    EXPECT_EQ(document_unsaved(), changed);
    EXPECT_EQ(next_view, VIEW_MAIN);
  }
  EXPECT_TRUE(dir.names().empty());
}

// ---------------------------------------------------------------------------
// Text typed into a field and not committed

// A document on disk, its first attractor selected and shown in the panel.
class TypedValue : public FileFlows {
 protected:
  void SetUp() override {
    FileFlows::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    auto_render = false;
    test_document().set_name(u"Dawn");
    ASSERT_EQ(test_document().add_line(kPoint), 0);
    main_dialog[MAIN_LIST].d1 = 0;
    main_dialog[MAIN_LIST].d2 = 0;
    refresh_panel();
    set_path(project_path, dir.file("dawn.mivo"));
    ASSERT_EQ(test_document().save(dir.file("dawn.mivo").c_str()), 0);
    restart_history();
  }
  static std::string shown(int field) { return ascii_string(field_text(main_dialog, field)); }
  static CA_POINT* point() { return static_cast<CA_POINT*>(test_document().get(0)); }
};

// Save writes what the fields show: a value typed and not committed goes
// in first, as Enter would have put it there, and is one step of the
// history like any other.
TEST_F(TypedValue, SaveWritesTheTypedValue) {
  const struct {
    const char* what;
    int field;
    const char* keys;
    const char* shown_after;
  } cases[] = {
      {"the name", MAIN_NAME, " to Dusk", "Dawn to Dusk"},
      {"a number", MAIN_STRENGTH, "\b\b\b\b\b\b\b\b\b\b0.25", "0.25000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CA_LIST_STATE before = test_document().capture_state();
    type_uncommitted(c.field, c.keys);
    ASSERT_TRUE(field_holds_typed_text());
    EXPECT_EQ(run(flow_save, {overwrite_question(key_enter())}), D_O_K);
    EXPECT_FALSE(document_unsaved());
    EXPECT_FALSE(field_holds_typed_text());
    EXPECT_EQ(shown(c.field), c.shown_after);
    CA_LIST saved;
    ASSERT_EQ(saved.load(dir.file("dawn.mivo").c_str()), 0);
    EXPECT_TRUE(saved.capture_state().same_as(test_document().capture_state()));
    ASSERT_TRUE(undo_edit());
    EXPECT_TRUE(test_document().capture_state().same_as(before));
    ASSERT_TRUE(redo_edit());
  }
  EXPECT_EQ(test_document().get_name(), u"Dawn to Dusk");
  EXPECT_DOUBLE_EQ(point()->get_strength(), 0.25);
}

// New, Open and Exit ask before they replace or end a document whose only
// change is a value typed into a field, and the document then holds it.
TEST_F(TypedValue, NewOpenAndExitAskAboutATypedValue) {
  const struct {
    const char* what;
    int (*flow)();
    int action;
  } cases[] = {{"new", flow_new, ACTION_NEW}, {"open", flow_open, ACTION_OPEN},
               {"exit", flow_quit, ACTION_EXIT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    restart_history();
    pending_action = 0;
    next_view = 0;
    type_uncommitted(MAIN_DESCRIPTION, "!");
    EXPECT_EQ(c.flow(), D_CLOSE);
    EXPECT_EQ(next_view, VIEW_SAVE_CHANGES);
    EXPECT_EQ(pending_action, c.action);
    EXPECT_TRUE(document_unsaved());
    EXPECT_EQ(test_document().get_name(), u"Dawn");
    EXPECT_EQ(test_document().count(), 1);
    EXPECT_FALSE(field_holds_typed_text());
  }
  EXPECT_EQ(test_document().get_description(), u"...!!!");
}

// A text the field's setter does not take (a number too large for a
// double) comes back as the stored value, as after Escape; the save goes on
// and keeps the rest.
TEST_F(TypedValue, ARefusedTextGivesTheStoredValueBackAndTheSaveGoesOn) {
  type_uncommitted(MAIN_NAME, "!");
  commit_typed_value();
  restart_history();
  type_uncommitted(MAIN_STRENGTH, "5");
  set_gui_text(field_text(main_dialog, MAIN_STRENGTH), NUMBER_TEXT_SIZE, "1e999");
  EXPECT_EQ(run(flow_save, {overwrite_question(key_enter())}), D_O_K);
  EXPECT_EQ(shown(MAIN_STRENGTH), "1.00000000");
  EXPECT_DOUBLE_EQ(point()->get_strength(), 1.0);
  EXPECT_FALSE(document_unsaved());
  EXPECT_EQ(edit_history().undo_steps(), 0u) << "nothing changed, no step";
  CA_LIST saved;
  ASSERT_EQ(saved.load(dir.file("dawn.mivo").c_str()), 0);
  EXPECT_EQ(saved.get_name(), u"Dawn!");
  EXPECT_DOUBLE_EQ(static_cast<CA_POINT*>(saved.get(0))->get_strength(), 1.0);
}

// A Save As that saves nothing leaves the document under the name it had:
// cancelled, the overwrite declined, another extension, or the file not
// written.
TEST_F(FileFlows, ASaveAsThatSavesNothingKeepsThePreviousName) {
  ASSERT_EQ(test_document().add_line(kPoint), 0);
  const std::string there = dir.write("there.mivo", "previous");
  const std::string previous = dir.file("before.mivo");
  const struct {
    const char* what;
    std::string typed;
    std::vector<DialogStep> more;
    DialogScript::Ending ending;
  } cases[] = {
      {"cancelled", "", {}, DialogScript::NO_BOX},
      {"overwrite declined", "there.mivo", {overwrite_question(key_escape())}, DialogScript::NO_BOX},
      {"another extension", "picture.txt", {}, DialogScript::THEN_BOX},
      {"not written", "no/such/folder.mivo", {}, DialogScript::THEN_BOX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    set_path(project_path, previous);
    mark_document_changed();
    // The user replaces the file's name in the selector, or cancels it.
    std::vector<ScriptKey> keys;
    if (c.typed.empty()) {
      keys.push_back(key_escape());
    } else {
      keys.assign(std::string("before.mivo").size(), key_backspace());
      for (const ScriptKey& k : typed(c.typed)) keys.push_back(k);
      keys.push_back(key_enter());
    }
    std::vector<DialogStep> steps = {choose_project(keys)};
    for (const DialogStep& s : c.more) steps.push_back(s);
    EXPECT_EQ(run(flow_save_as, std::move(steps), c.ending), D_O_K);
    EXPECT_EQ(ascii_string(project_path), previous);
    EXPECT_TRUE(document_unsaved());
  }
  EXPECT_EQ(dir.read("there.mivo"), "previous");
}

TEST_F(FileFlows, SavedProjectOpensAsTheSameDocument) {
  test_document().set_name(u"Dawn");
  test_document().set_width(64);
  test_document().set_height(48);
  ASSERT_EQ(test_document().add_line(kGlobal), 0);
  ASSERT_EQ(test_document().add_line(kPoint), 0);
  const std::vector<std::string> before = lines_of(document);
  mark_document_changed();
  set_path(project_path, dir.file("dawn.mivo"));
  ASSERT_EQ(run(flow_save, {}), D_O_K);
  ASSERT_FALSE(document_unsaved());

  EXPECT_EQ(flow_new(), D_O_K);
  EXPECT_EQ(test_document().count(), -1);
  set_path(project_path, dir.file("dawn.mivo"));
  EXPECT_EQ(run(flow_open, {choose_project()}), D_REDRAW);
  EXPECT_EQ(test_document().get_name(), u"Dawn");
  EXPECT_EQ(test_document().get_width(), 64);
  EXPECT_EQ(test_document().get_height(), 48);
  EXPECT_EQ(lines_of(document), before);
}

}  // namespace
