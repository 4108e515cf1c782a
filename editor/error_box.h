// The two kinds of error box. error_box is a library alert for start-up and
// file failures; critical_box is a full-width banner drawn straight onto the
// screen for failures while the editor runs, waiting for a key or a click.
#pragma once

#include <string>
#include <vector>

// Shows message with one button (both ASCII) in an alert titled "Error!";
// key is the button's shortcut character. Returns when the button is
// pressed. Shows nothing when the texts cannot be converted for lack of
// memory.
void error_box(const char* message, const char* button, int key);

// error_box with further lines under the message, such as the places where
// a missing file was looked for. message and button are ASCII, the details
// file-system names (the library's file-name encoding). A detail too wide
// for the screen loses characters from its middle, shown as "...".
void error_box_lines(const char* message, const std::vector<std::string>& details,
                     const char* button, int key);

// Draws a red-on-black banner across the middle of the screen with up to
// four lines (GUI text format; null lines are left out) and waits until the
// key with index key in the library's key array is pressed and released, or
// the banner is clicked. The banner stays on the screen until the next redraw.
void critical_box(const char* line1, const char* line2, const char* line3, const char* line4,
                  int key);

// critical_box with any number of lines: the first is the heading, ruled
// under; a null line is left out but keeps its place. Up to four lines give
// critical_box's banner exactly; each further one makes it a line taller.
void critical_box_lines(const std::vector<const char*>& lines, int key);

// A file-system name (the library's file-name encoding) as a line of a
// critical box: GUI text no wider than the screen, characters from its
// middle given way to "..." where it is wider.
std::string file_name_line(const std::string& name);

// critical_box with ASCII lines; each is converted into a 512-byte buffer
// and cut there when longer. For internal errors with fixed English texts.
void critical_box_ascii(const char* line1, const char* line2, const char* line3,
                        const char* line4, int key);

