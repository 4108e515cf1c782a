// The editor's settings file: what it remembers from one run to the next,
// as plain text that a person can read and edit.
//
//   # comments and blank lines are kept as they are
//   language=/usr/share/talvoric/deutsch.sarnix_lang
//   auto_render=off
//   folder.project=/home/ann/gradients/
//   recent=/home/ann/gradients/sky.mivo
//   recent=/home/ann/gradients/dusk.mivo
//
// One KEY=VALUE a line; a key may have several lines (recent). A value is
// any text, a backslash written as \\ and the line ends as \n and \r, so
// that every file name fits on its line. Lines of keys this version does
// not know, and comments, stay where they are when the editor writes the
// file again. A file that is not such text - a line without "=", a NUL
// byte, more than SETTINGS_MAX_BYTES - is broken: nothing of it is used.
//
// The file is written beside and renamed over (document/replace_file.h)
// while the folder is locked, each change read, applied to what the file
// holds then and written back at once: two editors that change settings at
// the same time keep each other's changes, and of two changes of one key the
// later one wins. No Allegro: plain file-system names.
#pragma once

#include <functional>
#include <string>
#include <vector>

// A larger file is taken for broken rather than read.
enum { SETTINGS_MAX_BYTES = 256 * 1024 };

class SETTINGS {
 public:
  // The value of key's first line; false when the key has none.
  bool get(const std::string& key, std::string& value) const;
  // The values of all of key's lines, in file order.
  std::vector<std::string> get_all(const std::string& key) const;
  // key has exactly the one value: its first line takes it and its other
  // lines go; a key without lines gets one at the end.
  void set(const std::string& key, const std::string& value);
  // key has exactly these values, in this order, where its first line was
  // (at the end for a new key); none removes the key.
  void set_all(const std::string& key, const std::vector<std::string>& values);

  // Reads text (the whole file). False, with the settings empty and
  // problem saying what is wrong ("line 3 is not KEY=VALUE"), when the text
  // is broken.
  bool parse(const std::string& text, std::string& problem);
  // The text of the file: every line as read or set, each ended by "\n".
  std::string text() const;

  // True when key is one the file can hold: letters, digits, '.', '_' and
  // '-', not empty.
  static bool is_key(const std::string& key);

 private:
  struct LINE {
    std::string key;   // empty for a comment or a blank line
    std::string text;  // the line as it stands in the file
  };
  static LINE line_of(const std::string& key, const std::string& value);
  std::vector<LINE> lines_;
};

// Where the settings live: $XDG_CONFIG_HOME/talvoric/settings when that
// variable holds an absolute path, else $HOME/.config/talvoric/settings; ""
// when neither is absolute.
std::string settings_file_path(const char* xdg_config_home, const char* home);
// The same for this process (HOME, else the user's home folder in the
// password database).
std::string settings_file_path();

enum SETTINGS_STATUS {
  SETTINGS_READ,     // the file was read
  SETTINGS_ABSENT,   // there is no file yet: nothing has been changed
  SETTINGS_BROKEN    // there is something, but no settings file (problem says why)
};

// Reads the settings file at path into settings (emptied first).
SETTINGS_STATUS read_settings_file(const std::string& path, SETTINGS& settings,
                                   std::string& problem);

// What update_settings_file did.
struct SETTINGS_UPDATE {
  bool written = false;     // the file holds the change
  std::string problem;      // why not (the system's reason), when not written
  // The file was broken: it was renamed to path + ".broken", kept for its
  // owner, and the new file holds only this change. Empty otherwise.
  std::string broken_kept_as;
};

// Reads the file at path as it is now, applies change to it and writes it
// back, creating the folders on the way (mode 0700) when there are none.
// settings holds the file as written (also when nothing could be written:
// the file as read, with the change applied).
SETTINGS_UPDATE update_settings_file(const std::string& path,
                                     const std::function<void(SETTINGS&)>& change,
                                     SETTINGS& settings);
