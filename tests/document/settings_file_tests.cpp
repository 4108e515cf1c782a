// The settings file: its lines and values, where it lives, what counts as
// broken, and changes that keep what they do not touch - also those of two
// writers at once.
#include "document/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/temp_dir.h"

namespace {

using Values = std::vector<std::string>;

// A failed parse is only recorded, with the parser's reason, and the test goes on with whatever s
// then holds. For text that is meant to be broken, call parse() directly, as this helper would
// fail the test.
SETTINGS parsed(const std::string& text) {
  SETTINGS s;
  std::string problem;
  EXPECT_TRUE(s.parse(text, problem)) << problem;
  return s;
}

TEST(Settings, ValuesByKeyWithUnknownLinesAndCommentsKept) {
  const std::string text =
      "# written by hand\n"
      "language=/usr/share/talvoric/deutsch.sarnix_lang\n"
      "\n"
      "  auto_render = off\n"
      "colour.scheme=dark\n"
      "recent=/a.mivo\n"
      "recent=/b.mivo\n";
  SETTINGS s = parsed(text);
  std::string value;
  ASSERT_TRUE(s.get("language", value));
  EXPECT_EQ(value, "/usr/share/talvoric/deutsch.sarnix_lang");
  ASSERT_TRUE(s.get("auto_render", value)) << "blanks around the key are no part of it";
  EXPECT_EQ(value, " off") << "the value is what follows the '='";
  EXPECT_FALSE(s.get("missing", value));
  EXPECT_EQ(s.get_all("recent"), (Values{"/a.mivo", "/b.mivo"}));
  EXPECT_EQ(s.text(), text) << "read and written back, nothing changes";

  // A change keeps every other line where it stands.
  s.set("language", "/home/ann/mine.sarnix_lang");
  // Three values take the place of two lines: they come out in the order given, where the old ones
  // stood. folder.project has no line yet, so it goes to the end.
  s.set_all("recent", {"/c.mivo", "/a.mivo", "/b.mivo"});
  s.set("folder.project", "/home/ann/");
  EXPECT_EQ(s.text(),
            "# written by hand\n"
            "language=/home/ann/mine.sarnix_lang\n"
            "\n"
            "  auto_render = off\n"
            "colour.scheme=dark\n"
            "recent=/c.mivo\n"
            "recent=/a.mivo\n"
            "recent=/b.mivo\n"
            "folder.project=/home/ann/\n");
  // An empty list removes all lines of the key. Setting auto_render rewrites its whole line, so
  // the blanks typed around the key go too, though the line keeps its place.
  s.set_all("recent", {});
  s.set("auto_render", "on");
  EXPECT_TRUE(s.get_all("recent").empty());
  EXPECT_EQ(s.text(),
            "# written by hand\n"
            "language=/home/ann/mine.sarnix_lang\n"
            "\n"
            "auto_render=on\n"
            "colour.scheme=dark\n"
            "folder.project=/home/ann/\n");
}

TEST(Settings, AnyFileNameComesBackAsItWas) {
  // Each name tests one way a line can go wrong: a raw line end would split it, a backslash before
  // n could be taken for an escape, and '=' or '#' could be read as syntax. The empty name must
  // come back as a value, not vanish from the list.
  const Values names = {"/plain.mivo", "/with\nline\rends.mivo", "/back\\slash\\n.mivo",
                        "/gr\xC3\xBCn \xE2\x82\xAC.mivo", "/not utf-8 \xFF\xFE.mivo",
                        "/a=b#c.mivo", " /leading and trailing blanks ", ""};
  SETTINGS s;
  s.set_all("recent", names);
  s.set("language", names[1]);
  const std::string text = s.text();
  // Eight names and the language make nine line ends. A line end from names[1] written raw would
  // raise the count.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(names.size()) + 1)
      << "one line a value";
  const SETTINGS back = parsed(text);
  EXPECT_EQ(back.get_all("recent"), names);
  std::string value;
  ASSERT_TRUE(back.get("language", value));
  EXPECT_EQ(value, names[1]);
  // A backslash before anything else is kept as it is, as a person wrote it.
  ASSERT_TRUE(parsed("language=C:\\temp\\x\n").get("language", value));
  EXPECT_EQ(value, "C:\\temp\\x");
}

TEST(Settings, ABrokenTextGivesNothingAndSaysWhy) {
  // The NUL case gives its length, 14, because a string built from the bare literal would stop at
  // the NUL and leave "language=/x", which parses well.
  const struct {
    std::string text;
    std::string problem;
  } cases[] = {
      {"language=/x\nthis is no setting\n", "line 2 is not KEY=VALUE"},
      {"=value\n", "line 1 is not KEY=VALUE"},
      {"a key=value\n", "line 1 is not KEY=VALUE"},
      {std::string("language=/x\0y\n", 14), "it holds a NUL byte, so it is no text"},
  };
  for (const auto& c : cases) {
    SETTINGS s;
    // The setting made beforehand shows that a failed parse also clears what s held, so a caller
    // can't go on with old values by mistake.
    s.set("kept", "no");
    std::string problem;
    EXPECT_FALSE(s.parse(c.text, problem)) << c.text;
    EXPECT_EQ(problem, c.problem);
    EXPECT_EQ(s.text(), "") << "nothing of a broken text is used";
  }
  // Line ends of other systems and a missing last one are no fault.
  std::string value;
  EXPECT_TRUE(parsed("a=1\r\nb=2").get("b", value));
  EXPECT_EQ(value, "2");
}

TEST(Settings, KeysAreLettersDigitsDotsDashesAndUnderscores) {
  EXPECT_TRUE(SETTINGS::is_key("folder.project"));
  EXPECT_TRUE(SETTINGS::is_key("auto_render-2"));
  // Letters means ASCII ones: the two UTF-8 bytes of a u with umlaut are refused. So are the empty
  // key, and '#', which starts a comment line.
  for (const char* bad : {"", "a b", "a=b", "\xC3\xBC", "#x"}) EXPECT_FALSE(SETTINGS::is_key(bad)) << bad;
  SETTINGS s;
  s.set("not a key", "x");
  EXPECT_EQ(s.text(), "") << "a line that could not be read back is never written";
}

// An absolute first folder wins. A relative, empty or null one is passed over for .config below
// the second, and if that is no absolute path either, the result is empty, which
// update_settings_file() refuses with a problem.
TEST(SettingsFilePath, ConfigHomeThenHomeAbsoluteOnly) {
  EXPECT_EQ(settings_file_path("/cfg", "/home/ann"), "/cfg/talvoric/settings");
  EXPECT_EQ(settings_file_path("relative", "/home/ann"), "/home/ann/.config/talvoric/settings");
  EXPECT_EQ(settings_file_path("", "/home/ann"), "/home/ann/.config/talvoric/settings");
  EXPECT_EQ(settings_file_path(nullptr, "/home/ann"), "/home/ann/.config/talvoric/settings");
  EXPECT_EQ(settings_file_path(nullptr, "home"), "");
  EXPECT_EQ(settings_file_path(nullptr, nullptr), "");
}

// The file lies two folders deep in a temporary folder of the test's own, and neither folder
// exists at the start. A test that puts something at path() without set() has to provide the
// folders first.
class SettingsFile : public ::testing::Test {
 protected:
  TempDir dir;
  std::string path() const { return dir.file("config/talvoric/settings"); }
  // Runs a whole update on the file, so nothing is remembered between calls. The resulting
  // settings are dropped; tests look at the file or at the returned SETTINGS_UPDATE.
  SETTINGS_UPDATE set(const std::string& key, const std::string& value) {
    SETTINGS now;
    return update_settings_file(path(), [&](SETTINGS& s) { s.set(key, value); }, now);
  }
  // Reads the file afresh and fails the test if it is absent or broken. The result of get() is not
  // looked at, so a missing key can't be told from an empty value here.
  std::string value_of(const std::string& key) {
    SETTINGS s;
    std::string problem;
    EXPECT_EQ(read_settings_file(path(), s, problem), SETTINGS_READ) << problem;
    std::string value;
    s.get(key, value);
    return value;
  }
};

TEST_F(SettingsFile, MadeAtTheFirstChangeInPrivateFolders) {
  SETTINGS s;
  std::string problem;
  EXPECT_EQ(read_settings_file(path(), s, problem), SETTINGS_ABSENT);
  EXPECT_FALSE(std::filesystem::exists(dir.file("config"))) << "reading makes nothing";

  const SETTINGS_UPDATE u = set("auto_render", "off");
  EXPECT_TRUE(u.written) << u.problem;
  EXPECT_TRUE(u.broken_kept_as.empty());
  EXPECT_EQ(dir.read("config/talvoric/settings"), "auto_render=off\n");
  for (const char* folder : {"config", "config/talvoric"}) {
    struct stat info;
    ASSERT_EQ(stat(dir.file(folder).c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions; 0700 gives access to the owner
    // alone. Both folders are checked, since one update makes both.
    EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
  }
  // Only the file is left in the folder: nothing written beside it stays.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.file("config/talvoric")))
    names.push_back(e.path().filename().string());
  EXPECT_EQ(names, (Values{"settings"}));
}

TEST_F(SettingsFile, AChangeKeepsWhatTheFileHoldsNowAndItsUnknownLines) {
  ASSERT_TRUE(set("language", "/x.sarnix_lang").written);
  // Another editor, or a person, changes the file meanwhile.
  std::filesystem::path file = path();
  dir.write("config/talvoric/settings",
            "language=/x.sarnix_lang\n# mine\nfuture.key=42\nauto_render=on\n");
  // now is filled by the call, not read by it: the function gets the settings as the file holds
  // them at that moment. That is why the three other lines, written behind the back of the first
  // change, survive.
  SETTINGS now;
  const SETTINGS_UPDATE u =
      update_settings_file(path(), [](SETTINGS& s) { s.set("language", "/y.sarnix_lang"); }, now);
  ASSERT_TRUE(u.written) << u.problem;
  EXPECT_EQ(dir.read("config/talvoric/settings"),
            "language=/y.sarnix_lang\n# mine\nfuture.key=42\nauto_render=on\n");
  EXPECT_EQ(now.text(), dir.read("config/talvoric/settings")) << "what the file holds now";
}

TEST_F(SettingsFile, ABrokenFileIsKeptAsideNotWrittenOver) {
  // The long text is a single comment line, which would parse well, so only its size, one byte
  // over the limit, can make it broken.
  const struct {
    const char* what;
    std::string text;
    std::string problem;
  } cases[] = {
      {"no settings", "some text\nof another program\n", "line 1 is not KEY=VALUE"},
      {"too long", std::string(SETTINGS_MAX_BYTES + 1, '#'), "it is larger than 256 KiB"},
  };
  // Both cases use the same folder, so the second round finds a settings.broken left by the first
  // and shows that the newer broken text replaces it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::create_directories(dir.file("config/talvoric"));
    dir.write("config/talvoric/settings", c.text);
    SETTINGS s;
    s.set("left", "over");
    std::string problem;
    EXPECT_EQ(read_settings_file(path(), s, problem), SETTINGS_BROKEN);
    EXPECT_EQ(problem, c.problem);
    EXPECT_EQ(s.text(), "");

    // The update starts from empty settings when the file is broken: the new file holds just the
    // changed line, and the old bytes are found whole under the other name.
    const SETTINGS_UPDATE u = set("auto_render", "on");
    EXPECT_TRUE(u.written) << u.problem;
    EXPECT_EQ(u.broken_kept_as, path() + ".broken");
    EXPECT_EQ(dir.read("config/talvoric/settings.broken"), c.text);
    EXPECT_EQ(dir.read("config/talvoric/settings"), "auto_render=on\n");
  }
}

TEST_F(SettingsFile, WhatIsNoPlainFileIsBrokenAndNeverBlocks) {
  std::filesystem::create_directories(dir.file("config/talvoric"));
  // Opening a FIFO for reading normally waits until somebody opens it for writing, so a reader
  // that did not avoid this would hang here instead of failing.
  ASSERT_EQ(mkfifo(path().c_str(), 0600), 0);
  SETTINGS s;
  std::string problem;
  EXPECT_EQ(read_settings_file(path(), s, problem), SETTINGS_BROKEN) << "a pipe nobody writes to";
  EXPECT_EQ(problem, "it is not a plain file");
  std::filesystem::remove(path());
  std::filesystem::create_directory(path());
  EXPECT_EQ(read_settings_file(path(), s, problem), SETTINGS_BROKEN);
  EXPECT_EQ(problem, "it is not a plain file");
}

TEST_F(SettingsFile, AFolderThatCannotBeMadeSaysWhyAndWritesNothing) {
  // A plain file in the folder's place stops the folder being made for any user, whereas missing
  // permissions would not stop root.
  dir.write("config", "a file where the folder should be");
  SETTINGS now;
  const SETTINGS_UPDATE u =
      update_settings_file(path(), [](SETTINGS& s) { s.set("auto_render", "on"); }, now);
  EXPECT_FALSE(u.written);
  EXPECT_NE(u.problem.find("config"), std::string::npos) << u.problem;
  std::string value;
  EXPECT_TRUE(now.get("auto_render", value)) << "the change holds for the run";
  EXPECT_EQ(dir.read("config"), "a file where the folder should be");

  const SETTINGS_UPDATE none =
      update_settings_file("", [](SETTINGS& s) { s.set("auto_render", "on"); }, now);
  EXPECT_FALSE(none.written);
  EXPECT_FALSE(none.problem.empty());
}

// Two processes changing different keys at the same time, many times over:
// the file stays whole, neither ever sees the other's key go back to an
// earlier value (a change lost between another's reading and writing), and
// each one's last value is in it.
TEST_F(SettingsFile, TwoWritersAtOnceKeepEachOthersKeys) {
  // The file and its folders exist before the fork, so the writers compete over changes alone.
  // "start" is a key neither of them touches.
  ASSERT_TRUE(set("start", "yes").written);
  const int rounds = 200;
  // The result becomes the child's exit status: 0 for all rounds done, 1 for a failed write, 2 for
  // the other key going back. The other writer only counts up, so reading 57 after 58 would mean
  // that an old reading was written over a newer one; the same number twice is fine. The "0" must
  // survive a get() that finds no key, as the other may not have written yet.
  auto writer = [&](const std::string& key, const std::string& other) {
    long other_seen = 0;
    for (int i = 1; i <= rounds; ++i) {
      SETTINGS now;
      const SETTINGS_UPDATE u = update_settings_file(
          path(), [&](SETTINGS& s) { s.set(key, std::to_string(i)); }, now);
      if (!u.written) return 1;
      std::string value = "0";
      now.get(other, value);
      if (std::stol(value) < other_seen) return 2;
      other_seen = std::stol(value);
    }
    return 0;
  };
  std::vector<pid_t> children;
  for (const auto& keys : {std::make_pair("first", "second"), std::make_pair("second", "first")}) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // _exit() ends the child on the spot. Otherwise it would carry on with the rest of the test as
    // a second copy of the runner, and its fixture would be torn down while the other child still
    // uses the folder.
    if (child == 0) _exit(writer(keys.first, keys.second));
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit status means something only after a normal exit, so a child killed by a signal
    // counts as a failure too.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(value_of("first"), std::to_string(rounds));
  EXPECT_EQ(value_of("second"), std::to_string(rounds));
  EXPECT_EQ(value_of("start"), "yes");
  // A half-written file met by either process would have counted as broken and been put aside
  // under this name.
  EXPECT_FALSE(std::filesystem::exists(path() + ".broken"));
}

}  // namespace
