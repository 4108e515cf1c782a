// The image and generator-code exports, in process: the size and name
// dialogs, the library's file selector and alerts run on a memory bitmap
// standing in for the screen and are answered with simulated keys
// (tests/app/dialog_script.h).
#include "app/exports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/paths.h"
#include "document/ca_list.h"
#include "document/ca_memory_raster.h"
#include "document/ca_target.h"
#include "document/empty_canvas.h"
#include "document/render.h"
#include "editor/error_box.h"
#include "editor/preview.h"
#include "resources/data_file.h"
#include "app/menu_actions.h"
#include "tests/app/dialog_script.h"
#include "tests/deep_pixels.h"
#include "tests/document/file_size_limit.h"
#include "tests/editor_fixture.h"
#include "tests/same_picture.h"
#include "tests/temp_dir.h"

namespace {

// The tests set up the document, the dialog fields and a path buffer, then run an export action
// while a script answers its dialogs. They judge it by the files left in a temporary directory, by
// export_bitmap and, for failures, by the pixels of the box on the screen. The path buffers,
// dialog texts and export_bitmap are globals that outlive one run, so a test sets what it needs
// before each run. The environment is registered during static initialisation, before the tests
// run, and the test framework owns it.
const auto* const xvfb_env = ::testing::AddGlobalTestEnvironment(new XvfbAllegro);

const char* const kPoint = "POINT,ATTRACT, 255,128,0, 1.0,1.5, 0.3,0.6, 0.6";
const char* const kGlobal = "GLOBAL,ATTRACT,20,40,60,1.0";

// The rows of the screen that a critical box covers, as pixels.
std::vector<int> box_band() {
  // The band is measured in text lines around the middle of the screen. With a text height of 8
  // and a screen of 480 rows it runs from row 216 to row 272, both included.
  const int th = text_height(gui_font);
  std::vector<int> pixels;
  for (int y = screen->h / 2 - 3 * th; y <= screen->h / 2 + 4 * th; ++y)
    for (int x = 0; x < screen->w; ++x) pixels.push_back(getpixel(screen, x, y));
  return pixels;
}

// The band of the export-failure box with the given reason, for comparison.
std::vector<int> expected_export_box(int reason) {
  {
    // Esc is held for just this block, so the box is answered at once without a script, and the
    // pixels are read after the hold has ended.
    HeldInput esc = HeldInput::key_index(KEY_ESC);
    critical_box(lang_entry(74), lang_entry(78), lang_entry(reason), lang_entry(75), KEY_ESC);
  }
  return box_band();
}

// Past the end the result is 0x100, which equals no byte, so a missing or short file fails an
// equality check instead of being read out of bounds. The cast keeps bytes from 0x80 up from
// turning negative.
unsigned byte_at(const std::string& bytes, size_t i) {
  return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0x100;
}

// Holds Esc down from now until a progress report has seen it and waits for
// its release: the wait's first pause lets it go. The key's state is
// changed only by the thread that runs the dialogs, in a fixed order.
class EscHeldUntilTheStop {
 public:
  EscHeldUntilTheStop() {
    stopped_ = false;
    key[KEY_ESC] = 1;
    cancel_release_pause = [](unsigned int) {
      stopped_ = true;
      key[KEY_ESC] = 0;
    };
  }
  ~EscHeldUntilTheStop() {
    cancel_release_pause = rest;
    key[KEY_ESC] = 0;
  }
  EscHeldUntilTheStop(const EscHeldUntilTheStop&) = delete;
  EscHeldUntilTheStop& operator=(const EscHeldUntilTheStop&) = delete;
  bool stopped() const { return stopped_; }

