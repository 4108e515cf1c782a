#include "editor/change_queue.h"

#include <allegro.h>

CHANGE_QUEUE pending_change;
int armed_change = 0;

int CHANGE_QUEUE::take() {
  if (ids_.empty()) return 0;
  const int id = ids_.front();
  ids_.erase(ids_.begin());
  return id;
}

std::string field_text_bytes(const char* text) {
  if (text == nullptr) return std::string();
  return std::string(text, static_cast<size_t>(ustrsize(text) + ucwidth(0)));
}

namespace {

// What the armed field held before the typing: its buffer and text (with
// the terminator), for the id they were taken for. A field armed without a
// key (a test setting armed_change) has no such text and commits whatever
// it holds.
struct TypedField {
  int id = 0;
  const char* buffer = nullptr;
  std::string before;
};
TypedField typed;
unsigned long typing_revision = 0;

void disarm() {
  if (armed_change != 0 || typed.id != 0) ++typing_revision;
  armed_change = 0;
  typed = TypedField();
}

// True when the armed field's text is what it was before the typing.
bool typed_text_unchanged() {
  return typed.id == armed_change && typed.buffer != nullptr &&
         field_text_bytes(typed.buffer) == typed.before;
}

}  // namespace

void note_typed_text(int id, const char* buffer, const std::string& before) {
  if (armed_change != id) {
    armed_change = id;
    typed.id = id;
    typed.buffer = buffer;
    typed.before = before;
  }
  ++typing_revision;
}

bool post_typed_field() {
  const int id = armed_change;
  const bool changed = id != 0 && !typed_text_unchanged();
  disarm();
  if (changed) pending_change.post(id);
  return changed;
}

void drop_typed_field() { disarm(); }

bool field_holds_typed_text() { return armed_change != 0 && !typed_text_unchanged(); }

unsigned long typed_text_revision() { return typing_revision; }
