// PLACEHOLDER: replaced by the real panel.
#include "editor/panel.h"

#include "resources/dialogs.h"

double edit_coefficients[EDIT_COEFFICIENT_COUNT];

void refresh_panel() {}
void store_field(int) {}
void fill_field(int) {}
char* type_list_text(int index, int* count) {
  if (index < 0) { *count = 10; return nullptr; }
  return lang_entry(60 + index);
}
char* mode_list_text(int index, int* count) {
  if (index < 0) { *count = 2; return nullptr; }
  return lang_entry(70 + index);
}
char* distance_list_text(int index, int* count) {
  if (index < 0) { *count = 2; return nullptr; }
  return lang_entry(72 + index);
}
char* coefficient_line(int index, int* count) {
  if (index < 0) { *count = 0; return nullptr; }
  return lang_entry(-1);
}
void coefficient_selected(int) {}
void coefficient_stored() {}
int colour_sample_update(void*, int) { return D_O_K; }
void normalise_canvas_width_text() {}
void normalise_canvas_height_text() {}
void normalise_image_width_text() {}
void normalise_image_height_text() {}
bool colour_caption_is_white(int, int, int) { return false; }
