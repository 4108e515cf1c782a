// The attractor the editor works on: the selected row of main_dialog's
// attractor list. The list (editor/attractor_list.h) keeps the row in its
// DIALOG object; everything else asks here, which keeps the row within the
// document as the list itself would before using it.
#pragma once

class CA_GLOBAL;

// The selected row, -1 when there is none (no attractors).
int selected_row();

// The attractor selected in main_dialog's list, or null (no selection, no
// attractors). Valid until the document changes.
CA_GLOBAL* selected_attractor();