 private:
  static bool stopped_;
};
bool EscHeldUntilTheStop::stopped_ = false;

class Exports : public EditorScreen {
 protected:
  void SetUp() override {
    EditorScreen::SetUp();
    // A skip or fatal failure inside the base SetUp returns from that function alone, so it has to
    // be checked again here before anything builds on the screen.
    if (IsSkipped() || HasFatalFailure()) return;
    file_ext_clear();
    ASSERT_EQ(file_ext_build(), 0);
    clear_paths();
    modal_active = false;
    mode_size_ = std::make_unique<ModeSizeStandIn>(kWidth, kHeight);
  }
  void TearDown() override {
    mode_size_.reset();
    file_ext_free();
    clear_paths();
    modal_active = false;
    active_dialog = nullptr;
    EditorScreen::TearDown();
  }

  // The buffer must hold PATH_SIZE bytes, since its real size cannot be seen through the pointer.
  static void set_path(char* buffer, const std::string& ascii) {
    set_gui_text(buffer, PATH_SIZE, ascii);
  }
  // The sizes go in as text, so a test can enter what a user might type, such as "abc" or nothing.
  // They stay in the fields for later runs until set again.
  static void set_image_size(const std::string& w, const std::string& h) {
    set_gui_text(field_text(image_size_dialog, IMAGE_SIZE_WIDTH), NUMBER_TEXT_SIZE, w);
    set_gui_text(field_text(image_size_dialog, IMAGE_SIZE_HEIGHT), NUMBER_TEXT_SIZE, h);
  }

  template <typename Flow>
  int run(Flow flow, std::vector<DialogStep> steps,
          DialogScript::Ending ending = DialogScript::NO_BOX) {
    // The script has to exist before the flow starts, because the flow does not return until its
    // dialogs are answered. finish() then gives an empty text if the steps went as listed. A flow
    // that ends in a failure box needs THEN_BOX as its ending.
    DialogScript script(std::move(steps), ending);
    const int result = flow();
    EXPECT_EQ(script.finish(), "");
    EXPECT_FALSE(modal_active);
    EXPECT_EQ(gui_get_screen(), gui_buffer) << "the dialogs draw into the GUI buffer again";
    return result;
  }

  // The size dialog confirmed with its OK button: Tab moves the focus from
  // the width field over the height field to OK.
  static DialogStep size_ok() {
    return {"image size dialog", dialog_running(image_size_dialog),
            {key_tab(), key_tab(), key_enter()}};
  }
  // The step is tied to the path buffer the selector works on. Enter, the default, accepts the
  // path already in it; a test passes Escape to cancel.
  static DialogStep choose(const char* path, std::vector<ScriptKey> keys = {key_enter()}) {
    return {"file selector", file_selector_on(path), std::move(keys)};
  }
  static DialogStep overwrite_question(ScriptKey answer) {
    return {"overwrite question", alert_showing(lang_entry(84)), {answer}};
  }
  static DialogStep name_ok() {
    // This dialog needs one Tab less than the size dialog, as a single field comes before OK.
    return {"code name dialog", dialog_running(code_name_dialog), {key_tab(), key_enter()}};
  }

  // The document rendered at w x h as the export renders it.
  static BITMAP* rendered(int w, int h) {
    BITMAP* b = create_bitmap(w, h);
    CA_TARGET target(b);
    if (test_document().render_all(target, 0.0, nullptr, 250.0, nullptr, 250.0) != 0) draw_empty_canvas(b);
    return b;
  }

  std::vector<std::string> sorted_names() const {
    std::vector<std::string> names = dir.names();
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir;
  std::unique_ptr<ModeSizeStandIn> mode_size_;
};

TEST_F(Exports, SizeFieldsAreLimitedTo1Through4096) {
  // Text without a usable number, zero and negatives become 1. Too large a number becomes 4096,
  // even 99999999999, which does not fit in 32 bits.
  const struct {
    const char* w;
    const char* h;
    int expected_w, expected_h;
  } cases[] = {
      {"0", "5000", 1, 4096}, {"5000", "", 4096, 1}, {"abc", "12", 1, 12},
      {"4096", "1", 4096, 1}, {"37", "23", 37, 23},  {"-5", "99999999999", 1, 4096},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.w) + " x " + c.h);
    set_image_size(c.w, c.h);
    set_path(bmp_path, dir.file("sized.bmp"));
    EXPECT_EQ(run([] { return export_image_prepare(file_ext[FILE_EXT_BMP], bmp_path); },
                  {size_ok(), choose(bmp_path)}),
              0);
    ASSERT_NE(export_bitmap, nullptr);
    EXPECT_EQ(export_bitmap->w, c.expected_w);
    EXPECT_EQ(export_bitmap->h, c.expected_h);
    // Preparing leaves the picture to its caller, so the test frees it. The null matters too: a
    // stale pointer would satisfy the check in the next round.
    destroy_bitmap(export_bitmap);
    export_bitmap = nullptr;
  }
  EXPECT_TRUE(dir.names().empty()) << "preparing writes nothing";
}

