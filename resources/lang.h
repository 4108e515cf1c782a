// The language texts: 86 entries loaded from a UTF-8 language file, each an
// owned string in the GUI text format (U_UNICODE while the editor runs).
#pragma once

enum { LANG_ENTRY_COUNT = 86 };

// The live table, all null until start-up loads it. Dialogs and menus borrow
// its strings; whoever replaces or frees it must re-wire them.
extern char* lang_text[LANG_ENTRY_COUNT];
// "beta2", the only version accepted.
extern const char* const lang_version;

// Entries that newer language files add after the 86 (file lines 90 on),
// for texts that were fixed English words before. Files without them still
// load; each missing entry stays null and its user shows the English words.
enum {
  LANG_MORE_SKIPPED_TITLE,  // a project's attractor lines were left out
  LANG_MORE_SKIPPED_ONE,    // "1 attractor line was left out."
  LANG_MORE_SKIPPED_MANY,   // the same for more; "%d" stands for the count
  LANG_MORE_SAVING_ONE,     // saving now would remove that line
  LANG_MORE_SAVING_MANY,    // saving now would remove those lines
  LANG_MORE_COUNT
};
extern char* lang_more_text[LANG_MORE_COUNT];

// Entry n of lang_text, or the placeholder "." (GUI text) when it is
// missing or n is no entry.
char* lang_entry(int n);

// Sets every pointer of table (86 entries) to null; frees nothing.
void lang_clear(char** table);
// Frees every entry of table, then clears it.
void lang_free(char** table);
// The same for a table of the LANG_MORE_COUNT further entries.
void lang_clear_more(char** more);
void lang_free_more(char** more);
// Loads the file at path (8-bit name) into table, which must hold only nulls
// or owned entries, and - when more is given - the further entries the file
// has into more (the same rule). 0, or -1 file cannot be opened or a header
// line is missing, -2 wrong version, -3 fewer than 86 entries, -4 no memory.
// Once the file is open the old entries are freed, so after any failure but
// an unopenable file both tables hold nothing.
int lang_load(const char* path, char** table, char** more = nullptr);
