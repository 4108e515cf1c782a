// Generator-code export: the document as a fragment of source code for the
// gradient-generator library (CA_LIST::export_code writes it).
#pragma once

#include <string>

// The name of the generator object as the fragment uses it: "gradient" for
// an empty name; otherwise "_" in front of a leading digit and every
// character that cannot be part of an identifier replaced by "_", one for
// one. A name that is then a C++ keyword or alternative token ("int",
// "class", "and") gets a "_" at its end, so the fragment always compiles.
std::string code_identifier(const std::string& name);