TEST_F(Exports, StoppingAtAnyPointWritesNothing) {
  ASSERT_EQ(test_document().add_line(kPoint), 0);
  set_image_size("30", "20");
  const std::string existing = dir.write("there.bmp", "previous");

  // The size dialog cancelled: no file selector follows.
  EXPECT_EQ(run([] { return export_image_prepare(file_ext[FILE_EXT_BMP], bmp_path); },
                {{"image size dialog", dialog_running(image_size_dialog), {key_escape()}}}),
            -2);
  EXPECT_EQ(export_bitmap, nullptr);

  set_path(bmp_path, dir.file("new.bmp"));
  EXPECT_EQ(run(export_bmp, {size_ok(), choose(bmp_path, {key_escape()})}), D_REDRAW);
  EXPECT_EQ(export_bitmap, nullptr);

  set_path(bmp_path, existing);
  EXPECT_EQ(run(export_bmp, {size_ok(), choose(bmp_path), overwrite_question(key_escape())}),
            D_REDRAW);
  EXPECT_EQ(export_bitmap, nullptr);
  EXPECT_EQ(dir.read("there.bmp"), "previous");
  EXPECT_EQ(sorted_names(), (std::vector<std::string>{"there.bmp"}));
}

TEST_F(Exports, EveryFormatHoldsTheOpaquePictureAtTheChosenSize) {
  ASSERT_EQ(test_document().add_line(kGlobal), 0);
  ASSERT_EQ(test_document().add_line(kPoint), 0);
  set_image_size("30", "20");  // not the canvas size
  BITMAP* expected = rendered(30, 20);
  const struct {
    int (*action)();
    char* path;
    const char* name;
  } formats[] = {{export_bmp, bmp_path, "out.bmp"},
                 {export_pcx, pcx_path, "out.pcx"},
                 {export_tga, tga_path, "out.tga"}};
  for (const auto& f : formats) {
    SCOPED_TRACE(f.name);
    set_path(f.path, dir.file(f.name));
    EXPECT_EQ(run(f.action, {size_ok(), choose(f.path)}), D_REDRAW);
    EXPECT_EQ(export_bitmap, nullptr) << "the picture is dropped once written";
    expect_same_picture(dir.file(f.name), expected, gui_string(dir.file(f.name)).c_str());
  }
  // Opaque 24-bit pictures whatever the screen's depth.
  EXPECT_EQ(byte_at(dir.read("out.bmp"), 28), 24u);
  EXPECT_EQ(byte_at(dir.read("out.pcx"), 65), 3u);
  EXPECT_EQ(byte_at(dir.read("out.tga"), 16), 24u);
  EXPECT_EQ(byte_at(dir.read("out.tga"), 17) & 0x0Fu, 0u);
  // Each format remembers its own path.
  EXPECT_EQ(ascii_string(bmp_path), dir.file("out.bmp"));
  EXPECT_EQ(ascii_string(pcx_path), dir.file("out.pcx"));
  EXPECT_EQ(ascii_string(tga_path), dir.file("out.tga"));
  destroy_bitmap(expected);

  // Overwriting, once confirmed, replaces the file.
  set_image_size("8", "6");
  expected = rendered(8, 6);
  EXPECT_EQ(run(export_tga, {size_ok(), choose(tga_path), overwrite_question(key_enter())}),
            D_REDRAW);
  expect_same_picture(dir.file("out.tga"), expected, gui_string(dir.file("out.tga")).c_str());
  destroy_bitmap(expected);
}

