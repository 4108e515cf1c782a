// Where the shipped files are looked for: the order of the places, and which
// of them holds a usable file.
#include "resources/data_search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/temp_dir.h"
#include "tests/unprivileged.h"

namespace {

using Folders = std::vector<std::string>;

// One row of the table below; what names the row in a failure message. The expected folders are
// compared in order and character by character, trailing slash included.
struct FoldersCase {
  const char* what;
  std::string current, executable;
  Folders expected;
};

// A folder reached in two ways is listed once, at its first place: with /src/build/run as both the
// current and the program's folder, two entries remain instead of three. Steps are resolved in the
// text, so /a/./b/../c becomes /a/c/. A program name that is empty or relative adds no folders,
// while an empty current folder still yields "./".
TEST(DataSearchFolders, CurrentFolderThenBesideTheProgramThenItsShareFolder) {
  const FoldersCase cases[] = {
      {"installed", "/home/ann", "/usr/bin/talvoric",
       {"/home/ann/", "/usr/bin/", "/usr/share/talvoric/"}},
      {"run folder as current folder", "/src/build/run", "/src/build/run/talvoric",
       {"/src/build/run/", "/src/build/share/talvoric/"}},
      {"started from the prefix's share folder", "/opt/t/share/talvoric", "/opt/t/bin/talvoric",
       {"/opt/t/share/talvoric/", "/opt/t/bin/"}},
      {"root folder", "/", "/usr/local/bin/talvoric",
       {"/", "/usr/local/bin/", "/usr/local/share/talvoric/"}},
      {"steps in the names", "/a/./b/../c", "/p/q/../bin/talvoric",
       {"/a/c/", "/p/bin/", "/p/share/talvoric/"}},
      {"unknown program", "/home/ann", "", {"/home/ann/"}},
      {"relative program name", "/home/ann", "bin/talvoric", {"/home/ann/"}},
      {"unknown current folder", "", "/usr/bin/talvoric",
       {"./", "/usr/bin/", "/usr/share/talvoric/"}},
  };
  for (const FoldersCase& c : cases)
    EXPECT_EQ(data_search_folders(c.current, c.executable), c.expected) << c.what;
}

// The overload without arguments finds both paths itself, so the expected values are taken from
// the running process.
TEST(DataSearchFolders, ThisProcessStartsWithItsCurrentFolderAndKnowsItsProgram) {
  const Folders folders = data_search_folders();
  ASSERT_GE(folders.size(), 2u);
  EXPECT_EQ(folders[0], std::filesystem::current_path().lexically_normal().string() + "/");
  const std::string program = executable_path();
  ASSERT_FALSE(program.empty());
  // equivalent() compares the files rather than their names, so another spelling of the same path
  // passes too.
  EXPECT_TRUE(std::filesystem::equivalent(program, "/proc/self/exe"));
  const std::string beside = std::filesystem::path(program).parent_path().string() + "/";
  EXPECT_NE(std::find(folders.begin(), folders.end(), beside), folders.end());
}

TEST(FindInFolders, TheFirstFolderWithAReadablePlainFileWins) {
  TempDir dir;
  for (const char* f : {"a", "b", "c", "d"}) std::filesystem::create_directory(dir.file(f));
  const Folders folders = {dir.file("a") + "/", dir.file("b") + "/", dir.file("c") + "/",
                           dir.file("d") + "/"};
  EXPECT_EQ(find_in_folders(folders, "mivodata.dat"), "") << "in none";

  dir.write("d/mivodata.dat", "last");
  EXPECT_EQ(find_in_folders(folders, "mivodata.dat"), dir.file("d/mivodata.dat"));
  dir.write("c/mivodata.dat", "third");
  EXPECT_EQ(find_in_folders(folders, "mivodata.dat"), dir.file("c/mivodata.dat"));

  // A folder of that name is no data file: the search goes on past it.
  std::filesystem::create_directory(dir.file("a/mivodata.dat"));
  EXPECT_EQ(find_in_folders(folders, "mivodata.dat"), dir.file("c/mivodata.dat"));

  // Nor is a file that cannot be read. The superuser reads everything, so
  // the search runs in a child process as an unprivileged user; that the
  // same user finds the file once it may read it shows the child looked.
  dir.write("b/mivodata.dat", "second");
  uid_t uid = geteuid();
  gid_t gid = getegid();
  if (uid == 0) {
    ASSERT_TRUE(unprivileged_ids(uid, gid));
  }
  ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
  auto found_unprivileged = [&](const std::string& expected) {
    return run_unprivileged(
        [&] { return find_in_folders(folders, "mivodata.dat") == expected ? 0 : 1; }, uid, gid);
  };
  ASSERT_EQ(chmod(dir.file("b/mivodata.dat").c_str(), 0), 0);
  const int unreadable = found_unprivileged(dir.file("c/mivodata.dat"));
  if (unreadable == -1) GTEST_SKIP() << "cannot run as an unprivileged user here";
  EXPECT_EQ(unreadable, 0) << "the unreadable file was taken";
  ASSERT_EQ(chmod(dir.file("b/mivodata.dat").c_str(), 0644), 0);
  EXPECT_EQ(found_unprivileged(dir.file("b/mivodata.dat")), 0);
  EXPECT_EQ(find_in_folders(folders, "mivodata.dat"), dir.file("b/mivodata.dat"));

  // A link to a plain file counts as the file.
  std::filesystem::remove(dir.file("a/mivodata.dat"));
  std::filesystem::create_symlink(dir.file("d/mivodata.dat"), dir.file("a/mivodata.dat"));
  EXPECT_EQ(find_in_folders(folders, "mivodata.dat"), dir.file("a/mivodata.dat"));
  EXPECT_EQ(find_in_folders(folders, "default.sarnix_lang"), "") << "another name";
}

}  // namespace

