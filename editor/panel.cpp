// The field panel of the main dialog.
//
// Sections: [rows and types] [text helpers] [fillers] [refresh and setters]
//           [choosers] [poly_dialog] [size fields]
#include "editor/panel.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <locale>
#include <sstream>
#include <string>

#include "document/ca_list.h"
#include "document/picture_size.h"
#include "editor/controls.h"
#include "editor/dialogs.h"
#include "editor/edit_history.h"
#include "editor/field_rows.h"
#include "editor/gui_state.h"
#include "editor/selection.h"
#include "model/ca_global.h"
#include "model/ca_polynomial.h"
#include "resources/lang.h"

double edit_coefficients[EDIT_COEFFICIENT_COUNT];

// ---------------------------------------------------------------------------
// [rows and types]
//
// Which type shows which row, and how each value is read and stored, is the
// table of editor/field_rows.h.

namespace {

const CA_POLYNOMIAL* as_polynomial(const CA_GLOBAL* a) {
  return a != nullptr && a->get_type() == CA_TYPE_POLYNOMIAL ? static_cast<const CA_POLYNOMIAL*>(a)
                                                            : nullptr;
}

CA_POLYNOMIAL* as_polynomial(CA_GLOBAL* a) {
  return a != nullptr && a->get_type() == CA_TYPE_POLYNOMIAL ? static_cast<CA_POLYNOMIAL*>(a)
                                                            : nullptr;
}

// The stored value of a real row; false when a's type does not show it.
bool row_value(const CA_GLOBAL* a, int row, double& v) {
  const FIELD_ROW* const r = real_row(row);
  if (r == nullptr || !shows_row(a, row)) return false;
  v = r->get(*a);
  return true;
}

// ---------------------------------------------------------------------------
// [text helpers]

// The placeholder "." in the GUI text format (read as 8-bit text it is "."
// too), for the captions of the buttons when nothing is selected and for
// list rows that do not exist.
char placeholder_text[4] = {'.', 0, 0, 0};

// A line for a coefficient above the editor's table (power 32 and up):
// d_list_proc draws each row's text as soon as the callback returns it, so
// one buffer serves every such row.
char high_power_line[COEFFICIENT_LINE_SIZE];

// Writes integers into a text buffer of size bytes with an ASCII format.
template <typename... T>
void write_number(char* buffer, int size, const char* ascii_format, T... values) {
  char format[32];
  std::memset(buffer, 0, static_cast<size_t>(size));
  uszprintf(buffer, size, uconvert_ascii(ascii_format, format), values...);
}

// Writes ASCII text into a text buffer of size bytes, cut where it is full.
void write_ascii(char* buffer, int size, const std::string& ascii) {
  std::memset(buffer, 0, static_cast<size_t>(size));
  do_uconvert(ascii.c_str(), U_ASCII, buffer, U_CURRENT, size);
}

// A real as "%.8f" would write it, always with the point.
std::string eight_decimals(double v) {
  std::ostringstream os;
  os.imbue(std::locale::classic());
  os << std::fixed << std::setprecision(8) << v;
  return os.str();
}

// The shortest text that reads back as exactly v.
std::string shortest_exact(double v) {
  char text[64];
  const std::to_chars_result r = std::to_chars(text, text + sizeof text, v);
  return std::string(text, r.ec == std::errc() ? r.ptr : text);
}

// True when text shows whole in a field width pixels wide, with the cursor
// cell after it.
bool shows_whole(const std::string& ascii, int width) {
  char gui[256];
  const char* const text = uconvert_ascii(ascii.c_str(), gui);
  char space[8];
  return text_length(font, text) + text_length(font, uconvert_ascii(" ", space)) <= width;
}

char* main_text(int row) { return field_text(main_dialog, row); }

// Clears D_HIDDEN on a row's label and control.
void show_row(int row) {
  main_dialog[row - 1].flags &= ~D_HIDDEN;
  main_dialog[row].flags &= ~D_HIDDEN;
}

// The degree of a polynomial for the tables of poly_dialog; its powers go
// up to it.
long long degree_of(const CA_POLYNOMIAL* p) { return static_cast<long long>(p->get_degree()); }

// Coefficient k of the polynomial as the editor sees it: the edited copy
// for powers 0 to 31, the model's own value above (those are not in the
// copy), 0.0 for no power of it.
double edited_coefficient(const CA_POLYNOMIAL* p, long long k) {
  if (k < 0 || k > degree_of(p)) return 0.0;
  if (k < EDIT_COEFFICIENT_COUNT) return edit_coefficients[k];
  if (k > UINT32_MAX) return 0.0;
  return p->get_coefficient(static_cast<uint32_t>(k));
}

// ---------------------------------------------------------------------------
// [fillers]
//
// Each filler writes its row from the selected attractor a. With show set
// it also shows the row (refresh_panel hides them all first); without it the
// row's visibility stays as it is (a setter rewriting its field).

void fill_document_texts() {
  do_uconvert(reinterpret_cast<const char*>(document.get_name().c_str()), U_UNICODE,
              main_text(MAIN_NAME), U_CURRENT, DOCUMENT_TEXT_SIZE);
  do_uconvert(reinterpret_cast<const char*>(document.get_description().c_str()), U_UNICODE,
              main_text(MAIN_DESCRIPTION), U_CURRENT, DOCUMENT_TEXT_SIZE);
}

void fill_type(const CA_GLOBAL* a, bool show) {
  if (a == nullptr) {
    main_dialog[MAIN_TYPE].dp = placeholder_text;
    return;
  }
  if (show) show_row(MAIN_TYPE);
  main_dialog[MAIN_TYPE].dp = lang_entry(LANG_TYPE_NAMES + a->get_type());
  type_dialog[CHOOSER_LIST].d1 = a->get_type();
}

void fill_mode(const CA_GLOBAL* a, bool show) {
  if (a == nullptr) {
    main_dialog[MAIN_MODE].dp = placeholder_text;
    return;
  }
  if (show) show_row(MAIN_MODE);
  main_dialog[MAIN_MODE].dp = lang_entry(LANG_MODE_NAMES + a->get_mode());
  mode_dialog[CHOOSER_LIST].d1 = a->get_mode();
}

void fill_colour(const CA_GLOBAL* a, bool show) {
  DIALOG& button = main_dialog[MAIN_COLOUR];
  if (a == nullptr) {
    button.dp = placeholder_text;
    button.bg = makecol(0, 0, 0);
    return;
  }
  if (show) show_row(MAIN_COLOUR);
  const int r = a->get_r(), g = a->get_g(), b = a->get_b();
  button.dp = lang_entry(LANG_EDIT);
  button.bg = makecol(r, g, b);
  button.fg = colour_caption_is_white(r, g, b) ? makecol(255, 255, 255) : makecol(0, 0, 0);
  colour_dialog[COLOUR_RED].d2 = r;
  colour_dialog[COLOUR_GREEN].d2 = g;
  colour_dialog[COLOUR_BLUE].d2 = b;
  colour_dialog[COLOUR_SAMPLE].bg = makecol(r, g, b);
}

void fill_real_row(const CA_GLOBAL* a, int row, bool show) {
  double v = 0.0;
  if (!row_value(a, row, v)) return;
  if (show) show_row(row);
  write_real_field(&main_dialog[row], v);
  if (row == MAIN_EXTENT)
    main_dialog[MAIN_EXTENT_LABEL].dp = lang_entry(
        a->get_type() == CA_TYPE_CIRCLE || a->get_type() == CA_TYPE_CIRCLEF ? LANG_RING_SIZE
                                                                            : LANG_WIDTH);
}

void fill_degree(const CA_GLOBAL* a, bool show) {
  const CA_POLYNOMIAL* p = as_polynomial(a);
  if (p == nullptr) return;
  if (show) show_row(MAIN_DEGREE);
  // The real degree, also above 31: what the model holds is what the user
  // sees, so a polynomial from a file is never cut short behind his back.
  if (p->get_degree() > 0)
    write_number(main_text(MAIN_DEGREE), NUMBER_TEXT_SIZE, "%u",
                 static_cast<unsigned>(p->get_degree()));
  else
    std::memset(main_text(MAIN_DEGREE), 0, NUMBER_TEXT_SIZE);
}

void fill_coefficients(const CA_GLOBAL* a, bool show) {
  const CA_POLYNOMIAL* p = as_polynomial(a);
  if (p == nullptr) return;
  if (show) show_row(MAIN_COEFFICIENTS);
  for (int i = 0; i < EDIT_COEFFICIENT_COUNT; ++i)
    edit_coefficients[i] = p->get_coefficient(static_cast<uint32_t>(i));
}

void fill_distance_mode(const CA_GLOBAL* a, bool show) {
  const CA_POLYNOMIAL* p = as_polynomial(a);
  if (p == nullptr) return;
  if (show) show_row(MAIN_DISTANCE);
  main_dialog[MAIN_DISTANCE].dp = lang_entry(LANG_DISTANCE_NAMES + p->get_distance_mode());
  distance_dialog[CHOOSER_LIST].d1 = p->get_distance_mode();
}

void fill_canvas_size() {
  write_number(field_text(canvas_size_dialog, CANVAS_SIZE_WIDTH), NUMBER_TEXT_SIZE, "%i",
               document.get_width());
  write_number(field_text(canvas_size_dialog, CANVAS_SIZE_HEIGHT), NUMBER_TEXT_SIZE, "%i",
               document.get_height());
}

void fill_row(const CA_GLOBAL* a, int row, bool show) {
  switch (row) {
    case MAIN_TYPE: fill_type(a, show); break;
    case MAIN_MODE: fill_mode(a, show); break;
    case MAIN_COLOUR: fill_colour(a, show); break;
    case MAIN_DEGREE: fill_degree(a, show); break;
    case MAIN_COEFFICIENTS: fill_coefficients(a, show); break;
    case MAIN_DISTANCE: fill_distance_mode(a, show); break;
    default:
      if (real_row(row) != nullptr) fill_real_row(a, row, show);
      break;
  }
}

// ---------------------------------------------------------------------------
// [refresh and setters]

// The degree setter. A degree typed above 31 becomes 31; the coefficients
// kept in the editor go back in, so lowering and raising the degree again
// restores them. A text that names the polynomial's present degree changes
// no degree at all: a polynomial of a degree above 31 from a file keeps its
// higher powers until the user really asks for another degree.
bool store_degree(CA_GLOBAL* a) {
  CA_POLYNOMIAL* p = as_polynomial(a);
  if (p == nullptr) return false;
  const long typed = ustrtol(main_text(MAIN_DEGREE), nullptr, 10);
  const unsigned long wanted = static_cast<unsigned long>(typed);
  if (wanted != p->get_degree()) {
    const unsigned long limit = EDIT_COEFFICIENT_COUNT - 1;
    p->set_degree(static_cast<uint32_t>(wanted > limit ? limit : wanted));
  }
  for (int i = 0; i < EDIT_COEFFICIENT_COUNT; ++i)
    p->set_coefficient(static_cast<uint32_t>(i), edit_coefficients[i]);
  return true;
}

// The coefficient store of poly_dialog's OK. Powers above 31 are not in the
// editor's copy and stay as the model has them.
bool store_coefficients(CA_GLOBAL* a) {
  CA_POLYNOMIAL* p = as_polynomial(a);
  if (p == nullptr) return false;
  for (int i = 0; i < EDIT_COEFFICIENT_COUNT; ++i)
    p->set_coefficient(static_cast<uint32_t>(i), edit_coefficients[i]);
  return true;
}

// A real row's setter. A text that reads as infinite or not a number (a
// canvas tool on a document of width or height 0 can write one) is not
// stored; the field then shows the value kept.
bool store_real(CA_GLOBAL* a, int row) {
  const FIELD_ROW* const r = real_row(row);
  if (r == nullptr || !shows_row(a, row)) return false;
  const double v = ustrtod(main_text(row), nullptr);
  if (std::isfinite(v)) r->set(*a, v);
  return true;
}

}  // namespace