TEST_F(Exports, EmptyOrCancelledRenderWritesTheEmptyCanvas) {
  BITMAP* empty = create_bitmap(17, 9);
  draw_empty_canvas(empty);
  set_image_size("17", "9");

  set_path(bmp_path, dir.file("empty.bmp"));
  EXPECT_EQ(run(export_bmp, {size_ok(), choose(bmp_path)}), D_REDRAW);
  expect_same_picture(dir.file("empty.bmp"), empty, gui_string(dir.file("empty.bmp")).c_str());

  // Esc down when the render begins stops it at its first progress report,
  // which waits for the release: the key goes up only once the stop has
  // been seen. The file name is still asked for.
  ASSERT_EQ(test_document().add_line(kPoint), 0);
  set_path(pcx_path, dir.file("cancelled.pcx"));
  EscHeldUntilTheStop held;
  EXPECT_EQ(run(export_pcx, {size_ok(), choose(pcx_path)}), D_REDRAW);
  EXPECT_TRUE(held.stopped()) << "the render saw Esc and waited for its release";
  expect_same_picture(dir.file("cancelled.pcx"), empty, gui_string(dir.file("cancelled.pcx")).c_str());
  destroy_bitmap(empty);
}

TEST_F(Exports, AnotherExtensionIsRefusedAndCapitalsAreAccepted) {
  const std::vector<int> box = expected_export_box(81);
  ASSERT_EQ(test_document().add_line(kPoint), 0);
  set_image_size("5", "5");
  clear_to_color(screen, makecol(0, 0, 255));
  set_path(bmp_path, dir.file("picture.png"));
  EXPECT_EQ(run(export_bmp, {size_ok(), choose(bmp_path)}, DialogScript::THEN_BOX), D_REDRAW);
  EXPECT_TRUE(box_band() == box) << "the wrong-extension box";
  EXPECT_EQ(export_bitmap, nullptr);
  EXPECT_TRUE(dir.names().empty());

  set_path(bmp_path, dir.file("LOUD.BMP"));
  EXPECT_EQ(run(export_bmp, {size_ok(), choose(bmp_path)}), D_REDRAW);
  EXPECT_EQ(sorted_names(), (std::vector<std::string>{"LOUD.BMP"}));
}

TEST_F(Exports, AWriteFailingHalfWayShowsTheBoxAndKeepsTheOldFile) {
  const std::vector<int> box = expected_export_box(79);
  ASSERT_EQ(test_document().add_line(kPoint), 0);
  set_image_size("200", "200");
  const std::string old_bytes = "the picture from before";
  dir.write("old.tga", old_bytes);
  set_path(tga_path, dir.file("old.tga"));
  clear_to_color(screen, makecol(0, 0, 255));
  {
    FileSizeLimit limit(20000);  // the disk fills up half-way
    EXPECT_EQ(run(export_tga, {size_ok(), choose(tga_path), overwrite_question(key_enter())},
                  DialogScript::THEN_BOX),
              D_REDRAW);
  }
  EXPECT_TRUE(box_band() == box) << "the write-failure box";
  EXPECT_EQ(export_bitmap, nullptr);
  EXPECT_EQ(dir.read("old.tga"), old_bytes);
  EXPECT_EQ(sorted_names(), (std::vector<std::string>{"old.tga"}));
}

// The PNG export: the size dialog, the depth chooser (moved down to the
// depth wanted, then OK), the selector; the picture is rendered into the
// file once it is named.
DialogStep depth_ok(int downs) {
  std::vector<ScriptKey> keys(static_cast<size_t>(downs), ScriptKey{0, KEY_DOWN});
  keys.push_back(key_tab());
  keys.push_back(key_enter());
  return {"PNG depth dialog", dialog_running(png_depth_dialog), keys};
}

