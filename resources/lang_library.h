// Hands language texts to the library itself.
#pragma once

// Makes the library's own "OK" and "Cancel" words (used by its file
// selector) language entries 24 and 25. Missing entries leave the words
// empty rather than failing.
void lang_set_library_texts();
