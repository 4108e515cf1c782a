#include "app/document_title.h"

#include <allegro.h>

#include <vector>

#include "app/paths.h"
#include "editor/edit_history.h"
#include "editor/window_title.h"

namespace {

const char* const kSeparator = " - ";
const char* const kNewDocument = "untitled";
const char* const kUnsavedMark = " *";

// The file-name part of a path in GUI text, as ASCII.
std::string file_name_ascii(const char* path) {
  if (path == nullptr || ugetc(path) == 0) return std::string();
  const char* const name = get_filename(path);
  std::vector<char> ascii(static_cast<size_t>(ustrlen(name)) + 1, '\0');
  do_uconvert(name, U_CURRENT, ascii.data(), U_ASCII, static_cast<int>(ascii.size()));
  return std::string(ascii.data());
}

}  // namespace

std::string document_title(const char* project_path, bool unsaved) {
  std::string name = file_name_ascii(project_path);
  if (name.empty()) name = kNewDocument;
  std::string title = std::string(main_window_title) + kSeparator;
  const std::string mark = unsaved ? kUnsavedMark : "";
  // The mark must never be cut off: a long name gives way in its middle,
  // keeping its start and its extension.
  const size_t room = DOCUMENT_TITLE_MAX - title.size() - mark.size();
  if (name.size() > room) {
    const std::string dots = "...";
    const size_t keep = room - dots.size();
    const size_t tail = keep / 2;
    name = name.substr(0, keep - tail) + dots + name.substr(name.size() - tail);
  }
  return title + name + mark;
}

void show_document_title() {
  const std::string title = document_title(project_path, document_unsaved());
  if (title != current_main_window_title()) set_main_window_title(title);
}
