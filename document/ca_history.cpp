/*
 * Keeps document states in a deque with position_ marking the current one: commit cuts off what
 * follows it and appends, while undo and redo only move it. bytes_ stays the sum of the entries'
 * own_bytes, which decides when old entries go.
 */
#include "document/ca_history.h"

#include <unordered_set>
#include <utility>

namespace {

// What a shared line costs besides its characters: the string object and
// the shared pointer's control block, roughly.
constexpr size_t kLineOverhead = sizeof(std::string) + 32;

}  // namespace

CA_HISTORY::CA_HISTORY(size_t byte_limit) : byte_limit_(byte_limit) { restart(CA_LIST_STATE()); }

// Lines are matched by pointer, not text: an equal line held in a separate string counts as new.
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
  // Copied first, because the next line moves state away.
  saved_ = state;
  entries_.push_back(Entry{std::move(state), {}, {}, 0});
  entries_.front().own_bytes = own_bytes_of(entries_.front(), nullptr);
  bytes_ = entries_.front().own_bytes;
  position_ = 0;
  modified_ = false;
  ++revision_;
}

void CA_HISTORY::drop_redo_steps() {
  // With four entries and position_ 1, entries 3 and 2 go and two remain.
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
    // The old figure comes out before the recount, so dropping an entry may free less than its
    // own_bytes.
    bytes_ -= first.own_bytes;
    first.own_bytes = own_bytes_of(first, nullptr);
    bytes_ += first.own_bytes;
  }
}

bool CA_HISTORY::commit(CA_LIST_STATE state, CA_HISTORY_VIEW before, CA_HISTORY_VIEW after) {
  // Checked before anything is dropped, so an unchanged document keeps its redo steps.
  if (state.same_as(current())) return false;
  drop_redo_steps();
  entries_.push_back(Entry{std::move(state), before, after, 0});
  Entry& added = entries_.back();
  added.own_bytes = own_bytes_of(added, &entries_[entries_.size() - 2]);
  bytes_ += added.own_bytes;
  // Must precede the trimming, which stops at position_ and so spares the new entry.
  ++position_;
  drop_oldest_over_limit();
  settle_modified();
  ++revision_;
  return true;
}

const CA_LIST_STATE* CA_HISTORY::undo(CA_HISTORY_VIEW* view) {
  if (position_ == 0) return nullptr;
  // Read before moving: undoing from position 2 takes entry 2's before view but returns entry 1's
  // state.
  if (view != nullptr) *view = entries_[position_].before;
  --position_;
  settle_modified();
  ++revision_;
  return &current();
}

const CA_LIST_STATE* CA_HISTORY::redo(CA_HISTORY_VIEW* view) {
  if (position_ + 1 >= entries_.size()) return nullptr;
  ++position_;
  if (view != nullptr) *view = entries_[position_].after;
  settle_modified();
  ++revision_;
  return &current();
}

void CA_HISTORY::mark_saved() {
  // A copy, so the comparison still works after the saved entry is dropped.
  saved_ = current();
  modified_ = false;
}
