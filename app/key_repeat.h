// How the window system reports a key that is held down.
#pragma once

// Asks the X server to report a held key as repeated presses without a
// release between them, so that the library's key array shows the key down
// for as long as it is held. True when the server agreed; without it the
// canvas tools still wait until a released key stays up (editor/canvas.cpp).
bool use_detectable_key_repeat();
