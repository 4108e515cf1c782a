// Loads a project file and writes its generator-code fragment, as the
// editor's code export does; prints the object's name as the fragment
// declares it.
//
//   export_fragment PROJECT.mivo NAME FRAGMENT.cpp
#include <cstdio>

#include "document/ca_list.h"
#include "document/code_export.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: export_fragment PROJECT.mivo NAME FRAGMENT.cpp\n");
    return 2;
  }
  CA_LIST document;
  if (document.load(argv[1]) != 0) {
    std::fprintf(stderr, "export_fragment: cannot load %s\n", argv[1]);
    return 1;
  }
  if (document.export_code(argv[2], argv[3]) != 0) {
    std::fprintf(stderr, "export_fragment: cannot write %s\n", argv[3]);
    return 1;
  }
  std::printf("%s\n", code_identifier(argv[2]).c_str());
  return 0;
}
