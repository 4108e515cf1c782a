// The language texts: 86 entries loaded from a UTF-8 language file, each an
// owned string in the GUI text format (U_UNICODE while the editor runs).
#pragma once

#include <string>

enum { LANG_ENTRY_COUNT = 86 };

// The 86 entries by name: everything that shows a language text names it
// here, never by its number. The number is its place in the file (file line
// number minus 4).
enum LANG_ENTRY {
  LANG_FILE_MENU = 0,  // "&File": the menu titles, then the file menu's items
  LANG_NEW = 1,
  LANG_OPEN = 2,
  LANG_SAVE = 3,
  LANG_SAVE_AS = 4,
  LANG_CHOOSE_PROJECT = 5,  // title of the project file selectors
  LANG_EXPORT_BMP = 6,
  LANG_EXPORT_PCX = 7,
  LANG_EXPORT_TGA = 8,
  LANG_IMAGE_SIZE = 9,  // heading of the image size dialog
  LANG_EXPORT_IMAGE_AS = 10,  // title of the image export's file selector
  LANG_EXPORT_CODE = 11,
  LANG_GRADIENT_NAME = 12,  // label of the code export's name field
  LANG_EXPORT_CODE_AS = 13,  // title of the code export's file selector
  LANG_EXIT = 14,
  LANG_OPTIONS_MENU = 15,
  LANG_LOAD_LANGUAGE = 16,
  LANG_AUTOMATIC_RENDER = 17,
  LANG_INFO_MENU = 18,
  LANG_VERSION = 19,  // the disabled version line of the info menu
  LANG_ABOUT = 20,
  LANG_MADE_WITH = 21,  // the about dialog's lines
  LANG_ABOUT_LINE_1 = 22,
  LANG_ABOUT_LINE_2 = 23,
  LANG_OK = 24,  // every OK button, and the library's own
  LANG_CANCEL = 25,  // every Cancel button, and the library's own
  LANG_DISCARD = 26,  // the unsaved-changes question's third answer
  LANG_OVERWRITE = 27,  // the overwrite question's answers
  LANG_KEEP_IT = 28,
  LANG_NAME = 29,  // labels of the main dialog
  LANG_COMMENT = 30,
  LANG_SELECTED_ATTRACTOR = 31,
  LANG_TYPE = 32,
  LANG_MODE = 33,
  LANG_COLOUR = 34,
  LANG_STRENGTH = 35,
  LANG_EXPONENT = 36,
  LANG_POS_X = 37,
  LANG_POS_Y = 38,
  LANG_WIDTH = 39,
  LANG_RING_SIZE = 40,
  LANG_HEIGHT = 41,
  LANG_SIZE = 42,
  LANG_ANGLE = 43,
  LANG_DEGREE = 44,
  LANG_COEFFICIENTS = 45,
  LANG_EDIT = 46,  // the coefficients button and the colour button's caption
  LANG_DISTANCE = 47,
  LANG_X_UNIT = 48,
  LANG_ADD = 49,  // the list buttons
  LANG_DUPLICATE = 50,
  LANG_DELETE = 51,
  LANG_ATTRACTORS = 52,  // headings of the list and the preview, and their buttons
  LANG_PREVIEW = 53,
  LANG_CANVAS_SIZE = 54,
  LANG_RENDER = 55,
  LANG_RENDERING = 56,  // the lines of the progress banner
  LANG_PIXELS_LEFT = 57,
  LANG_PREPARING = 58,
  LANG_STEPS_LEFT = 59,
  LANG_TYPE_NAMES = 60,      // + type id 0..9 (the type chooser and the type button)
  LANG_MODE_NAMES = 70,      // + mode 0 (attract) or 1 (absorb)
  LANG_DISTANCE_NAMES = 72,  // + distance mode 0 (function value) or 1 (curve)
  LANG_FILE_ERROR = 74,      // first line of the file boxes
  LANG_ESC = 75,             // last line of every box: how to close it
  LANG_NOT_LOADED = 76,
  LANG_NOT_SAVED = 77,
  LANG_EXPORT_FAILED = 78,
  LANG_FILE_UNREADABLE = 79,  // the reasons of the file boxes
  LANG_NO_PICTURE = 80,
  LANG_WRONG_EXTENSION = 81,
  LANG_UNSAVED_CHANGES = 82,  // the unsaved-changes question
  LANG_SAVE_THEM = 83,
  LANG_FILE_EXISTS = 84,      // the overwrite question
  LANG_OVERWRITE_IT = 85,
};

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
  // The file menu's list of recent projects, and what the boxes about a
  // project that cannot be opened say was wrong with its file.
  LANG_MORE_OPEN_RECENT,       // "Open &recent": the file menu's submenu
  LANG_MORE_NO_SUCH_FILE,      // the file named is not there
  LANG_MORE_IS_FOLDER,         // it is a folder
  LANG_MORE_NOT_PROJECT,       // it is a file, but no project
  LANG_MORE_NOT_PERMITTED,     // it may not be read
  LANG_MORE_RECENT_REMOVED,    // a recent project that has gone leaves the list
  LANG_MORE_SETTINGS_UNUSED,   // the settings file is broken and not used
  // The PNG export: its item in the file menu and its depth chooser.
  LANG_MORE_EXPORT_PNG,        // "Export PN&G...": the file menu's item
  LANG_MORE_PNG_DEPTH,         // heading of the PNG export's depth chooser
  LANG_MORE_DEPTH_8,           // its three choices: 8 bits a channel,
  LANG_MORE_DEPTH_8_DITHERED,  // 8 bits dithered,
  LANG_MORE_DEPTH_16,          // 16 bits a channel
  LANG_MORE_COUNT
};
extern char* lang_more_text[LANG_MORE_COUNT];

// Entry n of lang_text, or the placeholder "." (GUI text) when it is
// missing or n is no entry.
char* lang_entry(int n);

// Further entry n as GUI text: the loaded language's words where its file
// has them, else english (ASCII).
std::string lang_more_entry(int n, const char* english);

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
