/*
 * Keeps a document's states as a row of entries with a position in it, so that undo and redo only
 * step the position and hand back the state found there. A commit cuts off the entries ahead,
 * appends the new state and then drops the oldest ones while the byte count is over the limit.
 * Apart from the entries it holds the last saved state, which a move step swaps out and back as it
 * is crossed. Restart leaves one entry, and the other methods count on there being at least that
 * one.
 */
#include "document/ca_history.h"

#include <unordered_set>
#include <utility>

namespace {

// What a shared line costs besides its characters: the string object and
// the shared pointer's control block, roughly.
constexpr size_t kLineOverhead = sizeof(std::string) + 32;

}  // namespace

CA_HISTORY::Entry CA_HISTORY::entry_of(CA_LIST_STATE state, CA_HISTORY_VIEW before,
                                       CA_HISTORY_VIEW after) {
  Entry entry;
  entry.state = std::move(state);
  entry.before = before;
  entry.after = after;
  return entry;
}

CA_HISTORY::CA_HISTORY(size_t byte_limit) : byte_limit_(byte_limit) { restart(CA_LIST_STATE()); }

// Lines are matched by pointer, not by text: one shared with previous costs only its slot in the
// vector. With 1000 lines and one replaced, that is 1000 slots and one line's text.
size_t CA_HISTORY::own_bytes_of(const Entry& entry, const Entry* previous) {
  const CA_LIST_STATE& s = entry.state;
  size_t bytes = sizeof(Entry) + s.lines.capacity() * sizeof(s.lines[0]) +
                 (s.name.capacity() + s.description.capacity()) * sizeof(char16_t);
  std::unordered_set<const std::string*> shared;
  if (previous != nullptr) {
    shared.reserve(previous->state.lines.size());
    for (const auto& line : previous->state.lines) shared.insert(line.get());
  }
  for (const auto& line : s.lines) {
    if (shared.count(line.get()) == 0) bytes += line->capacity() + kLineOverhead;
  }
  return bytes;
}

void CA_HISTORY::restart(CA_LIST_STATE state) {
  entries_.clear();
  saved_ = state;
  saved_known_ = true;
  entries_.push_back(entry_of(std::move(state), {}, {}));
  entries_.front().own_bytes = own_bytes_of(entries_.front(), nullptr);
  bytes_ = entries_.front().own_bytes;
  position_ = 0;
  modified_ = false;
  ++revision_;
}

void CA_HISTORY::drop_redo_steps() {
  while (entries_.size() > position_ + 1) {
    bytes_ -= entries_.back().own_bytes;
    entries_.pop_back();
  }
}

void CA_HISTORY::drop_oldest_over_limit() {
  // The current entry always stays, even when it alone is over the limit.
  while (bytes_ > byte_limit_ && position_ > 0) {
    bytes_ -= entries_.front().own_bytes;
    entries_.pop_front();
    --position_;
    // The new oldest entry now holds alone the lines it shared with the
    // dropped one.
    Entry& first = entries_.front();
    // The recount can raise the total, so the loop tests the limit again with the new figure.
    bytes_ -= first.own_bytes;
    first.own_bytes = own_bytes_of(first, nullptr);
    bytes_ += first.own_bytes;
  }
}

void CA_HISTORY::add_entry(Entry entry) {
  drop_redo_steps();
  entries_.push_back(std::move(entry));
  Entry& added = entries_.back();
  // The entry before the new one is there to compare with, since dropping the redo steps spares
  // the current entry.
  added.own_bytes = own_bytes_of(added, &entries_[entries_.size() - 2]);
  bytes_ += added.own_bytes;
  ++position_;
  drop_oldest_over_limit();
  settle_modified();
  ++revision_;
}

bool CA_HISTORY::commit(CA_LIST_STATE state, CA_HISTORY_VIEW before, CA_HISTORY_VIEW after) {
  if (state.same_as(current())) return false;
  add_entry(entry_of(std::move(state), before, after));
  return true;
}

// Unlike commit, records a step even when the state is unchanged. The saved state goes into the
// entry, and none is known until mark_saved or an undo across the step.
void CA_HISTORY::commit_move(CA_LIST_STATE state, CA_HISTORY_VIEW before, CA_HISTORY_VIEW after,
                             std::string file_before) {
  Entry entry = entry_of(std::move(state), before, after);
  entry.moves = true;
  entry.other_file = std::move(file_before);
  entry.other_saved = std::move(saved_);
  entry.other_saved_known = saved_known_;
  saved_ = CA_LIST_STATE();
  saved_known_ = false;
  add_entry(std::move(entry));
}

// Swapping is its own inverse, so the same call serves undo and redo.
void CA_HISTORY::cross_move(Entry& entry, std::string* file) {
  if (!entry.moves) return;
  if (file != nullptr) std::swap(*file, entry.other_file);
  std::swap(saved_, entry.other_saved);
  std::swap(saved_known_, entry.other_saved_known);
}

const CA_LIST_STATE* CA_HISTORY::undo(CA_HISTORY_VIEW* view, std::string* file) {
  if (position_ == 0) return nullptr;
  if (view != nullptr) *view = entries_[position_].before;
  // A step belongs to the entry it leads to: undo from 3 crosses entry 3 and then lands on 2,
  // while redo from 2 advances first and crosses entry 3 again.
  cross_move(entries_[position_], file);
  --position_;
  settle_modified();
  ++revision_;
  return &current();
}

const CA_LIST_STATE* CA_HISTORY::redo(CA_HISTORY_VIEW* view, std::string* file) {
  if (position_ + 1 >= entries_.size()) return nullptr;
  ++position_;
  if (view != nullptr) *view = entries_[position_].after;
  cross_move(entries_[position_], file);
  settle_modified();
  ++revision_;
  return &current();
}

bool CA_HISTORY::move_behind() const {
  // Entry 0 is left out: no undo can cross its step, even if it was a move whose predecessor has
  // been dropped.
  for (size_t i = 1; i <= position_; ++i)
    if (entries_[i].moves) return true;
  return false;
}

bool CA_HISTORY::move_ahead() const {
  for (size_t i = position_ + 1; i < entries_.size(); ++i)
    if (entries_[i].moves) return true;
  return false;
}

void CA_HISTORY::mark_saved() {
  saved_ = current();
  saved_known_ = true;
  modified_ = false;
}
