// The language texts: 86 entries loaded from a UTF-8 language file, each an
// owned string in the GUI text format (U_UNICODE while the editor runs).
#pragma once

enum { LANG_ENTRY_COUNT = 86 };

// The live table, all null until start-up loads it. Dialogs and menus borrow
// its strings; whoever replaces or frees it must re-wire them.
extern char* lang_text[LANG_ENTRY_COUNT];
// "beta2", the only version accepted.
extern const char* const lang_version;

// Sets every pointer of table to null; frees nothing.
void lang_clear(char** table);
// Frees every entry of table, then clears it.
void lang_free(char** table);
// Loads the file at path (8-bit name) into table, which must hold only nulls
// or owned entries. 0, or -1 file cannot be opened or a header line is
// missing, -2 wrong version, -3 fewer than 86 entries, -4 no memory. Once
// the file is open the old entries are freed, so after any failure but an
// unopenable file the table holds nothing.
int lang_load(const char* path, char** table);