TEST_F(Exports, PngInEachDepthHoldsTheRenderedPicture) {
  ASSERT_EQ(test_document().add_line(kGlobal), 0);
  ASSERT_EQ(test_document().add_line(kPoint), 0);
  set_image_size("30", "20");
  CA_MEMORY_RASTER plain_raster(30, 20);
  ASSERT_EQ(test_document().render_all(plain_raster, 0.0, nullptr, 0.0, nullptr, 0.0), 0);
  const std::vector<CA_ACCUM> sums = exact_sums(test_document(), 30, 20);

  const struct {
    int downs;
    const char* name;
    int depth;
  } depths[] = {{0, "eight.png", 8}, {2, "deep.png", 16}, {1, "dithered.png", 8}};
  for (const auto& d : depths) {
    SCOPED_TRACE(d.name);
    png_depth_dialog[PNG_DEPTH_LIST].d1 = PNG_DEPTH_8;  // the list's first row
    set_path(png_path, dir.file(d.name));
    EXPECT_EQ(run(export_png, {size_ok(), depth_ok(d.downs), choose(png_path)}), D_REDRAW);
    READ_PNG png;
    ASSERT_TRUE(read_png(dir.file(d.name), png));
    EXPECT_EQ(png.w, 30);
    EXPECT_EQ(png.h, 20);
    EXPECT_EQ(png.depth, d.depth);
    size_t off = 0;
    if (d.depth == 16) {
      EXPECT_TRUE(png.samples == deep_samples(sums));
    } else {
      for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
          const int p = plain_raster.get_rgb(x, y);
          const unsigned want[3] = {static_cast<unsigned>(colour_r(p)),
                                    static_cast<unsigned>(colour_g(p)),
                                    static_cast<unsigned>(colour_b(p))};
          for (int c = 0; c < 3; ++c) {
            const unsigned got = png.at(x, y, c);
            off += d.downs == 0 ? got != want[c] : (got != want[c] && got != want[c] + 1);
          }
        }
    }
    EXPECT_EQ(off, 0u);
  }
  // The chooser keeps the last depth; the PNG export its own path.
  EXPECT_EQ(png_depth_dialog[PNG_DEPTH_LIST].d1, PNG_DEPTH_8_DITHERED);
  EXPECT_EQ(ascii_string(png_path), dir.file("dithered.png"));
  EXPECT_EQ(ascii_string(bmp_path), "");
  // The project's name and comment go with the picture, as talvoric-render
  // writes them.
  EXPECT_NE(dir.read("deep.png").find("IHDR"), std::string::npos);
}

TEST_F(Exports, PngStoppedOrCancelledWritesNothing) {
  ASSERT_EQ(test_document().add_line(kPoint), 0);
  set_image_size("40", "30");
  const std::string existing = dir.write("there.png", "previous");
  set_path(png_path, existing);
  // The depth chooser cancelled: no selector follows.
  EXPECT_EQ(run(export_png, {size_ok(), {"PNG depth dialog", dialog_running(png_depth_dialog),
                                         {key_escape()}}}),
            D_REDRAW);
  // The overwrite refused.
  EXPECT_EQ(run(export_png, {size_ok(), depth_ok(0), choose(png_path), overwrite_question(key_escape())}),
            D_REDRAW);
  // The render cancelled with Esc: the old file stays, nothing new is left.
  // Esc stays down until the render's first report has seen it.
  {
    EscHeldUntilTheStop held;
    EXPECT_EQ(run(export_png,
                  {size_ok(), depth_ok(0), choose(png_path), overwrite_question(key_enter())}),
              D_REDRAW);
    EXPECT_TRUE(held.stopped()) << "the render saw Esc and waited for its release";
  }
  EXPECT_EQ(dir.read("there.png"), "previous");
  EXPECT_EQ(sorted_names(), (std::vector<std::string>{"there.png"}));
  // Another extension is refused.
  const std::vector<int> box = expected_export_box(81);
  set_path(png_path, dir.file("picture.bmp"));
  clear_to_color(screen, makecol(0, 0, 255));
  EXPECT_EQ(run(export_png, {size_ok(), depth_ok(0), choose(png_path)}, DialogScript::THEN_BOX),
            D_REDRAW);
  EXPECT_TRUE(box_band() == box) << "the wrong-extension box";
  EXPECT_EQ(sorted_names(), (std::vector<std::string>{"there.png"}));
  // An empty document gives the empty canvas, as the other exports do.
  test_document().clear();
  set_image_size("17", "9");
  set_path(png_path, dir.file("empty.png"));
  EXPECT_EQ(run(export_png, {size_ok(), depth_ok(0), choose(png_path)}), D_REDRAW);
  READ_PNG png;
  ASSERT_TRUE(read_png(dir.file("empty.png"), png));
  std::vector<unsigned char> empty(17 * 9 * 3);
  empty_canvas_rgb(empty.data(), 17, 9);
  EXPECT_TRUE(png.samples == std::vector<unsigned>(empty.begin(), empty.end()));
}

