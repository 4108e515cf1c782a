// X11: a held key normally arrives as pairs of release and press. The
// library drops such a pair only when both halves reach it together, so a
// held key can look released for a moment; with detectable auto-repeat the
// server sends no release until the key really comes up.
#include "app/key_repeat.h"

#include <allegro.h>
// xalleg.h must follow allegro.h.
#include <xalleg.h>

#include <X11/XKBlib.h>

bool use_detectable_key_repeat() {
  if (_xwin.display == nullptr) return false;
  Bool supported = False;
  XLOCK();
  const Bool set = XkbSetDetectableAutoRepeat(_xwin.display, True, &supported);
  XUNLOCK();
  return set && supported;
}
