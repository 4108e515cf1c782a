// PLACEHOLDER: replaced by the real type switch.
#include "editor/type_switch.h"

void dt_set_type() {}
