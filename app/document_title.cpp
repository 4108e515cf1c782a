#include "app/document_title.h"

#include <allegro.h>

#include <algorithm>
#include <vector>

#include "app/paths.h"
#include "document/text_lines.h"
#include "editor/edit_history.h"
#include "editor/window_title.h"

namespace {

const char* const kSeparator = " - ";
const char* const kNewDocument = "untitled";
const char* const kUnsavedMark = " *";

// The file-name part of a path in GUI text, as UTF-8.
std::string file_name_utf8(const char* path) {
  if (path == nullptr || ugetc(path) == 0) return std::string();
  const char* const name = get_filename(path);
  // Up to four bytes a character, and the terminator.
  std::vector<char> utf8(static_cast<size_t>(ustrlen(name)) * 4 + 1, '\0');
  do_uconvert(name, U_CURRENT, utf8.data(), U_UTF8, static_cast<int>(utf8.size()));
  return std::string(utf8.data());
}

// The text as its characters, each one whole UTF-8 sequence (a stray byte
// counts as one).
std::vector<std::string> characters_of(const std::string& text) {
  std::vector<std::string> out;
  for (size_t i = 0; i < text.size();) {
    const size_t length = std::max<size_t>(1, utf8_sequence_length(text, i));
    out.push_back(text.substr(i, length));
    i += length;
  }
  return out;
}

}  // namespace

std::string document_title(const char* project_path, bool unsaved) {
  std::string name = file_name_utf8(project_path);
  if (name.empty()) name = kNewDocument;
  const std::string title = std::string(main_window_title) + kSeparator;
  const std::string mark = unsaved ? kUnsavedMark : "";
  // The mark must never be cut off: a long name gives way in its middle,
  // keeping its start and its extension. The program's words are ASCII, so
  // their length in bytes is their length in characters.
  const size_t room = DOCUMENT_TITLE_MAX - title.size() - mark.size();
  const std::vector<std::string> chars = characters_of(name);
  if (chars.size() > room) {
    const std::string dots = "...";
    const size_t keep = room - dots.size();
    const size_t tail = keep / 2;
    name.clear();
    for (size_t i = 0; i < keep - tail; ++i) name += chars[i];
    name += dots;
    for (size_t i = chars.size() - tail; i < chars.size(); ++i) name += chars[i];
  }
  return title + name + mark;
}

void show_document_title() {
  const std::string title = document_title(project_path, document_unsaved());
  if (title != current_main_window_title()) set_main_window_title(title);
}