namespace {

// The shipped language of the user's messages: the first locale variable
// that is set decides, German for every German locale, English otherwise.
TEST(ShippedLanguageFor, TheFirstLocaleVariableSetNamesTheLanguage) {
  const struct {
    const char *lc_all, *lc_messages, *lang;
    const char* file;
  } cases[] = {
      {nullptr, nullptr, "de_DE.UTF-8", "deutsch.sarnix_lang"},
      {nullptr, nullptr, "de", "deutsch.sarnix_lang"},
      {nullptr, nullptr, "de_AT@euro", "deutsch.sarnix_lang"},
      {nullptr, nullptr, "de.UTF-8", "deutsch.sarnix_lang"},
      {nullptr, nullptr, "en_GB.UTF-8", "default.sarnix_lang"},
      {nullptr, nullptr, "C.UTF-8", "default.sarnix_lang"},
      {nullptr, nullptr, "POSIX", "default.sarnix_lang"},
      {nullptr, nullptr, "deu", "default.sarnix_lang"},
      {nullptr, nullptr, "dsb_DE.UTF-8", "default.sarnix_lang"},
      {nullptr, nullptr, nullptr, "default.sarnix_lang"},
      {nullptr, "de_CH.UTF-8", "en_US.UTF-8", "deutsch.sarnix_lang"},
      {nullptr, "C", "de_DE.UTF-8", "default.sarnix_lang"},
      {"", "", "de_DE.UTF-8", "deutsch.sarnix_lang"},
      {"en_US.UTF-8", "de_DE.UTF-8", "de_DE.UTF-8", "default.sarnix_lang"},
      {"de_DE.UTF-8", "C", "C", "deutsch.sarnix_lang"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shipped_language_for(c.lc_all, c.lc_messages, c.lang), c.file)
        << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_messages ? c.lc_messages : "-") << " "
        << (c.lang ? c.lang : "-");
  }
}

}  // namespace
