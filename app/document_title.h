// The window title while the editor runs: the program's own title, then
// the project's file name ("untitled" for a document never saved or
// opened), then " *" while the document has unsaved changes, for example
// "Talvoric (v.beta2 (18/07/2007)) - sunset.mivo *".
#pragma once

#include <string>

// The longest title the library passes on to the window system, in
// characters; longer file names are shortened in the middle to fit.
enum { DOCUMENT_TITLE_MAX = 127 };

// The title for a project path (GUI text, empty for none) and state, in
// UTF-8: the name as typed, "grün €.mivo" too.
std::string document_title(const char* project_path, bool unsaved);

// Shows the title for the current project and state, when it is not the
// one shown already. Cheap enough to call every frame.
void show_document_title();
