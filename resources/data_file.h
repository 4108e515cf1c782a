// The data file mivodata.dat (pictures of the interface and the about
// texts) and the file-name extensions of the file selectors. Which object
// lies where is resources/data_layout.h.
//
// The library's own loader trusts the file completely - a truncated file or
// an absurd bitmap size crashes it - so start-up checks the whole structure
// first (check_data_file) and only then hands the file to load_datafile.
#pragma once

#include <allegro.h>

#include "resources/data_layout.h"

// The loaded data file (owned; null before start-up loads it and after
// unload_data_file). Pictures handed to dialogs are borrowed from it.
extern DATAFILE* data_file;

// About texts in the GUI text format, zero-filled and cut at 240 bytes.
enum { ABOUT_TEXT_SIZE = 240 };
extern char about_title[ABOUT_TEXT_SIZE];    // "Talvoric (beta2)"
extern char about_author[ABOUT_TEXT_SIZE];   // AUTH of object 1
extern char about_contact[ABOUT_TEXT_SIZE];  // MAIL of object 1
extern char about_home_1[ABOUT_TEXT_SIZE];   // HOME of object 1
extern char about_home_2[ABOUT_TEXT_SIZE];   // HOME of object 0

// Start-up: checks and loads the data file at file_name (a file-system
// name, found by resources/data_search.h) and fills the about texts. Shows
// nothing; the shell turns the codes into its boxes.
enum DATA_LOAD_RESULT {
  DATA_LOAD_OK = 0,
  DATA_LOAD_NO_MEMORY = -1,  // the file name could not be converted
  DATA_LOAD_MISSING = -2,    // cannot be opened or the library refused it
  DATA_LOAD_DAMAGED = -3,    // not well formed or not the editor's layout
};
int load_data_file(const char* file_name);

// Shutdown: unloads the data file and clears data_file.
void unload_data_file();

enum DATA_FILE_CHECK {
  DATA_FILE_OK = 0,
  DATA_FILE_MISSING = -1,  // cannot be opened, or not a plain file
  DATA_FILE_DAMAGED = -2,  // not a data file, cut short, or not the editor's layout
};

// Reads the whole file at path (a name in the GUI text format) without
// loading it: a well-formed data file, packed or not (a packed one never
// reading a byte of the unpacker's window that neither the library zeroed
// nor the stream wrote, which would make what is loaded differ from what
// was checked), whose objects are unpacked; at least DATA_OBJECT_COUNT
// objects; bitmaps of a valid depth and sane size whose pixel data is all
// there at every index the editor draws from; elsewhere such bitmaps or
// objects the library loads as plain bytes, never one it builds with a
// loader of its own (nested files, fonts, sounds, sprites). Properties of any length that is really in the file.
// Memory used stays small and fixed whatever the file holds.
DATA_FILE_CHECK check_data_file(const char* path);

// The file selectors' extensions, in the GUI text format (null when absent).
enum FILE_EXT {
  FILE_EXT_BMP = 0,
  FILE_EXT_PCX = 1,
  FILE_EXT_TGA = 2,
  FILE_EXT_MIVO = 3,
  FILE_EXT_LANG = 4,  // "sarnix_lang"
  FILE_EXT_CPP = 5,
  FILE_EXT_PNG = 6,
  FILE_EXT_COUNT = 7
};
extern char* file_ext[FILE_EXT_COUNT];

// Sets every entry to null; frees nothing.
void file_ext_clear();
// Fills the table, each entry (letters + 2) characters wide and
// zero-filled. 0, or -1 when an allocation failed (the table is then empty).
int file_ext_build();
// Frees every entry, then clears the table.
void file_ext_free();
