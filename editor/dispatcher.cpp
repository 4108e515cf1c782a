// The change dispatcher: one handler per change id, applied through the
// edit history's door, then the re-render; the commit of typed values.
#include "editor/dispatcher.h"

#include <allegro.h>

#include <string>

#include "document/ca_list.h"
#include "document/picture_size.h"
#include "editor/change_queue.h"
#include "editor/controls.h"
#include "editor/dialogs.h"
#include "editor/edit_history.h"
#include "editor/error_box.h"
#include "editor/field_rows.h"
#include "editor/gui_state.h"
#include "editor/panel.h"
#include "editor/preview.h"
#include "editor/selection.h"
#include "editor/type_switch.h"
#include "model/ca_global.h"
#include "model/ca_polynomial.h"
#include "model/ca_text.h"

const char* const default_attractor_line = "POINT,ATTRACT, 255,255,255, 1.0,1.0, 0.5,0.5, 0.1";

namespace {

// The list's rows are 25 pixels high; dividing its height by 26 leaves the
// new last row one row above the bottom edge.
enum { LIST_SCROLL_DIVISOR = 26 };

// A document text field's buffer as a wide string.
std::u16string field_wide_text(int row) {
  char16_t wide[DOCUMENT_TEXT_SIZE / 2 + 1] = {};
  do_uconvert(field_text(main_dialog, row), U_CURRENT, reinterpret_cast<char*>(wide), U_UNICODE,
              static_cast<int>(sizeof wide));
  return std::u16string(wide);
}

// Selects the last attractor and scrolls the list so that it shows near the
// bottom; the list raises a negative first row to 0 itself.
void select_last_row(const CA_LIST& d) {
  DIALOG& list = main_dialog[MAIN_LIST];
  const int last = d.count() - 1;
  list.d1 = last;
  list.d2 = last - list.h / LIST_SCROLL_DIVISOR;
}

void add_attractor(CA_LIST& d) {
  d.add_line(default_attractor_line);
  select_last_row(d);
}

void duplicate_attractor(CA_LIST& d) {
  if (selected_attractor() == nullptr) return;
  // A copy, not a rounded likeness.
  const CA_EXACT_NUMBERS exact;
  d.add_line(d.get_line(selected_row()));
  select_last_row(d);
}

// The canvas-size fields' texts arrive limited to a picture's sides by their own
// callbacks when they lose the focus; the same limit is applied here so that
// no other way of filling them can give the document a size outside it.
int canvas_size_from(int field) {
  return limit_picture_side(ustrtol(field_text(canvas_size_dialog, field), nullptr, 10));
}

void resize_document(CA_LIST& d) {
  d.set_width(canvas_size_from(CANVAS_SIZE_WIDTH));
  d.set_height(canvas_size_from(CANVAS_SIZE_HEIGHT));
  create_canvas_bitmap();
}

void set_colour(CA_LIST& d) {
  CA_GLOBAL* const a = d.get(selected_row());
  if (a == nullptr) return;
  a->set_rgb(colour_dialog[COLOUR_RED].d2, colour_dialog[COLOUR_GREEN].d2,
             colour_dialog[COLOUR_BLUE].d2);
}

void set_mode(CA_LIST& d) {
  CA_GLOBAL* const a = d.get(selected_row());
  if (a != nullptr) a->set_mode(mode_dialog[CHOOSER_LIST].d1);
}

void set_distance_mode(CA_LIST& d) {
  CA_GLOBAL* const a = d.get(selected_row());
  if (a == nullptr || a->get_type() != CA_TYPE_POLYNOMIAL) return;
  CA_POLYNOMIAL* const p = dynamic_cast<CA_POLYNOMIAL*>(a);
  if (p != nullptr) p->set_distance_mode(distance_dialog[CHOOSER_LIST].d1);
}

// The handler of one change id, on the document the door hands in.
void apply_change(CA_LIST& d, int change_id) {
  switch (change_id) {
    case MAIN_NAME: d.set_name(field_wide_text(MAIN_NAME)); break;
    case MAIN_DESCRIPTION: d.set_description(field_wide_text(MAIN_DESCRIPTION)); break;
    case MAIN_TYPE: dt_set_type(d); break;
    case MAIN_MODE: set_mode(d); break;
    case MAIN_COLOUR: set_colour(d); break;
    case MAIN_DISTANCE: set_distance_mode(d); break;
    case MAIN_ADD: add_attractor(d); break;
    case MAIN_DUPLICATE: duplicate_attractor(d); break;
    case MAIN_DELETE: d.remove(selected_row()); break;
    case MAIN_CANVAS_SIZE: resize_document(d); break;
    default:
      // The value rows (editor/field_rows.h): the field's setter stores them.
      if (is_stored_row(change_id)) {
        store_field(d, change_id);
        break;
      }
      critical_box_ascii("ERROR!", "unknown CHANGE ID received", "in dt_apply_changes",
                         "(click or press esc)", KEY_ESC);
      break;
  }
  if (auto_render && change_id != MAIN_NAME && change_id != MAIN_DESCRIPTION) {
    render_preview();
    broadcast_dialog_message(MSG_DRAW, 0);
  }
}

}  // namespace

bool dt_apply_field_to(CA_LIST& list, int change_id) {
  switch (change_id) {
    case MAIN_NAME: list.set_name(field_wide_text(MAIN_NAME)); return true;
    case MAIN_DESCRIPTION: list.set_description(field_wide_text(MAIN_DESCRIPTION)); return true;
    // The coefficients come from their chooser's OK, not from a field.
    case MAIN_COEFFICIENTS: return false;
    // The value rows; store_field_into takes no other id.
    default: return store_field_into(list.get(selected_row()), change_id);
  }
}

void dt_apply_changes(int change_id) {
  edit_document(EDIT_CHANGE_ID, [change_id](CA_LIST& d) {
    apply_change(d, change_id);
    return true;
  });
}

void apply_posted_changes() {
  while (!pending_change.empty()) dt_apply_changes(pending_change.take());
}

void commit_typed_value() {
  post_typed_field();
  apply_posted_changes();
}

bool work_unsaved() { return document_unsaved() || field_holds_typed_text(); }

unsigned long work_revision() { return edit_history().revision() + typed_text_revision(); }

CA_LIST_STATE work_state() {
  const CA_LIST_STATE& current = edit_history().current();
  if (!field_holds_typed_text()) return current;
  // A copy takes the value, so that neither the document, its history nor
  // the text under the user's cursor changes.
  CA_LIST copy;
  if (copy.restore_state(document.capture_state(&current)) != 0) return current;
  dt_apply_field_to(copy, armed_change);
  return copy.capture_state(&current);
}
