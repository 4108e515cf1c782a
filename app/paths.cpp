#include "app/paths.h"

#include <cstring>

char project_path[PATH_SIZE];
char bmp_path[PATH_SIZE];
char pcx_path[PATH_SIZE];
char tga_path[PATH_SIZE];
char language_path[PATH_SIZE];
char code_path[PATH_SIZE];
char spare_path[PATH_SIZE];

void clear_paths() {
  char* const all[] = {project_path, bmp_path, pcx_path, tga_path, language_path, code_path,
                       spare_path};
  for (char* p : all) std::memset(p, 0, PATH_SIZE);
}
