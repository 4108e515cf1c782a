/*
 * Asks the list control for its row by message, then looks that row up in the document the
 * control's dp points to.
 */
#include "editor/selection.h"

#include "document/ca_list.h"
#include "editor/controls.h"
#include "editor/dialogs.h"
#include "model/ca_colour.h"

void keep_list_rows_valid(int n, int& selected, int& first) {
  if (n == -1) {
    selected = -1;
    first = -1;
  } else if (n < selected) {
    // With n = 5, a selected of 7 puts both rows at 4; a selected of 5 is clamped below instead,
    // and a first of 2 stays.
    selected = n - 1;
    first = n - 1;
  } else {
    selected = clamp_int(0, selected, n - 1);
    first = clamp_int(0, first, n - 1);
  }
}

int selected_row() {
  DIALOG& list = main_dialog[MAIN_LIST];
  return list.proc(MSG_GET_SELECTION, &list, 0);
}

const CA_GLOBAL* selected_attractor() {
  const int row = selected_row();
  const CA_LIST* const document_list = static_cast<const CA_LIST*>(main_dialog[MAIN_LIST].dp);
  return document_list != nullptr ? document_list->get(row) : nullptr;
}
