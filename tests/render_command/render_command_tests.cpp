#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "document/ca_list.h"
#include "document/ca_target.h"
#include "document/render.h"
#include "tests/allegro_test_env.h"
#include "tests/same_picture.h"
#include "tests/temp_dir.h"

namespace {

const auto* const allegro_env = ::testing::AddGlobalTestEnvironment(new AllegroNoDisplay);

const std::string kBom = "\xEF\xBB\xBF";

std::string project(int w, int h, const std::vector<std::string>& lines) {
  std::string text = kBom + "Test\r\nproject\r\n" + std::to_string(w) + "\r\n" +
                     std::to_string(h) + "\r\n";
  for (const auto& l : lines) text += l + "\r\n";
  return text;
}

const std::vector<std::string> kTwoAttractors = {
    "GLOBAL,ATTRACT,20,40,60,1.0",
    "POINT,ATTRACT,255,128,0,1.0,1.5,0.3,0.6,0.6",
};

struct RunResult {
  int exit_code;
  std::string errors;
};

class RenderCommand : public ::testing::Test {
 protected:
  TempDir dir;

  // Runs the command with the given arguments, each quoted for the shell.
  RunResult run(const std::vector<std::string>& args) {
    std::string command = "'" TALVORIC_RENDER_PATH "'";
    for (const auto& a : args) command += " '" + a + "'";
    command += " 2>'" + dir.file("stderr.txt") + "'";
    const int status = std::system(command.c_str());
    RunResult r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, dir.read("stderr.txt")};
    std::remove(dir.file("stderr.txt").c_str());
    return r;
  }

  std::vector<std::string> sorted_names() {
    std::vector<std::string> names = dir.names();
    std::sort(names.begin(), names.end());
    return names;
  }
};

// The picture the library itself renders for a project file.
BITMAP* render_in_process(const std::string& path, int w, int h) {
  CA_LIST list;
  if (list.load(path.c_str()) != 0) return nullptr;
  BITMAP* bmp = create_bitmap_ex(32, w, h);
  CA_TARGET target(bmp);
  if (list.render_all(target, 0.0, nullptr, 250.0, nullptr, 250.0) != 0) draw_empty_canvas(bmp);
  return bmp;
}

TEST_F(RenderCommand, EveryFormatHoldsTheRenderedPicture) {
  const std::string in = dir.write("p.mivo", project(24, 16, kTwoAttractors));
  BITMAP* expected = render_in_process(in, 24, 16);
  ASSERT_NE(expected, nullptr);
  for (const char* name : {"out.bmp", "out.pcx", "out.tga", "OUT.TGA", "out.Bmp"}) {
    SCOPED_TRACE(name);
    const RunResult r = run({in, dir.file(name)});
    EXPECT_EQ(r.exit_code, 0) << r.errors;
    expect_same_picture(dir.file(name), expected);
  }
  destroy_bitmap(expected);
}

TEST_F(RenderCommand, ViewersSeeAnOpaqueUprightPicture) {
  if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ImageMagick";
  const std::string in = dir.write("p.mivo", project(24, 16, kTwoAttractors));
  BITMAP* expected = render_in_process(in, 24, 16);
  CA_TARGET t(expected);
  for (const char* name : {"v.bmp", "v.pcx", "v.tga"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(run({in, dir.file(name)}).exit_code, 0);
    for (const auto& xy : {std::pair<int, int>{7, 10}, {0, 0}, {23, 2}}) {
      const std::string query = "convert '" + dir.file(name) +
                                "' -auto-orient -format '%[pixel:p{" + std::to_string(xy.first) +
                                "," + std::to_string(xy.second) + "}] %[opaque]' info: >'" +
                                dir.file("pixel.txt") + "'";
      ASSERT_EQ(std::system(query.c_str()), 0);
      const int c = t.get_rgb(xy.first, xy.second);
      char want[64];
      std::snprintf(want, sizeof want, "srgb(%d,%d,%d) true", colour_r(c), colour_g(c),
                    colour_b(c));
      EXPECT_EQ(dir.read("pixel.txt"), want) << "pixel " << xy.first << "," << xy.second;
    }
  }
  destroy_bitmap(expected);
}

TEST_F(RenderCommand, SizeComesFromTheDocumentOrTheOptionWithinLimits) {
  struct Case {
    int doc_w, doc_h;
    std::string size;  // empty: no option
    int w, h;
  } cases[] = {
      {24, 16, "", 24, 16},
      {24, 16, "8x5", 8, 5},
      {24, 16, "8X5", 8, 5},
      {70000, 2, "", 4096, 2},
      {0, -7, "", 1, 1},
      {24, 16, "0x9999", 1, 4096},
      {24, 16, "-3x2", 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.doc_w << "x" << c.doc_h << " --size " << c.size);
    const std::string in = dir.write("s.mivo", project(c.doc_w, c.doc_h, kTwoAttractors));
    std::vector<std::string> args = {in, dir.file("s.bmp")};
    if (!c.size.empty()) args.insert(args.end(), {"--size", c.size});
    const RunResult r = run(args);
    ASSERT_EQ(r.exit_code, 0) << r.errors;
    BITMAP* got = load_bitmap(dir.file("s.bmp").c_str(), nullptr);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->w, c.w);
    EXPECT_EQ(got->h, c.h);
    destroy_bitmap(got);
  }
}

