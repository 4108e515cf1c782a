// CA_HISTORY: the undo and redo steps of one document, and which of its
// states was last saved.
//
// Each entry is an exact copy of the document (CA_LIST_STATE); the first is
// where undo stops (a new or opened document), each later one the result of
// one committed change. Undo and redo move along the entries; a change
// committed after an undo drops the steps that redo would have brought
// back. Entries share equal attractor lines, and the oldest entries are
// dropped once the history needs more bytes than its limit allows.
//
// Whether the document is unsaved is decided by content, not by position:
// undoing back to exactly what was saved makes it saved again, and a change
// that is undone by hand counts as well.
//
// A step can also move the document to another file (a document brought
// back from a recovery copy under its project's name): such a step carries
// the file's name and what counted as saved on its other side, so that undo
// gives both back with the document and redo brings them forward again.
// The history keeps file names only as opaque strings.
//
// The history knows nothing of the GUI; a view (the attractor list's
// selection and first visible row) is only stored with each step so that
// undo and redo can show the list as it was.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

#include "document/ca_list_state.h"

// The attractor list's selection and first visible row (-1: none).
struct CA_HISTORY_VIEW {
  int selected = -1;
  int first_row = -1;
};

class CA_HISTORY {
 public:
  // Enough for tens of thousands of steps of an ordinary document.
  static constexpr size_t kDefaultByteLimit = size_t{64} << 20;

  // Starts with an empty document's state, which counts as saved.
  explicit CA_HISTORY(size_t byte_limit = kDefaultByteLimit);

  // Forgets every step: state becomes the only entry and the saved state.
  void restart(CA_LIST_STATE state);

  // Adds the step from the current state to state, unless the two are the
  // same document; before and after are the list's view on either side of
  // the change. Drops the redo steps and, past the byte limit, the oldest
  // steps. True when a step was added.
  bool commit(CA_LIST_STATE state, CA_HISTORY_VIEW before, CA_HISTORY_VIEW after);

  // Adds the step to state that also moves the document to another file,
  // even when state is the same document; file_before is the name of the
  // file the document had before it. Nothing counts as saved after the
  // step until mark_saved: what the file holds is not known. Drops the redo
  // steps and, past the limit, the oldest steps, as commit does.
  void commit_move(CA_LIST_STATE state, CA_HISTORY_VIEW before, CA_HISTORY_VIEW after,
                   std::string file_before);

  // One step back (or forward): the state to show and, in view, the list's
  // view from just before (after) that step. Null, with nothing changed,
  // when there is no such step. The state stays valid until the next call
  // that changes the history. When the step moved the document to another
  // file, *file - the name of the file the document has now - becomes the
  // name it has on the other side of the step (file may be null for a
  // caller that keeps no names), and what counts as saved is what counted
  // there.
  const CA_LIST_STATE* undo(CA_HISTORY_VIEW* view, std::string* file = nullptr);
  const CA_LIST_STATE* redo(CA_HISTORY_VIEW* view, std::string* file = nullptr);

  // Whether a redo step moves the document to another file: the document
  // it brought is now reached only by redo.
  bool move_ahead() const;
  // Whether an undo step moves the document to another file: the document
  // now descends from what such a step brought.
  bool move_behind() const;

  // The state the document is in now.
  const CA_LIST_STATE& current() const { return entries_[position_].state; }
  size_t undo_steps() const { return position_; }
  size_t redo_steps() const { return entries_.size() - 1 - position_; }

  // The current state is what the project file now holds.
  void mark_saved();
  // The current state differs from the one last saved (or made by
  // restart), or nothing was saved since a move to another file.
  bool modified() const { return modified_; }

  // Changes with every restart, added step, undo and redo: whoever keeps a
  // copy of the document can tell that theirs is out of date.
  unsigned long revision() const { return revision_; }

  // Bytes held by the entries (an estimate that counts shared lines once),
  // and the limit they are kept under.
  size_t bytes() const { return bytes_; }
  size_t byte_limit() const { return byte_limit_; }

 private:
  struct Entry {
    CA_LIST_STATE state;
    CA_HISTORY_VIEW before;  // the view before the change that made this entry
    CA_HISTORY_VIEW after;   // and after it
    size_t own_bytes = 0;    // what this entry holds that the one before does not
    // For a step that moves the document to another file: the file's name
    // and what counted as saved on the side of the step the history is not
    // on now (before it while the step is done, after it once undone).
    bool moves = false;
    std::string other_file;
    bool other_saved_known = true;
    CA_LIST_STATE other_saved;
  };

  static Entry entry_of(CA_LIST_STATE state, CA_HISTORY_VIEW before, CA_HISTORY_VIEW after);
  static size_t own_bytes_of(const Entry& entry, const Entry* previous);
  void drop_redo_steps();
  void drop_oldest_over_limit();
  void settle_modified() { modified_ = !saved_known_ || !current().same_as(saved_); }
  void cross_move(Entry& entry, std::string* file);
  void add_entry(Entry entry);

  size_t byte_limit_;
  std::deque<Entry> entries_;
  size_t position_ = 0;
  size_t bytes_ = 0;
  CA_LIST_STATE saved_;
  bool saved_known_ = true;  // false after a move, until the next save
  bool modified_ = false;
  unsigned long revision_ = 0;
};
