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
#include "app/menus.h"
#include "app/paths.h"
#include "app/settings.h"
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

// The rows of the screen that a critical box of that many lines covers, as
// pixels.
std::vector<int> box_band(int lines = 4) {
  const int th = text_height(gui_font);
  std::vector<int> pixels;
  for (int y = screen->h / 2 - 3 * th; y <= screen->h / 2 + lines * th; ++y)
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

// The box of an open that failed: the file box's first two lines, the
// file's name, what was wrong (English), [then further, ASCII,] the last line.
const int kOpenBoxLines = 5;
std::vector<int> expected_open_box(const std::string& file, const std::string& reason,
                                   const std::string& further = std::string()) {
  const std::string name = file_name_line(file);
  const std::string why = gui_string(reason);
  const std::string more = gui_string(further);
  std::vector<const char*> lines = {lang_entry(74), lang_entry(76), name.c_str(), why.c_str()};
  if (!further.empty()) lines.push_back(more.c_str());
  lines.push_back(lang_entry(75));
  {
    HeldInput esc = HeldInput::key_index(KEY_ESC);
    critical_box_lines(lines, KEY_ESC);
  }
  return box_band(static_cast<int>(lines.size()));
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
  EXPECT_EQ(ascii_string(project_path), project_start_folder()) << "no project: saving asks";
  EXPECT_FALSE(has_extension(project_path, file_ext[FILE_EXT_MIVO]));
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

// The box names the file and says what was wrong with it, under the file
// box's usual first lines.
TEST_F(FileFlows, OpenFailureShowsTheBoxAndTheEmptyDocument) {
  const struct {
    const char* what;
    std::string file;
    const char* reason;
  } cases[] = {
      {"missing file", dir.file("missing.mivo"), "There is no such file."},
      {"size line no number", dir.write("bad.mivo", "name\r\ndesc\r\nwide\r\n240\r\n"),
       "This file is not a Talvoric project."},
      {"empty file", dir.write("empty.mivo", ""), "This file is not a Talvoric project."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<int> box = expected_open_box(c.file, c.reason);
    ASSERT_EQ(test_document().add_line(kPoint), 0);
    test_document().set_width(50);
    ASSERT_EQ(create_canvas_bitmap(), 0);
    clear_to_color(screen, makecol(0, 0, 255));
    set_path(project_path, c.file);
    EXPECT_EQ(run(flow_open, {choose_project()}, DialogScript::THEN_BOX), D_REDRAW);
    EXPECT_TRUE(box_band(kOpenBoxLines) == box) << "the load-failure box";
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

  // A new document's project path is where File > Open starts: here a
  // folder the test may write to that holds a project, so the current
  // folder (an empty path).
  dir.write("old.mivo", project(20, 10, {kGlobal}));
  {
    WorkingFolder in(dir.path);
    set_path(project_path, dir.file("old.mivo"));
    EXPECT_EQ(flow_new(), D_O_K);
    EXPECT_EQ(ascii_string(project_path), project_start_folder());
    EXPECT_EQ(ascii_string(project_path), "");
  }
}

// Where File > Open starts before a project is open: the folder it was last
// confirmed in, else the current folder when it holds projects and may be
// written, else the home folder.
TEST(ProjectStartFolder, RememberedThenAWritableFolderWithProjectsThenHome) {
  TempDir home;
  const std::string home_folder = home.path + "/";
  const struct {
    const char* what;
    std::string remembered;
    bool has_projects, writable;
    const char* home;
    std::string expected;
  } cases[] = {
      {"remembered", "/srv/gradients/", true, true, home.path.c_str(), "/srv/gradients/"},
      {"projects here", "", true, true, home.path.c_str(), ""},
      {"projects, but read-only", "", true, false, home.path.c_str(), home_folder},
      {"writable, but no projects", "", false, true, home.path.c_str(), home_folder},
      {"no home", "", false, true, nullptr, ""},
      {"a relative home", "", false, true, "home", ""},
      {"a home that is no folder", "", false, true, "/no/such/home", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(project_start_folder(c.remembered, c.has_projects, c.writable, c.home), c.expected)
        << c.what;
}

TEST(ProjectStartFolder, AFolderHoldsProjectsWhenANameEndsInMivo) {
  TempDir dir;
  EXPECT_FALSE(folder_holds_projects(dir.path));
  dir.write("notes.txt", "");
  dir.write("mivo", "");
  std::filesystem::create_directory(dir.file("sub"));
  dir.write("sub/deep.mivo", "");
  EXPECT_FALSE(folder_holds_projects(dir.path)) << "only the folder itself counts";
  dir.write("Sky.MIVO", "");
  EXPECT_TRUE(folder_holds_projects(dir.path));
  EXPECT_FALSE(folder_holds_projects(dir.file("missing")));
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
  const struct {
    const char* what;
    std::string file;
    const char* reason;
  } cases[] = {
      {"missing file", dir.file("missing.mivo"), "There is no such file."},
      {"size line no number", dir.write("bad.mivo", "name\r\ndesc\r\nwide\r\n240\r\n"),
       "This file is not a Talvoric project."},
      {"a folder", dir.path, "This is a folder, not a project file."},
      {"a missing folder on the way", dir.file("none/p.mivo"), "There is no such file."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<int> box = expected_open_box(c.file, c.reason);
    open(c.file, DialogScript::THEN_BOX);
    EXPECT_TRUE(box_band(kOpenBoxLines) == box) << "the load-failure box";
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
  EXPECT_EQ(ascii_string(project_path), project_start_folder())
      << "where File > Open starts: saving asks for a name";
  EXPECT_FALSE(has_extension(project_path, file_ext[FILE_EXT_MIVO]));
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

// ---------------------------------------------------------------------------
// What the editor remembers: Open recent, the selectors' folders, the
// automatic-render switch (app/settings.h), with the settings file in the
// test's folder.

class Remembered : public FileFlows {
 protected:
  void SetUp() override {
    FileFlows::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    load_settings(settings_file());
    update_recent_menu();
  }
  void TearDown() override {
    unload_settings();
    update_recent_menu();
    active_menu = nullptr;
    FileFlows::TearDown();
  }
  std::string settings_file() const { return dir.file("config/talvoric/settings"); }
  std::string settings_text() const { return dir.read("config/talvoric/settings"); }
  // A new run of the editor: the file as it is now, read again.
  void restart() {
    load_settings(settings_file());
    update_recent_menu();
  }
  int open_recent_item(int place, std::vector<DialogStep> steps = {},
                       DialogScript::Ending ending = DialogScript::NO_BOX) {
    active_menu = &recent_menu[place];
    return run(flow_open_recent, std::move(steps), ending);
  }
};

TEST(RecentItemText, ItsDigitThenTheNameShortHomeAsTildeAndAmpersandsShown) {
  SKIP_WITHOUT_XVFB();
  const struct {
    int place;
    std::string project, home, text;
  } cases[] = {
      {0, "/home/ann/sky.mivo", "/home/ann", "&1 ~/sky.mivo"},
      {1, "/home/ann/sky.mivo", "/home/ann/", "&2 ~/sky.mivo"},
      {2, "/home/anna/sky.mivo", "/home/ann", "&3 /home/anna/sky.mivo"},
      {3, "/srv/sky.mivo", "", "&4 /srv/sky.mivo"},
      {4, "/srv/sky.mivo", "/", "&5 /srv/sky.mivo"},
      {5, "/srv/rock & roll.mivo", "", "&6 /srv/rock && roll.mivo"},
      {6, "/srv/tab\there.mivo", "", "&7 /srv/tab here.mivo"},
      {7, "/" + std::string(100, 'a') + "/end.mivo", "",
       "&8 /" + std::string(25, 'a') + "..." + std::string(18, 'a') + "/end.mivo"},
  };
  for (const auto& c : cases) {
    const std::string text = recent_item_text(c.place, c.project, c.home);
    EXPECT_EQ(ascii_string(text.c_str()), c.text) << c.project;
  }
  // A long name is cut to the same number of characters, however long.
  const std::string longer = "/" + std::string(300, 'b') + "/end.mivo";
  EXPECT_EQ(ustrlen(recent_item_text(0, longer, "").c_str()), 3 + RECENT_NAME_MAX);
}

TEST_F(Remembered, OpenedAndSavedProjectsAreListedNewestFirstInTheFileAndTheMenu) {
  EXPECT_TRUE(recent_projects().empty());
  EXPECT_TRUE(file_menu[FILE_OPEN_RECENT_ITEM].flags & D_DISABLED) << "nothing to list yet";
  EXPECT_EQ(settings_text(), "") << "nothing changed, nothing written";

  const std::string a = dir.write("a.mivo", project(20, 10, {kGlobal}));
  set_path(project_path, a);
  EXPECT_EQ(run(flow_open, {choose_project()}), D_REDRAW);
  EXPECT_EQ(recent_projects(), std::vector<std::string>{a});

  const std::string b = dir.file("b.mivo");
  set_path(project_path, b);
  EXPECT_EQ(run(flow_save_as, {choose_project()}), D_O_K);
  EXPECT_EQ(recent_projects(), (std::vector<std::string>{b, a}));
  // Saving again keeps it on top, once.
  EXPECT_EQ(run(flow_save, {overwrite_question(key_enter())}), D_O_K);
  EXPECT_EQ(recent_projects(), (std::vector<std::string>{b, a}));

  EXPECT_FALSE(file_menu[FILE_OPEN_RECENT_ITEM].flags & D_DISABLED);
  EXPECT_EQ(ascii_string(recent_menu[0].text), "&1 " + b);
  EXPECT_EQ(ascii_string(recent_menu[1].text), "&2 " + a);
  EXPECT_EQ(recent_menu[0].proc, flow_open_recent);
  EXPECT_EQ(recent_menu[0].flags, 0);
  EXPECT_EQ(recent_menu[2].text, nullptr) << "the list ends there";

  const std::string text = settings_text();
  EXPECT_NE(text.find("recent=" + b + "\nrecent=" + a + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find("folder.project=" + dir.path + "/\n"), std::string::npos) << text;

  // The next run lists them again.
  unload_settings();
  EXPECT_TRUE(recent_projects().empty());
  restart();
  EXPECT_EQ(recent_projects(), (std::vector<std::string>{b, a}));
  EXPECT_EQ(ascii_string(recent_menu[0].text), "&1 " + b);
}

TEST_F(Remembered, TheListKeepsTheLastEightEachOnce) {
  std::vector<std::string> files;
  for (int i = 0; i < 10; ++i) files.push_back(dir.write("p" + std::to_string(i) + ".mivo", ""));
  for (const std::string& f : files) remember_recent_project(f);
  ASSERT_EQ(recent_projects().size(), static_cast<size_t>(RECENT_PROJECT_COUNT));
  EXPECT_EQ(recent_projects().front(), files[9]);
  EXPECT_EQ(recent_projects().back(), files[2]);
  remember_recent_project(files[5]);
  EXPECT_EQ(recent_projects().front(), files[5]);
  EXPECT_EQ(recent_projects()[1], files[9]);
  EXPECT_EQ(std::count(recent_projects().begin(), recent_projects().end(), files[5]), 1);
  // Known by its absolute name, however it was given.
  {
    WorkingFolder in(dir.path);
    remember_recent_project("./sub/../p9.mivo");
  }
  EXPECT_EQ(recent_projects().front(), files[9]);
  EXPECT_EQ(recent_projects().size(), static_cast<size_t>(RECENT_PROJECT_COUNT));
}

TEST_F(Remembered, ChoosingARecentProjectOpensItAsTheOpenFlowDoes) {
  const std::string a = dir.write("a.mivo", project(40, 30, {kGlobal, kPoint}));
  const std::string b = dir.write("b.mivo", project(20, 10, {kGlobal}));
  remember_recent_project(a);
  remember_recent_project(b);
  update_recent_menu();
  EXPECT_EQ(open_recent_item(1), D_REDRAW);
  EXPECT_EQ(test_document().get_name(), u"Sunset");
  EXPECT_EQ(test_document().count(), 2);
  EXPECT_EQ(test_document().get_width(), 40);
  EXPECT_EQ(ascii_string(project_path), a) << "later saves go there";
  EXPECT_FALSE(document_unsaved());
  EXPECT_EQ(recent_projects(), (std::vector<std::string>{a, b})) << "now the newest";

  // With unsaved changes the question comes first; once the changes are
  // given up, the project chosen opens.
  ASSERT_EQ(test_document().add_line(kPoint), 0);
  mark_document_changed();
  update_recent_menu();
  active_menu = &recent_menu[1];
  EXPECT_EQ(flow_open_recent(), D_CLOSE);  // no dialog may come: run without a script
  EXPECT_EQ(pending_action, ACTION_OPEN_RECENT);
  EXPECT_EQ(next_view, VIEW_SAVE_CHANGES);
  EXPECT_EQ(test_document().count(), 3) << "nothing is lost before the question";
  loop_position = {VIEW_SAVE_CHANGES, save_changes_dialog, -1, -1};
  {
    DialogScript script({}, DialogScript::NO_BOX);
    settle_pass(SAVE_CHANGES_DISCARD);
    EXPECT_EQ(script.finish(), "");
  }
  EXPECT_EQ(loop_position.view, VIEW_MAIN);
  EXPECT_EQ(ascii_string(project_path), b);
  EXPECT_EQ(test_document().get_width(), 20);
  EXPECT_FALSE(document_unsaved());
  EXPECT_EQ(pending_action, ACTION_NONE);
  loop_position = {VIEW_NONE, nullptr, -1, -1};

  // An item that is no recent project's does nothing.
  active_menu = &file_menu[0];
  EXPECT_EQ(flow_open_recent(), D_O_K);
}

// A project that has gone shows greyed; chosen while it was still listed,
// it leaves the list with a box that names it and the document stays.
TEST_F(Remembered, AProjectThatHasGoneIsGreyedAndLeavesTheListWhenChosen) {
  const std::string gone = dir.write("gone.mivo", project(20, 10, {kGlobal}));
  const std::string kept = dir.write("kept.mivo", project(20, 10, {kGlobal}));
  remember_recent_project(kept);
  remember_recent_project(gone);
  update_recent_menu();
  EXPECT_EQ(recent_menu[0].flags, 0);
  std::filesystem::remove(gone);
  update_recent_menu();
  EXPECT_TRUE(recent_menu[0].flags & D_DISABLED);
  EXPECT_EQ(recent_menu[1].flags, 0);

  ASSERT_EQ(test_document().add_line(kPoint), 0);
  const std::vector<std::string> before = lines_of(document);
  set_path(project_path, kept);
  const std::vector<int> box =
      expected_open_box(gone, "There is no such file.", "It is no longer listed under Open recent.");
  clear_to_color(screen, makecol(0, 0, 255));
  EXPECT_EQ(open_recent_item(0, {}, DialogScript::THEN_BOX), D_REDRAW);
  EXPECT_TRUE(box_band(6) == box) << "the box names the project and what became of it";
  EXPECT_EQ(lines_of(document), before) << "the document stays";
  EXPECT_EQ(ascii_string(project_path), kept);
  EXPECT_EQ(recent_projects(), std::vector<std::string>{kept});
  EXPECT_EQ(settings_text().find("gone.mivo"), std::string::npos) << settings_text();
  EXPECT_EQ(ascii_string(recent_menu[0].text), "&1 " + kept);
  EXPECT_EQ(recent_menu[1].text, nullptr);
}

// Each selector starts where it was last confirmed, in this run and the
// next; a folder that has gone meanwhile is not gone to.
TEST_F(Remembered, SelectorsStartInTheFoldersLastConfirmed) {
  std::filesystem::create_directories(dir.file("projects"));
  std::filesystem::create_directories(dir.file("pictures"));
  const std::string a = dir.write("projects/a.mivo", project(20, 10, {kGlobal}));
  set_path(project_path, a);
  EXPECT_EQ(run(flow_open, {choose_project()}), D_REDRAW);
  remember_folder(SELECTOR_TGA, dir.file("pictures/x.tga"));
  remember_folder(SELECTOR_CODE, dir.file("gone/x.cpp"));

  restart();
  clear_paths();
  start_selectors(dir.path + "/");
  EXPECT_EQ(ascii_string(project_path), dir.file("projects/"));
  EXPECT_EQ(ascii_string(tga_path), dir.file("pictures/"));
  EXPECT_EQ(ascii_string(language_path), dir.path + "/") << "the shipped languages' folder";
  EXPECT_EQ(ascii_string(bmp_path), selector_start_folder()) << "none remembered";
  EXPECT_EQ(ascii_string(code_path), selector_start_folder()) << "its folder is not there";
  // A new document's path is the project selector's folder too.
  EXPECT_EQ(flow_new(), D_O_K);
  EXPECT_EQ(ascii_string(project_path), dir.file("projects/"));

  std::filesystem::remove_all(dir.file("projects"));
  EXPECT_EQ(remembered_folder(SELECTOR_PROJECT), "");
}

TEST_F(Remembered, TheAutomaticRenderSwitchIsKeptForTheNextRun) {
  bool on = true;
  EXPECT_FALSE(remembered_auto_render(on));
  ASSERT_TRUE(auto_render);
  EXPECT_EQ(toggle_auto_render(), D_O_K);
  EXPECT_FALSE(auto_render);
  EXPECT_EQ(settings_text(), "auto_render=off\n");
  restart();
  ASSERT_TRUE(remembered_auto_render(on));
  EXPECT_FALSE(on);
  toggle_auto_render();
  restart();
  ASSERT_TRUE(remembered_auto_render(on));
  EXPECT_TRUE(on);
  // A value the editor does not know is left alone.
  dir.write("config/talvoric/settings", "auto_render=sometimes\n");
  restart();
  EXPECT_FALSE(remembered_auto_render(on));
}

// A broken settings file is used for nothing: a box over the editor says
// so, naming the file and what is wrong with it, and the first change keeps
// it aside.
TEST_F(Remembered, ABrokenSettingsFileIsToldAndKeptAside) {
  std::filesystem::create_directories(dir.file("config/talvoric"));
  dir.write("config/talvoric/settings", "recent=/a.mivo\nthis line is no setting\n");
  restart();
  EXPECT_EQ(settings_problem(), "line 2 is not KEY=VALUE");
  EXPECT_TRUE(recent_projects().empty());

  const std::string name = file_name_line(settings_file());
  const std::string unused = gui_string("The settings could not be read and are not used.");
  const std::string problem = gui_string("line 2 is not KEY=VALUE");
  std::vector<int> box;
  {
    HeldInput esc = HeldInput::key_index(KEY_ESC);
    critical_box_lines({lang_entry(74), unused.c_str(), name.c_str(), problem.c_str(), lang_entry(75)},
                       KEY_ESC);
    box = box_band(5);
  }
  clear_to_color(screen, makecol(0, 0, 255));
  {
    DialogScript script({}, DialogScript::THEN_BOX);
    report_settings_problem();
    EXPECT_EQ(script.finish(), "");
  }
  EXPECT_TRUE(box_band(5) == box);
  EXPECT_FALSE(modal_active);

  remember_auto_render(false);
  EXPECT_EQ(dir.read("config/talvoric/settings.broken"),
            "recent=/a.mivo\nthis line is no setting\n");
  EXPECT_EQ(settings_text(), "auto_render=off\n");

  // Without a problem there is no box.
  restart();
  EXPECT_EQ(settings_problem(), "");
  DialogScript quiet({}, DialogScript::NO_BOX);
  report_settings_problem();
  EXPECT_EQ(quiet.finish(), "");
}

}  // namespace
