// How the editor's dialog procedures read a key message.
#pragma once

#include <allegro.h>

// A key as a procedure sees it. MSG_CHAR carries the scancode in bits 8 to
// 15 and the character (or '^' above 255) in bits 0 to 7; MSG_UCHAR carries
// the whole Unicode character and nothing else, so its high bits are never
// read as a scancode (U+5430 would otherwise pass for the Up arrow with the
// digit '0', and every Cyrillic letter, U+04xx, for the D key).
struct DIALOG_KEY {
  int scancode;   // 0 for MSG_UCHAR
  int character;  // the whole character for MSG_UCHAR
};

inline DIALOG_KEY dialog_key(int msg, int c) {
  if (msg == MSG_UCHAR) return {0, c};
  return {(c >> 8) & 0xff, c & 0xff};
}
