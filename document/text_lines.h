// Reading and writing outside text as UTF-8 lines: the one place where
// UTF-8 is decoded and encoded - the language file, project files, and the
// texts and names that talvoric-render writes into pictures and onto the
// terminal.
//
// Readers: a line ends at LF, CR or U+FEFF once it holds a character, so CR LF
// pairs, blank lines and a byte-order mark cost nothing and no line is empty.
// U+0000 is dropped everywhere. Malformed UTF-8 never fails a read; each bad
// sequence becomes one "?".
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// What utf8_read_char returns at the end of the file.
constexpr int32_t TEXT_END_OF_FILE = -1;

// The most characters a reader keeps of one line unless told otherwise. A
// longer line is still read to its end, but the rest is dropped, so a hostile
// file of one enormous line costs time in proportion to its size and no more
// memory than the limit. A line takes memory only as its characters arrive,
// so a higher limit costs nothing for the short lines of a small file.
constexpr size_t TEXT_LINE_MAX = 65536;

// Opens a file for the readers below. Only plain files are opened: a device
// or a pipe could feed a reader without end, and a FIFO is turned away
// without waiting for a writer. Null when it cannot be opened; errno then
// tells why: the system's reason, EISDIR for a folder, EINVAL for any other
// kind of file that is not a plain one.
std::FILE* open_text_file(const char* path);

// Decodes one code point. A malformed sequence (a bad lead byte, a
// continuation byte without its top bit or one of C0, C1, F5..FF, an overlong
// form, a surrogate) gives one '?', and all the bytes its lead byte announced
// are consumed. Values above U+10FFFF are passed on. End of file, also in the middle
// of a sequence, gives TEXT_END_OF_FILE.
int32_t utf8_read_char(std::FILE* file);

// Reads the next line, keeping characters 1..127 (narrow) or 1..0xFFFF
// (wide), up to max of them, and dropping all others. False when the file
// ends before the line holds a character; a last line without a line end is
// still a line.
bool read_line_narrow(std::FILE* file, std::string& line, size_t max = TEXT_LINE_MAX);
bool read_line_wide(std::FILE* file, std::u16string& line, size_t max = TEXT_LINE_MAX);

// Encodes one code point of 0..0xFFFF in 1 to 3 bytes. -1 for a surrogate
// (D800..DFFF), a larger value or a write error; else 0.
int utf8_write_char(std::FILE* file, uint32_t code_point);

// Writes a line followed by CR LF. An empty line is refused (-1), since the
// readers could never give it back; so is a narrow line with a byte above
// 0x7F, and a wide one holding a surrogate. The first error stops the line
// and gives -1; else 0.
int write_line(std::FILE* file, const std::string& line);
int write_line(std::FILE* file, const std::u16string& line);

// A text as UTF-8 for readers that take any character (a picture's title):
// surrogate pairs become the one character they stand for (4 bytes), and a
// surrogate half alone becomes U+FFFD.
std::string utf8_text(const std::u16string& text);

// The length of the whole, shortest UTF-8 sequence of one character that
// starts at text[at], 1 for an ASCII byte; 0 when no such sequence starts
// there (a continuation byte, a bad lead byte, a sequence cut short or too
// long, a surrogate, a value above U+10FFFF).
size_t utf8_sequence_length(const std::string& text, size_t at);

// The largest length of no more than most bytes at which text can be cut
// without cutting a UTF-8 character: never between a lead byte and the
// continuation bytes after it.
size_t utf8_cut(const std::string& text, size_t most);

// The text in Latin-1 when every character of the UTF-8 text is one of
// U+0000..U+00FF; false (latin1 then undefined) otherwise.
bool utf8_to_latin1(const std::string& utf8, std::string& latin1);