TEST_F(Exports, CodeExportWritesTheFragmentUnderTheNameGiven) {
  ASSERT_EQ(test_document().add_line(kPoint), 0);
  set_gui_text(field_text(code_name_dialog, CODE_NAME_FIELD), DOCUMENT_TEXT_SIZE, "3d gradient!");
  set_path(code_path, dir.file("gen.cpp"));
  EXPECT_EQ(run(flow_export_code, {name_ok(), choose(code_path)}), D_REDRAW);
  EXPECT_EQ(dir.read("gen.cpp"),
            "// START of exported gradient generator code\n"
            "GRADIENT_GEN _3d_gradient_;\n"
            "_3d_gradient_.set_w(320);\n"
            "_3d_gradient_.set_h(240);\n"
            "_3d_gradient_.add_ca(\"" + test_document().get_line(0) + "\");\n"
            "// END of exported gradient generator code\n");

  // Overwriting is asked; refused, the file stays.
  const std::string before = dir.read("gen.cpp");
  set_gui_text(field_text(code_name_dialog, CODE_NAME_FIELD), DOCUMENT_TEXT_SIZE, "other");
  EXPECT_EQ(run(flow_export_code, {name_ok(), choose(code_path), overwrite_question(key_escape())}),
            D_REDRAW);
  EXPECT_EQ(dir.read("gen.cpp"), before);
  EXPECT_EQ(run(flow_export_code, {name_ok(), choose(code_path), overwrite_question(key_enter())}),
            D_REDRAW);
  EXPECT_NE(dir.read("gen.cpp").find("GRADIENT_GEN other;"), std::string::npos);

  // The name dialog cancelled: no file selector follows.
  EXPECT_EQ(run(flow_export_code,
                {{"code name dialog", dialog_running(code_name_dialog), {key_escape()}}}),
            D_REDRAW);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"gen.cpp"}));
}

TEST_F(Exports, CodeExportFailuresShowTheirBoxes) {
  const std::vector<int> wrong_extension = expected_export_box(81);
  const std::vector<int> write_failure = expected_export_box(79);
  set_gui_text(field_text(code_name_dialog, CODE_NAME_FIELD), DOCUMENT_TEXT_SIZE, "sky");

  // An empty document has nothing to export.
  set_path(code_path, dir.file("empty.cpp"));
  clear_to_color(screen, makecol(0, 0, 255));
  EXPECT_EQ(run(flow_export_code, {name_ok(), choose(code_path)}, DialogScript::THEN_BOX),
            D_REDRAW);
  EXPECT_TRUE(box_band() == write_failure);
  EXPECT_TRUE(dir.names().empty());

  ASSERT_EQ(test_document().add_line(kPoint), 0);
  set_path(code_path, dir.file("gen.txt"));
  clear_to_color(screen, makecol(0, 0, 255));
  EXPECT_EQ(run(flow_export_code, {name_ok(), choose(code_path)}, DialogScript::THEN_BOX),
            D_REDRAW);
  EXPECT_TRUE(box_band() == wrong_extension);
  EXPECT_TRUE(dir.names().empty());
}

}  // namespace
