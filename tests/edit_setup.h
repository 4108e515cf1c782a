// Laying out the editor's document in tests, as a file or an earlier session
// would have left it: the document itself, outside the edit history's one
// way in (editor/edit_history_internal.h), and a step that records what the
// test changed in it.
#pragma once

#include "editor/edit_history.h"
#include "editor/edit_history_internal.h"

// Records what the test changed in test_document() as one step, as a change
// through the door would; false when the document is as the history has it.
inline bool record_edit() {
  return edit_document(EDIT_CHANGE_ID, [](CA_LIST&) { return true; });
}