TEST_F(RenderCommand, EmptyDocumentGivesTheEmptyCanvas) {
  const std::string in = dir.write("e.mivo", project(9, 7, {}));
  ASSERT_EQ(run({in, dir.file("e.pcx")}).exit_code, 0);
  BITMAP* expected = create_bitmap_ex(32, 9, 7);
  draw_empty_canvas(expected);
  expect_same_picture(dir.file("e.pcx"), expected);
  destroy_bitmap(expected);
}

TEST_F(RenderCommand, FailuresSayWhichFileAndWriteNothing) {
  const std::string in = dir.write("p.mivo", project(4, 4, kTwoAttractors));
  const std::string bad = dir.write("bad.mivo", "only one line\n");
  std::filesystem::create_directory(dir.file("folder.bmp"));
  dir.write("old.bmp", "previous picture");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int code;
    std::string named;  // a file the message must name; empty: none
  } cases[] = {
      {"no arguments", {}, 2, ""},
      {"one argument", {in}, 2, ""},
      {"too many", {in, dir.file("a.bmp"), dir.file("b.bmp")}, 2, ""},
      {"size without value", {in, dir.file("a.bmp"), "--size"}, 2, ""},
      {"size not a size", {in, dir.file("a.bmp"), "--size", "big"}, 2, ""},
      {"size half a size", {in, dir.file("a.bmp"), "--size", "5x"}, 2, ""},
      {"unknown option", {in, dir.file("a.bmp"), "--fast"}, 2, ""},
      {"missing project", {dir.file("none.mivo"), dir.file("a.bmp")}, 1, "none.mivo"},
      {"unreadable project", {bad, dir.file("a.bmp")}, 1, "bad.mivo"},
      {"project is a folder", {dir.path, dir.file("a.bmp")}, 1, dir.path},
      {"unknown extension", {in, dir.file("a.png")}, 1, "a.png"},
      {"no extension", {in, dir.file("picture")}, 1, "picture"},
      {"output folder missing", {in, dir.file("no/such/a.tga")}, 1, "a.tga"},
      {"output is a folder", {in, dir.file("folder.bmp")}, 1, "folder.bmp"},
  };
  const std::vector<std::string> before = sorted_names();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult r = run(c.args);
    EXPECT_EQ(r.exit_code, c.code);
    EXPECT_FALSE(r.errors.empty());
    if (!c.named.empty()) {
      EXPECT_NE(r.errors.find(c.named), std::string::npos) << r.errors;
      EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1) << r.errors;
    }
    EXPECT_EQ(sorted_names(), before);
  }
  EXPECT_EQ(dir.read("old.bmp"), "previous picture");
}

TEST_F(RenderCommand, InterruptLeavesNoFile) {
  // Heavy enough to be still rendering when the signal comes, even in an
  // optimised build.
  std::vector<std::string> lines;
  for (int i = 0; i < 40; ++i)
    lines.push_back("POINTE,ATTRACT,9,9,9,0.1,0.5,0.5,0.5,0.9,0.9," + std::to_string(i));
  const std::string in = dir.write("slow.mivo", project(4096, 4096, lines));
  const std::string out = dir.file("slow.tga");
  dir.write("slow.tga", "previous picture");

  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (freopen("/dev/null", "w", stderr) == nullptr) _exit(126);
    execl(TALVORIC_RENDER_PATH, TALVORIC_RENDER_PATH, in.c_str(), out.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  usleep(700 * 1000);
  kill(pid, SIGINT);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
  EXPECT_EQ(dir.read("slow.tga"), "previous picture");
  EXPECT_EQ(sorted_names(), (std::vector<std::string>{"slow.mivo", "slow.tga"}));
}

}  // namespace
