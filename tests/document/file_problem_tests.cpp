// What the boxes say was wrong with a project file that did not open.
#include "document/file_problem.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/temp_dir.h"
#include "tests/unprivileged.h"

namespace {

TEST(ProjectFileProblem, MissingFolderNotPermittedOrNoProject) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("folder.mivo"));
  // The note also serves a later case: its path with "/x.mivo" added has a plain file where a
  // folder should be, which must count as missing too.
  const std::string text = dir.write("notes.mivo", "no project at all");
  const struct {
    const char* what;
    std::string path;
    PROJECT_FILE_PROBLEM problem;
  } cases[] = {
      {"missing", dir.file("gone.mivo"), PROJECT_FILE_MISSING},
      {"a missing folder on the way", dir.file("none/gone.mivo"), PROJECT_FILE_MISSING},
      {"a file where a folder should be", text + "/x.mivo", PROJECT_FILE_MISSING},
      {"no name", "", PROJECT_FILE_MISSING},
      {"a folder", dir.file("folder.mivo"), PROJECT_FILE_IS_FOLDER},
      {"a readable file", text, PROJECT_FILE_NOT_PROJECT},
      {"a device", "/dev/null", PROJECT_FILE_UNREADABLE},
  };
  for (const auto& c : cases) EXPECT_EQ(project_file_problem(c.path), c.problem) << c.what;
}

TEST(ProjectFileProblem, AFileThisUserMayNotReadIsSaidSo) {
  TempDir dir;
  const std::string secret = dir.write("secret.mivo", "");
  // Mode 0 takes every read right away, but the superuser could still read the file, so the check
  // below runs under another user's ids.
  ASSERT_EQ(chmod(secret.c_str(), 0), 0);
  // The other user must be able to pass through the folder, so that the refusal comes from the
  // file's own mode.
  ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
  uid_t uid;
  gid_t gid;
  unprivileged_ids(uid, gid);
  const int status = run_unprivileged(
      [&] { return project_file_problem(secret) == PROJECT_FILE_NOT_PERMITTED ? 0 : 1; }, uid, gid);
  // The lambda gives 0 or 1, so -1 can only mean that it never ran.
  if (status == -1) GTEST_SKIP() << "cannot run as another user";
  EXPECT_EQ(status, 0);
}

}  // namespace
