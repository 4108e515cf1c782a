// The change ids that controls post and the dispatcher applies, and the
// value typed into a field and not yet committed. Shared by the controls
// that post and arm (editor/controls.h), the dispatcher that applies and
// commits (editor/dispatcher.h), and the edit history, whose undo drops what
// was typed.
#pragma once

#include <string>
#include <vector>

// The change ids posted and not yet applied, oldest first. One step of the
// dialog engine can post several - a field that loses the focus to the
// button clicked, then that button - and each is applied, in the order
// posted.
class CHANGE_QUEUE {
 public:
  // Appends id; 0 posts nothing.
  void post(int id) {
    if (id != 0) ids_.push_back(id);
  }
  // Removes and returns the oldest id; 0 when there is none.
  int take();
  bool empty() const { return ids_.empty(); }
  void clear() { ids_.clear(); }
  // The ids waiting, oldest first.
  const std::vector<int>& ids() const { return ids_; }

 private:
  std::vector<int> ids_;
};
extern CHANGE_QUEUE pending_change;

// The change id of the field typed into since its last commit (0: none).
// A field arms when a key changes its text, and remembers the text it held
// before; committing a text that is back to that posts nothing, so a value
// the field shows rounded is never rewritten by merely passing through it.
extern int armed_change;

// The field typed into (armed_change), committed now as Enter would commit
// it: its change id is posted when its text differs from the text it held
// before the typing. It is disarmed either way. True when it posted.
bool post_typed_field();

// Forgets the typed text of the armed field without posting (undo, or
// Escape, which give the field its stored value back).
void drop_typed_field();

// True while the armed field holds text that differs from what it held
// before the typing: uncommitted work.
bool field_holds_typed_text();

// Changes with every change of an armed field's text and whenever typed
// text is committed or dropped; for whoever keeps a copy of the work.
unsigned long typed_text_revision();

// A text buffer's bytes in the GUI text format, terminator included.
std::string field_text_bytes(const char* text);

// For the edit fields: the text of field id (its buffer) changed with a key;
// before is what it held before that key. The first such change since the
// field's last commit arms it and keeps before, so that a commit of a text
// that is back to it posts nothing.
void note_typed_text(int id, const char* buffer, const std::string& before);
