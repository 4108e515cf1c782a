// The attractor the editor works on: the selected row of main_dialog's
// attractor list. The list (editor/attractor_list.h) keeps the row in its
// DIALOG object; everything else asks here, which keeps the row within the
// document as the list itself would before using it.
#pragma once

class CA_GLOBAL;

// The list's rule for its rows - selected the selected row (d1), first the
// first visible one (d2) - in a list of n rows (-1: none, as count() says):
// kept within the list, and a list that has rows always has a selection.
void keep_list_rows_valid(int n, int& selected, int& first);

// The selected row, -1 when there is none (no attractors).
int selected_row();

// The attractor selected in main_dialog's list, or null (no selection, no
// attractors). Valid until the document changes.
const CA_GLOBAL* selected_attractor();