bool colour_caption_is_white(int r, int g, int b) {
  double lightness;
  if (r == g && g == b)
    lightness = 2.9 * r / 255.0;
  else
    lightness = r / 255.0 + 1.5 * g / 255.0 + b / 255.0;
  // Compared in single precision on purpose: sums a hair below 1.5 count
  // as 1.5.
  const float stored = static_cast<float>(lightness);
  return stored < 1.5f;
}

void refresh_panel() {
  for (int i = MAIN_TYPE_LABEL; i <= MAIN_X_UNIT; ++i) main_dialog[i].flags |= D_HIDDEN;
  const CA_GLOBAL* const a = selected_attractor();
  fill_document_texts();
  const int rows[] = {MAIN_TYPE,   MAIN_MODE,   MAIN_COLOUR, MAIN_STRENGTH,     MAIN_EXPONENT,
                      MAIN_POS_X,  MAIN_POS_Y,  MAIN_EXTENT, MAIN_SIZE_Y,       MAIN_SIZE,
                      MAIN_ANGLE,  MAIN_DEGREE, MAIN_COEFFICIENTS, MAIN_DISTANCE, MAIN_X_UNIT};
  for (int row : rows) fill_row(a, row, true);
  fill_canvas_size();
}

void fill_field(int row) {
  const CA_GLOBAL* const a = selected_attractor();
  if (a != nullptr) fill_row(a, row, false);
}

