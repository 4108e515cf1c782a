// PLACEHOLDER: replaced by the real dispatcher.
#include "editor/dispatcher.h"

const char* const default_attractor_line = "POINT,ATTRACT, 255,255,255, 1.0,1.0, 0.5,0.5, 0.1";

void dt_apply_changes(int) {}
