// Recovery copies: while the document has unsaved changes, a copy of it in
// the project file format is kept in the user's state folder, so that a
// crash, a signal, a lost display or a power cut costs at most a few seconds
// of work, and the next start can offer it back.
//
//   [folder]     where the copies live, how the folder is made, and which
//                folders are not trusted with them
//   [names]      one set of files per editor, named after it
//   [leftovers]  copies whose editor has ended, taken over by the next one
//   [schedule]   when a change has to be on disk
//   [keeper]     the copy of one running editor: snapshots from the editor's
//                thread, writes and removals from any thread
//
// Every editor writes only its own files, named after its tag TAG (its
// process id, its start time and the machine's name, "PID-START@HOST"):
// "TAG.mivo" (the copy), "TAG.path" (the project's file name, when it has
// one) and "TAG.lock", which the editor holds locked while it runs. The
// kernel lets go of that lock when the process ends, however it ends, so a
// copy is taken for a leftover only when its lock can be had - whatever the
// process ids look like from here (another PID namespace, a container) -
// and never when another machine wrote it (a home folder shared over the
// network). The copy and the path file are written as "NAME.new", made
// anew, and renamed over the old file; nothing in the folder is ever opened
// through a symbolic link or written through an existing name, and only
// names of exactly these forms are ever removed.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "document/ca_list_state.h"

class CA_LIST;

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

// Why a folder is not used for copies, although it is there: anyone who can
// put a link or a file into it could have the editor's writes land
// elsewhere, or feed it a copy to restore.
enum class RECOVERY_REFUSAL {
  NONE,
  LINK,            // the folder itself is a symbolic link
  FOREIGN_OWNER,   // it belongs to another user
  OPEN_TO_OTHERS,  // its group or other users may write in it
};

// The reason in words, for boxes and messages ("it belongs to another
// user"); empty for NONE.
const char* refusal_text(RECOVERY_REFUSAL refusal);

// The state folder, opened once and checked: every name in it is reached
// through this handle, so the folder that was checked is the one used.
class RECOVERY_FOLDER {
 public:
  // Opens folder without following a link at its last part. Null when it
  // cannot be opened (errno; ENOENT when it is not there) or is refused
  // (refusal says why, errno is EPERM).
  static std::shared_ptr<RECOVERY_FOLDER> open(const std::string& folder,
                                               RECOVERY_REFUSAL& refusal);
  ~RECOVERY_FOLDER();
  RECOVERY_FOLDER(const RECOVERY_FOLDER&) = delete;
  RECOVERY_FOLDER& operator=(const RECOVERY_FOLDER&) = delete;

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  RECOVERY_FOLDER(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_;
  std::string path_;
};

// Writes bytes into the folder as name, through "name.new", made exclusively
// and never through a link, flushed to the disk and renamed over name; the
// folder is then flushed too, so that the rename survives a power cut. The
// file is readable by its owner only. False on any failure, with errno; name
// then holds what it held before.
bool write_private_file(const RECOVERY_FOLDER& folder, const std::string& name,
                        const std::string& bytes);

// Test seam: when set, write_private_file calls it with the full name of the
// complete and closed new file, just before the rename; and after the
// folder was flushed, with the folder's name. Null in the program.
extern void (*recovery_before_rename)(const char* temp_path);
extern void (*recovery_folder_synced)(const char* folder);

// ---------------------------------------------------------------------------
// [names]

// This machine's name as tags carry it: the host name with every character
// but ASCII letters, digits and '-' made '_', at most 64 of them ("unknown"
// when the system gives none).
std::string host_label();

// The tag of a process of this machine: its id, "-", its start time in clock
// ticks since boot (0 when the system does not tell), "@" and host_label().
std::string process_tag(pid_t pid);

// ---------------------------------------------------------------------------
// [leftovers]

// A leftover taken over by this process: the lock of the editor that wrote
// it, held here until the last RECOVERY_LEFTOVER that shares it goes, so
// that no other editor offers, restores or removes the same copy meanwhile.
class RECOVERY_CLAIM;

// A copy that no running editor owns.
struct RECOVERY_LEFTOVER {
  std::string copy_path;     // the copy, a project file (for messages)
  std::string project_path;  // the project's file name as the file system
                             // names it; empty for a project never saved
  std::time_t written = 0;   // when the copy was last written
  std::shared_ptr<RECOVERY_CLAIM> claim;
};

// The leftovers in folder, newest first, each taken over (see
// RECOVERY_CLAIM). Copies of running editors and of other machines are left
// alone, as is every name the editor does not make; unfinished new files and
// path and lock files without a copy that ended editors left are removed on
// the way. Nothing when the folder is not there or is refused (refusal, when
// given, says why).
std::vector<RECOVERY_LEFTOVER> find_leftovers(const std::string& folder,
                                              RECOVERY_REFUSAL* refusal = nullptr);

// How reading a leftover went.
enum class RECOVERY_READ {
  OK,
  GONE,    // the copy is no longer there: another editor took it
  FAILED,  // it cannot be opened or is not a project file
};

// Loads the leftover's copy into list, as a project file is loaded (lines it
// cannot read are left out and counted; keep_reading, when given, can stop
// the load, which then fails).
RECOVERY_READ load_leftover(const RECOVERY_LEFTOVER& leftover, CA_LIST& list,
                            bool (*keep_reading)() = nullptr);

// What the offer shows of a copy without loading it: the document's name and
// its attractor lines, counted as a load would read them.
struct RECOVERY_SUMMARY {
  bool readable = false;  // the project file's head could be read
  std::u16string name;
  long attractor_lines = 0;
};

// The summary of a project file read from file (from its start to its end).
RECOVERY_SUMMARY summarise_copy(std::FILE* file);

// The same for a leftover's copy; not readable when it cannot be opened.
RECOVERY_SUMMARY summarise_leftover(const RECOVERY_LEFTOVER& leftover);

// Removes a leftover's copy, path file and lock. True when the copy is gone.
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
// so it never reads the document itself, and update never waits for a disk
// nor turns the document into text: a snapshot of the document's state is
// made into the project file's bytes by the write.
class RECOVERY_KEEPER {
 public:
  using time_point = RECOVERY_SCHEDULE::time_point;
  using clock_function = time_point (*)();