bool store_field_into(CA_GLOBAL* a, int row) {
  if (a == nullptr) return false;
  if (row == MAIN_DEGREE) return store_degree(a);
  if (row == MAIN_COEFFICIENTS) return store_coefficients(a);
  if (real_row(row) != nullptr) return store_real(a, row);
  return false;
}

void store_field(CA_LIST& list, int row) {
  CA_GLOBAL* const a = list.get(selected_row());
  if (!store_field_into(a, row)) return;
  fill_row(a, row, false);
  object_message(&main_dialog[row], MSG_DRAW, 0);
  object_message(&main_dialog[MAIN_LIST], MSG_DRAW, 0);
}

// ---------------------------------------------------------------------------
// [choosers]

char* type_list_text(int index, int* count) {
  if (index < 0) {
    *count = CA_TYPE_COUNT;
    return nullptr;
  }
  return lang_entry(LANG_TYPE_NAMES + index);
}

char* mode_list_text(int index, int* count) {
  if (index < 0) {
    *count = 2;
    return nullptr;
  }
  return lang_entry(LANG_MODE_NAMES + index);
}

char* distance_list_text(int index, int* count) {
  if (index < 0) {
    *count = 2;
    return nullptr;
  }
  return lang_entry(LANG_DISTANCE_NAMES + index);
}

