// The type switch. An attractor's class is fixed when it is made, so a new
// type means a new attractor: its line is written from the old attractor's
// common values, its own values of the rows it shows and the panel's texts
// of the others, and replaces the old one's.
#include "editor/type_switch.h"

#include <allegro.h>

#include <cmath>
#include <cstdint>
#include <iomanip>
#include <locale>
#include <sstream>

#include "document/ca_list.h"
#include "editor/controls.h"
#include "editor/dialogs.h"
#include "editor/error_box.h"
#include "editor/field_rows.h"
#include "editor/gui_state.h"
#include "editor/panel.h"
#include "editor/selection.h"
#include "model/ca_global.h"
#include "model/ca_polynomial.h"

namespace {

// A tail value of the new line. A row the old attractor shows carries its
// value from the model, exactly, whatever its field shows or holds; any
// other row gives its text's number, the value of the last attractor that
// showed it (text that is no finite number reads as 0).
double tail_value(const CA_GLOBAL& a, int row) {
  double v = 0.0;
  if (panel_row_value(&a, row, v)) return v;
  v = ustrtod(field_text(main_dialog, row), nullptr);
  return std::isfinite(v) ? v : 0.0;
}

// The degree text as an unsigned number, limited to the editor's
// coefficient table (powers 0 to 31).
uint32_t panel_degree() {
  const unsigned long typed =
      static_cast<unsigned long>(ustrtol(field_text(main_dialog, MAIN_DEGREE), nullptr, 10));
  const unsigned long limit = EDIT_COEFFICIENT_COUNT - 1;
  return static_cast<uint32_t>(typed > limit ? limit : typed);
}

}  // namespace

bool type_switch_line(int new_type, const CA_GLOBAL& a, std::string& line) {
  if (new_type < 0 || new_type >= CA_TYPE_COUNT) return false;
  try {
    std::ostringstream os;
    os.exceptions(std::ios::failbit | std::ios::badbit);
    os.imbue(std::locale::classic());
    os << std::fixed << std::setprecision(8);
    os << type_name(new_type) << " ," << mode_name(a.get_mode()) << " ," << a.get_r() << " ,"
       << a.get_g() << " ," << a.get_b() << " ," << a.get_strength() << " ,";
    const char* separator = "";
    for (int row : line_rows(new_type)) {
      os << separator << tail_value(a, row);
      separator = " ,";
    }
    if (new_type == CA_TYPE_POLYNOMIAL) {
      const uint32_t degree = panel_degree();
      os << " ," << distance_mode_name(CA_DISTANCE_TOFUNCTIONVALUE) << " ," << degree;
      for (uint32_t i = 0; i <= degree; ++i) os << " ," << edit_coefficients[degree - i];
    }
    if (new_type != CA_TYPE_GLOBAL) os << '\n';
    line = os.str();
    return true;
  } catch (...) {
    return false;
  }
}

void dt_set_type(CA_LIST& d) {
  const int new_type = type_dialog[CHOOSER_LIST].d1;
  const int sel = selected_row();
  const CA_GLOBAL* const a = d.get(sel);
  if (a == nullptr) return;
  if (new_type < 0 || new_type >= CA_TYPE_COUNT) {
    critical_box_ascii("ERROR!", "unknown TYPE ID received", "in dt_set_type",
                       "(click or press esc)", KEY_ESC);
    return;
  }
  std::string line;
  if (!type_switch_line(new_type, *a, line)) return;
  // replace_line destroys the old attractor before it reads the new line,
  // so a line that would not parse (a mode outside the table, stored
  // unchecked by the mode chooser) must never reach it.
  CA_LIST trial;
  if (trial.add_line(line) != 0) return;
  d.replace_line(sel, line);
}