  // Copies go to folder (made, and its lock file taken, when the first copy
  // is written) under tag, or under tag with a number added when another
  // editor already has that tag; clock tells the time for the schedule.
  explicit RECOVERY_KEEPER(std::string folder, std::string tag = process_tag(getpid()),
                           clock_function clock = std::chrono::steady_clock::now);
  // Lets go of the lock; the files stay as they are.
  ~RECOVERY_KEEPER();
  RECOVERY_KEEPER(const RECOVERY_KEEPER&) = delete;
  RECOVERY_KEEPER& operator=(const RECOVERY_KEEPER&) = delete;

  // The document now has unsaved changes: this state (or, for tests and
  // tools, these project bytes), with this project file name (empty for
  // none). Nothing happens when both are what the last update gave.
  void update(CA_LIST_STATE state, const std::string& project_path);
  void update(const std::string& project_bytes, const std::string& project_path);

  // Nothing is unsaved any more (saved, discarded, or a new document): the
  // copy and its path file are removed, and no write is pending.
  void clear();

  // The copy on disk now stays for the next start, as if this editor had
  // ended: its files and its lock are kept as they are until the process
  // ends, and later copies go under a new tag. Nothing when no copy was
  // written.
  void leave_for_next_start();

  // On a normal end with nothing unsaved: clear, and the lock file goes too.
  void finish();

  // Writes the copy when the schedule says so. True when it wrote.
  bool tick();

  // Writes the copy at once when a snapshot has not been written yet. True
  // when the copy on disk now holds the last snapshot.
  bool flush();

  // Whether update was called since the start or the last clear.
  bool holds_changes() const;

  // Makes the keeper write nothing from now on, as for a refused folder;
  // for a folder that was found refused before the first write.
  void refuse(RECOVERY_REFUSAL refusal);

  // The folder, and the copy's and the path file's names (they change when
  // the tag had to be changed, and after leave_for_next_start).
  const std::string& folder() const { return folder_; }
  std::string copy_path() const;
  std::string path_file() const;

  // The reason of the last failed write (errno), or 0 after a good one.
  int last_error() const;
  // Why the folder is not used; NONE while it is or may be.
  RECOVERY_REFUSAL refusal() const;

 private:
  struct Snapshot {
    bool from_state = false;
    CA_LIST_STATE state;
    std::string bytes;
    std::string path;
  };

  bool write_locked();    // with io_mutex_ held
  bool prepare_locked();  // the folder and the lock, with io_mutex_ held
  void release_lock_locked(bool remove);

  const std::string folder_;
  const std::string base_tag_;
  const clock_function clock_;

  // state_mutex_ guards the snapshot, the schedule and what the getters
  // read, and is held only for moments; io_mutex_ orders writes and removals
  // on the disk.
  mutable std::mutex state_mutex_;
  std::mutex io_mutex_;
  bool holds_ = false;
  std::shared_ptr<const Snapshot> snapshot_;
  unsigned long generation_ = 0;  // grows with every new snapshot or clear
  RECOVERY_SCHEDULE schedule_;
  int last_error_ = 0;
  RECOVERY_REFUSAL refusal_ = RECOVERY_REFUSAL::NONE;
  std::string tag_;  // the tag in use (base_tag_ until a lock is taken)

  // With io_mutex_ held.
  std::shared_ptr<RECOVERY_FOLDER> dir_;
  int lock_fd_ = -1;
  int kept_serial_ = 0;              // the next number to try for a tag
  std::vector<int> left_locks_;      // locks of copies left for the next start
  bool copy_written_ = false;        // the copy file exists (as far as known)
  std::string written_path_;         // what the path file holds ("" for no file)
  bool path_file_known_ = false;
};
