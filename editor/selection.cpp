#include "editor/selection.h"

#include "document/ca_list.h"
#include "editor/controls.h"
#include "editor/dialogs.h"

int selected_row() {
  DIALOG& list = main_dialog[MAIN_LIST];
  return list.proc(MSG_GET_SELECTION, &list, 0);
}

CA_GLOBAL* selected_attractor() {
  const int row = selected_row();
  const CA_LIST* const document_list = static_cast<const CA_LIST*>(main_dialog[MAIN_LIST].dp);
  return document_list != nullptr ? document_list->get(row) : nullptr;
}
