// Running part of a test as an unprivileged user, for checks of permissions
// that the superuser (as whom the suite may run) would ignore.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

// The user tests switch to when they run as root: nobody.
inline bool unprivileged_ids(uid_t& uid, gid_t& gid) {
  const passwd* pw = getpwnam("nobody");
  uid = pw != nullptr ? pw->pw_uid : 65534;
  gid = pw != nullptr ? pw->pw_gid : 65534;
  return uid != 0;
}

// Runs body in a child process as an unprivileged user: uid and gid when
// this process is root, itself otherwise. The child's status: 0 when body
// returned 0; -1 when it could not become that user.
inline int run_unprivileged(const std::function<int()>& body, uid_t uid, gid_t gid) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)) {
      _exit(100);
    }
    _exit(body() == 0 ? 0 : 1);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status) == 100 ? -1 : WEXITSTATUS(status);
}