int colour_sample_update(void*, int) {
  colour_dialog[COLOUR_SAMPLE].bg = makecol(colour_dialog[COLOUR_RED].d2,
                                            colour_dialog[COLOUR_GREEN].d2,
                                            colour_dialog[COLOUR_BLUE].d2);
  return D_REDRAW;
}

// ---------------------------------------------------------------------------
// [poly_dialog]
//
// Row 0 of the list is the highest power. Powers 0 to 31 are edited in
// edit_coefficients and listed from coefficient_lines; a polynomial from a
// file may go higher, and those powers are listed from the model itself and
// cannot be edited here (the field falls back to the value kept).

namespace {

char* coefficient_field() { return field_text(poly_dialog, POLY_FIELD); }

// The line "%.8f*(x^%i)+" of one coefficient, the number as the coefficient
// field shows it.
void write_coefficient_line(char* line, double value, long long power) {
  write_ascii(line, COEFFICIENT_LINE_SIZE,
              real_text(value, poly_dialog[POLY_FIELD].w) + "*(x^" + std::to_string(power) + ")+");
}

}  // namespace

char* coefficient_line(int index, int* count) {
  const CA_POLYNOMIAL* const p = as_polynomial(selected_attractor());
  if (index < 0) {
    const long long rows = p != nullptr ? degree_of(p) + 1 : 0;
    *count = static_cast<int>(rows > INT_MAX ? INT_MAX : rows);
    return nullptr;
  }
  if (p == nullptr) return placeholder_text;
  const long long k = degree_of(p) - index;
  if (k < 0) return placeholder_text;
  if (k < COEFFICIENT_LINE_COUNT) {
    write_coefficient_line(coefficient_lines[k], edit_coefficients[k], k);
    return coefficient_lines[k];
  }
  write_coefficient_line(high_power_line, edited_coefficient(p, k), k);
  return high_power_line;
}

void coefficient_selected(int row) {
  const CA_POLYNOMIAL* const p = as_polynomial(selected_attractor());
  const double v = p != nullptr ? edited_coefficient(p, degree_of(p) - row) : 0.0;
  write_real_field(&poly_dialog[POLY_FIELD], v);
}

void coefficient_stored() {
  const CA_POLYNOMIAL* const p = as_polynomial(selected_attractor());
  if (p == nullptr) return;
  const long long k = degree_of(p) - poly_dialog[POLY_LIST].d1;
  if (k < 0 || k > degree_of(p)) return;
  const double v = ustrtod(coefficient_field(), nullptr);
  if (k < EDIT_COEFFICIENT_COUNT && std::isfinite(v)) {
    edit_coefficients[k] = v;
    write_coefficient_line(coefficient_lines[k], v, k);
    return;
  }
  // Not taken (a power above the editor's table, or no finite number): the
  // field shows the value that stays.
  write_real_field(&poly_dialog[POLY_FIELD], edited_coefficient(p, k));
}

// ---------------------------------------------------------------------------
// [size fields]

namespace {

void normalise_size_text(char* text) {
  write_number(text, NUMBER_TEXT_SIZE, "%i", limit_picture_side(ustrtol(text, nullptr, 10)));
}

}  // namespace

void normalise_canvas_width_text() {
  normalise_size_text(field_text(canvas_size_dialog, CANVAS_SIZE_WIDTH));
}
void normalise_canvas_height_text() {
  normalise_size_text(field_text(canvas_size_dialog, CANVAS_SIZE_HEIGHT));
}
void normalise_image_width_text() {
  normalise_size_text(field_text(image_size_dialog, IMAGE_SIZE_WIDTH));
}
void normalise_image_height_text() {
  normalise_size_text(field_text(image_size_dialog, IMAGE_SIZE_HEIGHT));
}

std::string real_text(double v, int width) {
  const std::string fixed = eight_decimals(v);
  if (shows_whole(fixed, width)) return fixed;
  const std::string exact = shortest_exact(v);
  return exact.empty() || exact.size() > fixed.size() ? fixed : exact;
}

void write_real_field(DIALOG* field, double v) {
  write_ascii(static_cast<char*>(field->dp), NUMBER_TEXT_SIZE, real_text(v, field->w));
  show_field_start(field);
}

bool panel_row_value(const CA_GLOBAL* a, int row, double& v) { return row_value(a, row, v); }
