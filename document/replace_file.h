// Writing a file so that it is never left half-written: the new contents go
// to a temporary file in the same folder, which replaces the old file only
// once it has been written, flushed and closed without error. A failure at
// any point leaves the old file as it was and removes the temporary one.
//
// A symbolic link is followed, so the link stays and its target gets the new
// contents, also a link whose target does not exist yet; a file that existed
// keeps its permission bits.
//
// Temporary files are named after the target: its name, ".tmp", the process
// id, "-" and a number; the name is cut short (never inside a UTF-8
// character) where the whole would pass the folder's limit on name length.
// A process killed while it writes leaves its temporary file behind; the
// next successful replacement of the same target removes such leftovers -
// only files of exactly that form whose process no longer runs, or that
// belong to this process, which replaces one file at a time per target.
//
// Once renamed, the folder itself is flushed to the disk too, so that a power
// cut cannot leave the folder without either file.
//
// Renaming a new file over the old one would lose something in three cases:
// the old file has further hard links (they would keep the old contents),
// it belongs to another user (it would become ours), or its folder does not
// let us create the temporary file at all. There the file is written in
// place instead, carefully: the new contents gather in an unnamed temporary
// file (in TMPDIR, else /tmp) and the old contents are copied aside the same
// way where that is possible; only then are the file's own bytes
// overwritten, the file cut to its new length and flushed to the disk. When
// that fails half-way the copy is written back.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

// Test seam: when set, commit() calls it with the temporary file's name once
// that file is complete and closed, just before it replaces the target, so
// that a test can stop or kill the process exactly there. Null in the
// program.
extern void (*replace_file_before_rename)(const char* temp_path);

// Test seam: when set, commit() calls it with the folder's name once the
// folder was flushed to the disk after the rename. Null in the program.
extern void (*replace_file_folder_synced)(const char* folder);

// True when the last name of path (an 8-bit file name) is no longer than its
// folder takes, nor the whole path than the system takes; false with errno
// ENAMETOOLONG otherwise. REPLACEMENT_FILE::open refuses such a target, and
// work whose result goes there can be refused before it starts.
bool name_fits_folder(const char* path);

class REPLACEMENT_FILE {
 public:
  REPLACEMENT_FILE() = default;
  // An uncommitted temporary file is closed and removed.
  ~REPLACEMENT_FILE();
  REPLACEMENT_FILE(const REPLACEMENT_FILE&) = delete;
  REPLACEMENT_FILE& operator=(const REPLACEMENT_FILE&) = delete;

  // Creates the temporary file for path (an 8-bit file name). False when
  // path is empty, names something other than a plain file (a folder, a
  // device), names a file that may not be written, or no file can be
  // created beside it (nor, for an existing file, the unnamed one of a
  // write in place); errno then tells why where the system said.
  bool open(const char* path);

  // The temporary file, open for binary writing (and seekable); null before
  // open.
  std::FILE* stream() const { return file_; }
  // The temporary file's name; empty before open and when the file is
  // written in place.
  const std::string& temp_path() const { return temp_path_; }
  // True when commit() will write over the file's own bytes (see above).
  bool in_place() const { return in_place_fd_ >= 0; }

  // Flushes the stream to the disk, gives the file the old file's
  // permission bits, closes it and moves it over the target (or, in place,
  // copies it over the target's bytes), then removes temporary files that
  // killed saves of the target left. False on any failure, including a
  // write error seen earlier on the stream; the target then holds its old
  // contents and the temporary file is gone - except when the disk fails
  // (EIO) as the folder is flushed after the rename: the new contents are
  // in place then, but may not survive a power cut, so the save does not
  // count. errno tells the first failure.
  bool commit();

  // Closes and removes the temporary file without touching the target.
  void discard();

 private:
  bool open_in_place();
  bool commit_in_place();

  std::string target_;
  std::string temp_path_;
  std::FILE* file_ = nullptr;
  bool replaces_ = false;  // the target existed
  mode_t mode_ = 0;        // its permission bits
  long name_max_ = 255;    // the longest name its folder takes
  int in_place_fd_ = -1;   // the target, open for writing in place
};
