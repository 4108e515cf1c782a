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
#include "resources/lang.h"
#include "editor/gui_state.h"
#include "editor/selection.h"
#include "model/ca_bar.h"
#include "model/ca_circle.h"
#include "model/ca_global.h"
#include "model/ca_point.h"
#include "model/ca_pointe.h"
#include "model/ca_polynomial.h"
#include "editor/dialogs.h"

double edit_coefficients[EDIT_COEFFICIENT_COUNT];

// ---------------------------------------------------------------------------
// [rows and types]

namespace {

constexpr unsigned type_bit(int type) { return 1u << type; }

constexpr unsigned ALL_TYPES = (1u << CA_TYPE_COUNT) - 1;
constexpr unsigned ELLIPTIC = type_bit(CA_TYPE_POINTE) | type_bit(CA_TYPE_ELLIPSE);
constexpr unsigned CIRCULAR = type_bit(CA_TYPE_CIRCLE) | type_bit(CA_TYPE_CIRCLEF);
constexpr unsigned POLYNOMIAL_ONLY = type_bit(CA_TYPE_POLYNOMIAL);

// The types that show a value row of main_dialog; 0 for any other index.
unsigned types_showing(int row) {
  switch (row) {
    case MAIN_STRENGTH: return ALL_TYPES;
    case MAIN_EXPONENT: return ALL_TYPES & ~type_bit(CA_TYPE_GLOBAL);
    case MAIN_POS_X: return ALL_TYPES & ~(type_bit(CA_TYPE_GLOBAL) | type_bit(CA_TYPE_HBAR));
    case MAIN_POS_Y: return ALL_TYPES & ~(type_bit(CA_TYPE_GLOBAL) | type_bit(CA_TYPE_VBAR));
    case MAIN_EXTENT: return ELLIPTIC | CIRCULAR;
    case MAIN_SIZE_Y: return ELLIPTIC;
    case MAIN_SIZE: return ALL_TYPES & ~(type_bit(CA_TYPE_GLOBAL) | type_bit(CA_TYPE_POINTE));
    case MAIN_ANGLE: return ELLIPTIC | type_bit(CA_TYPE_BAR) | POLYNOMIAL_ONLY;
    case MAIN_DEGREE:
    case MAIN_COEFFICIENTS:
    case MAIN_DISTANCE:
    case MAIN_X_UNIT: return POLYNOMIAL_ONLY;
    default: return 0;
  }
}

bool shows_row(const CA_GLOBAL* a, int row) {
  if (a == nullptr) return false;
  const int type = a->get_type();
  return type >= 0 && type < CA_TYPE_COUNT && (types_showing(row) & type_bit(type)) != 0;
}

// a as the class T when its type is one of types; null otherwise (also when
// the object is not of that class, which the factory never allows).
template <class T>
T* as(CA_GLOBAL* a, unsigned types) {
  if (a == nullptr) return nullptr;
  const int type = a->get_type();
  if (type < 0 || type >= CA_TYPE_COUNT || (types & type_bit(type)) == 0) return nullptr;
  return dynamic_cast<T*>(a);
}

CA_POLYNOMIAL* as_polynomial(CA_GLOBAL* a) { return as<CA_POLYNOMIAL>(a, POLYNOMIAL_ONLY); }

// The stored value of a real row (15 to 29, 37); false when a's type does
// not show the row.
bool row_value(CA_GLOBAL* a, int row, double& v) {
  if (!shows_row(a, row)) return false;
  if (row == MAIN_STRENGTH) {
    v = a->get_strength();
    return true;
  }
  if (row == MAIN_EXTENT) {
    if (CA_POINTE* e = as<CA_POINTE>(a, ELLIPTIC)) {
      v = e->get_size_x();
      return true;
    }
    if (CA_CIRCLE* c = as<CA_CIRCLE>(a, CIRCULAR)) {
      v = c->get_ring_size();
      return true;
    }
    return false;
  }
  if (row == MAIN_SIZE_Y) {
    CA_POINTE* e = as<CA_POINTE>(a, ELLIPTIC);
    if (e != nullptr) v = e->get_size_y();
    return e != nullptr;
  }
  if (row == MAIN_ANGLE) {
    if (CA_POINTE* e = as<CA_POINTE>(a, ELLIPTIC)) {
      v = e->get_angle();
      return true;
    }
    if (CA_BAR* b = as<CA_BAR>(a, type_bit(CA_TYPE_BAR))) {
      v = b->get_angle();
      return true;
    }
    if (CA_POLYNOMIAL* p = as_polynomial(a)) {
      v = p->get_angle();
      return true;
    }
    return false;
  }
  if (row == MAIN_X_UNIT) {
    CA_POLYNOMIAL* p = as_polynomial(a);
    if (p != nullptr) v = p->get_x_unit();
    return p != nullptr;
  }
  CA_POINT* p = as<CA_POINT>(a, ALL_TYPES);
  if (p == nullptr) return false;
  switch (row) {
    case MAIN_EXPONENT: v = p->get_exponent(); return true;
    case MAIN_POS_X: v = p->get_pos_x(); return true;
    case MAIN_POS_Y: v = p->get_pos_y(); return true;
    case MAIN_SIZE: v = p->get_size(); return true;
    default: return false;
  }
}

// Stores v through the row's accessor; false when a's type does not show
// the row.
bool store_row_value(CA_GLOBAL* a, int row, double v) {
  if (!shows_row(a, row)) return false;
  if (row == MAIN_STRENGTH) {
    a->set_strength(v);
    return true;
  }
  if (row == MAIN_EXTENT) {
    if (CA_POINTE* e = as<CA_POINTE>(a, ELLIPTIC)) {
      e->set_size_x(v);
      return true;
    }
    if (CA_CIRCLE* c = as<CA_CIRCLE>(a, CIRCULAR)) {
      c->set_ring_size(v);
      return true;
    }
    return false;
  }
  if (row == MAIN_SIZE_Y) {
    CA_POINTE* e = as<CA_POINTE>(a, ELLIPTIC);
    if (e != nullptr) e->set_size_y(v);
    return e != nullptr;
  }
  if (row == MAIN_ANGLE) {
    if (CA_POINTE* e = as<CA_POINTE>(a, ELLIPTIC)) {
      e->set_angle(v);
      return true;
    }
    if (CA_BAR* b = as<CA_BAR>(a, type_bit(CA_TYPE_BAR))) {
      b->set_angle(v);
      return true;
    }
    if (CA_POLYNOMIAL* p = as_polynomial(a)) {
      p->set_angle(v);
      return true;
    }
    return false;
  }
  if (row == MAIN_X_UNIT) {
    CA_POLYNOMIAL* p = as_polynomial(a);
    if (p != nullptr) p->set_x_unit(v);
    return p != nullptr;
  }
  CA_POINT* p = as<CA_POINT>(a, ALL_TYPES);
  if (p == nullptr) return false;
  switch (row) {
    case MAIN_EXPONENT: p->set_exponent(v); return true;
    case MAIN_POS_X: p->set_pos_x(v); return true;
    case MAIN_POS_Y: p->set_pos_y(v); return true;
    case MAIN_SIZE: p->set_size(v); return true;
    default: return false;
  }
}

bool is_real_row(int row) {
  switch (row) {
    case MAIN_STRENGTH:
    case MAIN_EXPONENT:
    case MAIN_POS_X:
    case MAIN_POS_Y:
    case MAIN_EXTENT:
    case MAIN_SIZE_Y:
    case MAIN_SIZE:
    case MAIN_ANGLE:
    case MAIN_X_UNIT: return true;
    default: return false;
  }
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

void fill_type(CA_GLOBAL* a, bool show) {
  if (a == nullptr) {
    main_dialog[MAIN_TYPE].dp = placeholder_text;
    return;
  }
  if (show) show_row(MAIN_TYPE);
  main_dialog[MAIN_TYPE].dp = lang_entry(60 + a->get_type());
  type_dialog[CHOOSER_LIST].d1 = a->get_type();
}

void fill_mode(CA_GLOBAL* a, bool show) {
  if (a == nullptr) {
    main_dialog[MAIN_MODE].dp = placeholder_text;
    return;
  }
  if (show) show_row(MAIN_MODE);
  main_dialog[MAIN_MODE].dp = lang_entry(70 + a->get_mode());
  mode_dialog[CHOOSER_LIST].d1 = a->get_mode();
}

void fill_colour(CA_GLOBAL* a, bool show) {
  DIALOG& button = main_dialog[MAIN_COLOUR];
  if (a == nullptr) {
    button.dp = placeholder_text;
    button.bg = makecol(0, 0, 0);
    return;
  }
  if (show) show_row(MAIN_COLOUR);
  const int r = a->get_r(), g = a->get_g(), b = a->get_b();
  button.dp = lang_entry(46);
  button.bg = makecol(r, g, b);
  button.fg = colour_caption_is_white(r, g, b) ? makecol(255, 255, 255) : makecol(0, 0, 0);
  colour_dialog[COLOUR_RED].d2 = r;
  colour_dialog[COLOUR_GREEN].d2 = g;
  colour_dialog[COLOUR_BLUE].d2 = b;
  colour_dialog[COLOUR_SAMPLE].bg = makecol(r, g, b);
}

void fill_real_row(CA_GLOBAL* a, int row, bool show) {
  double v = 0.0;
  if (!row_value(a, row, v)) return;
  if (show) show_row(row);
  write_real_field(&main_dialog[row], v);
  if (row == MAIN_EXTENT)
    main_dialog[MAIN_EXTENT_LABEL].dp = lang_entry(as<CA_CIRCLE>(a, CIRCULAR) != nullptr ? 40 : 39);
}

void fill_degree(CA_GLOBAL* a, bool show) {
  CA_POLYNOMIAL* p = as_polynomial(a);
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

void fill_coefficients(CA_GLOBAL* a, bool show) {
  CA_POLYNOMIAL* p = as_polynomial(a);
  if (p == nullptr) return;
  if (show) show_row(MAIN_COEFFICIENTS);
  for (int i = 0; i < EDIT_COEFFICIENT_COUNT; ++i)
    edit_coefficients[i] = p->get_coefficient(static_cast<uint32_t>(i));
}

void fill_distance_mode(CA_GLOBAL* a, bool show) {
  CA_POLYNOMIAL* p = as_polynomial(a);
  if (p == nullptr) return;
  if (show) show_row(MAIN_DISTANCE);
  main_dialog[MAIN_DISTANCE].dp = lang_entry(72 + p->get_distance_mode());
  distance_dialog[CHOOSER_LIST].d1 = p->get_distance_mode();
}

void fill_canvas_size() {
  write_number(field_text(canvas_size_dialog, CANVAS_SIZE_WIDTH), NUMBER_TEXT_SIZE, "%i",
               document.get_width());
  write_number(field_text(canvas_size_dialog, CANVAS_SIZE_HEIGHT), NUMBER_TEXT_SIZE, "%i",
               document.get_height());
}

void fill_row(CA_GLOBAL* a, int row, bool show) {
  switch (row) {
    case MAIN_TYPE: fill_type(a, show); break;
    case MAIN_MODE: fill_mode(a, show); break;
    case MAIN_COLOUR: fill_colour(a, show); break;
    case MAIN_DEGREE: fill_degree(a, show); break;
    case MAIN_COEFFICIENTS: fill_coefficients(a, show); break;
    case MAIN_DISTANCE: fill_distance_mode(a, show); break;
    default:
      if (is_real_row(row)) fill_real_row(a, row, show);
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
  if (!shows_row(a, row)) return false;
  const double v = ustrtod(main_text(row), nullptr);
  if (std::isfinite(v)) store_row_value(a, row, v);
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
  CA_GLOBAL* const a = selected_attractor();
  fill_document_texts();
  const int rows[] = {MAIN_TYPE,   MAIN_MODE,   MAIN_COLOUR, MAIN_STRENGTH,     MAIN_EXPONENT,
                      MAIN_POS_X,  MAIN_POS_Y,  MAIN_EXTENT, MAIN_SIZE_Y,       MAIN_SIZE,
                      MAIN_ANGLE,  MAIN_DEGREE, MAIN_COEFFICIENTS, MAIN_DISTANCE, MAIN_X_UNIT};
  for (int row : rows) fill_row(a, row, true);
  fill_canvas_size();
}

void fill_field(int row) {
  CA_GLOBAL* const a = selected_attractor();
  if (a != nullptr) fill_row(a, row, false);
}

bool store_field_into(CA_GLOBAL* a, int row) {
  if (a == nullptr) return false;
  if (row == MAIN_DEGREE) return store_degree(a);
  if (row == MAIN_COEFFICIENTS) return store_coefficients(a);
  if (is_real_row(row)) return store_real(a, row);
  return false;
}

void store_field(int row) {
  CA_GLOBAL* const a = selected_attractor();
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
  return lang_entry(60 + index);
}

char* mode_list_text(int index, int* count) {
  if (index < 0) {
    *count = 2;
    return nullptr;
  }
  return lang_entry(70 + index);
}

char* distance_list_text(int index, int* count) {
  if (index < 0) {
    *count = 2;
    return nullptr;
  }
  return lang_entry(72 + index);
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
  CA_POLYNOMIAL* const p = as_polynomial(selected_attractor());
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
  CA_POLYNOMIAL* const p = as_polynomial(selected_attractor());
  const double v = p != nullptr ? edited_coefficient(p, degree_of(p) - row) : 0.0;
  write_real_field(&poly_dialog[POLY_FIELD], v);
}

void coefficient_stored() {
  CA_POLYNOMIAL* const p = as_polynomial(selected_attractor());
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

bool panel_row_value(const CA_GLOBAL* a, int row, double& v) {
  // row_value only reads; it shares the accessors' casts with the setters.
  return is_real_row(row) && row_value(const_cast<CA_GLOBAL*>(a), row, v);
}
