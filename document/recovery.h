// Recovery copies: while the document has unsaved changes, a copy of it in
// the project file format is kept in the user's state folder, so that a
// crash, a signal, a lost display or a power cut costs at most a few seconds
// of work, and the next start can offer it back.
//
//   [folder]    where the copies live and how the folder is made
//   [names]     one copy per process, named after it; which copies are
//               leftovers of editors that no longer run
//   [schedule]  when a change has to be on disk
//   [keeper]    the copy of one running editor: snapshots from the editor's
//               thread, writes and removals from any thread
//
// Every process writes only its own files, "TAG.mivo" (the copy) and
// "TAG.path" (the project's file name, when it has one), where TAG is the
// process id and its start time, so several editors never collide and a
// process that reuses an old id is not taken for the one that left a copy.
// The copy is written beside and renamed over, as project saves are; the
// path file is written the same way, before the copy.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// [folder]

// The folder of the copies for these values of XDG_STATE_HOME and HOME:
// XDG_STATE_HOME/talvoric, or HOME/.local/state/talvoric when XDG_STATE_HOME
// is unset, empty or not an absolute path. Empty when neither gives one.
std::string recovery_folder(const char* xdg_state_home, const char* home);

// The same from the environment.
std::string recovery_folder();

// Makes folder and any missing folders above it, each with mode 0700. True
// when folder is a folder afterwards; errno tells why not.
bool make_private_folder(const std::string& folder);

// ---------------------------------------------------------------------------
// [names]

// The tag of a running process: its id, "-", and its start time in clock
// ticks since boot (0 when the system does not tell).
std::string process_tag(pid_t pid);

// True when the process that a tag names still runs: a process with that id
// exists and started at that time.
bool tag_alive(const std::string& tag);

// A copy that no running editor owns.
struct RECOVERY_LEFTOVER {
  std::string copy_path;     // the copy, a project file
  std::string project_path;  // the project's file name as the file system
                             // names it; empty for a project never saved
  std::time_t written = 0;   // when the copy was last written
};

// The leftovers in folder, newest first. Files of running editors are left
// alone; unfinished temporary files and path files without a copy that dead
// editors left are removed on the way.
std::vector<RECOVERY_LEFTOVER> find_leftovers(const std::string& folder);

// Removes a leftover's copy and path file. True when the copy is gone.
bool remove_leftover(const RECOVERY_LEFTOVER& leftover);

// ---------------------------------------------------------------------------
// [schedule]

// When a copy has to be written: once the document has been left alone for
// a second, and never later than five seconds after the oldest change that
// is not on disk yet, so that steady editing is saved too. A failed write is
// tried again five seconds later.
class RECOVERY_SCHEDULE {
 public:
  using time_point = std::chrono::steady_clock::time_point;
  static constexpr std::chrono::milliseconds quiet_time{1000};
  static constexpr std::chrono::milliseconds longest_wait{5000};
  static constexpr std::chrono::milliseconds retry_time{5000};

  void changed(time_point now);
  bool pending() const { return pending_; }
  bool due(time_point now) const;
  void written() { pending_ = false; }
  void failed(time_point now) { retry_at_ = now + retry_time; }
  void cancel() { pending_ = false; }

 private:
  bool pending_ = false;
  time_point first_{};     // oldest change not on disk
  time_point last_{};      // newest change
  time_point retry_at_{};  // no write before this
};

// ---------------------------------------------------------------------------
// [keeper]

// The recovery copy of this process. update and clear come from the
// editor's thread; tick and flush from any thread (a timer thread, the
// handler of a lost display). A write goes from a snapshot taken by update,
// so it never reads the document itself, and update never waits for a disk.
class RECOVERY_KEEPER {
 public:
  using time_point = RECOVERY_SCHEDULE::time_point;
  using clock_function = time_point (*)();

  // Copies go to folder (made when the first copy is written) under this
  // process's tag; clock tells the time for the schedule.
  explicit RECOVERY_KEEPER(std::string folder, std::string tag = process_tag(getpid()),
                           clock_function clock = std::chrono::steady_clock::now);
  RECOVERY_KEEPER(const RECOVERY_KEEPER&) = delete;
  RECOVERY_KEEPER& operator=(const RECOVERY_KEEPER&) = delete;

  // The document now has unsaved changes and these project bytes, with this
  // project file name (empty for none). Nothing happens when both are what
  // the last update gave.
  void update(const std::string& project_bytes, const std::string& project_path);

  // Nothing is unsaved any more (saved, discarded, or a new document): the
  // copy and its path file are removed, and no write is pending.
  void clear();

  // Writes the copy when the schedule says so. True when it wrote.
  bool tick();

  // Writes the copy at once when a snapshot has not been written yet. True
  // when the copy on disk now holds the last snapshot.
  bool flush();

  // Whether update was called since the start or the last clear.
  bool holds_changes() const;

  // The folder, and the copy's and the path file's names.
  const std::string& folder() const { return folder_; }
  const std::string& copy_path() const { return copy_path_; }
  const std::string& path_file() const { return path_file_; }

  // The reason of the last failed write (errno), or 0 after a good one.
  int last_error() const;

 private:
  bool write_locked();  // with io_mutex_ held

  const std::string folder_;
  const std::string copy_path_;
  const std::string path_file_;
  const clock_function clock_;

  // state_mutex_ guards the snapshot and the schedule and is held only for
  // moments; io_mutex_ orders writes and removals on the disk.
  mutable std::mutex state_mutex_;
  std::mutex io_mutex_;
  bool holds_ = false;
  std::string bytes_;
  std::string path_;
  unsigned long generation_ = 0;  // grows with every new snapshot or clear
  RECOVERY_SCHEDULE schedule_;
  std::string written_path_;  // what the path file holds ("" for no file)
  bool path_file_known_ = false;
  int last_error_ = 0;
};
