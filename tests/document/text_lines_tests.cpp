/*
 * Checks how text moves between byte streams and lines: UTF-8 is decoded to code points, cut into
 * narrow or wide lines, and encoded again by the writers. Reading tests put bytes into a temporary
 * stream, call a reader until it reports the end, and compare all it gave. Writing tests start
 * with an empty stream and read its raw bytes back, and one test sends a line through both
 * directions. Since a stream has a single position, it is rewound between filling and reading. The
 * last tests cover which paths may be opened at all.
 */
#include "document/text_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/fifo_reader.h"
#include "tests/temp_dir.h"

namespace {

// A temporary stream holding bytes, positioned at its start.
struct ByteStream {
  std::FILE* file;
  explicit ByteStream(const std::string& bytes = "") : file(std::tmpfile()) {
    EXPECT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    // Besides going back to the start, this is the positioning call C demands between writing to a
    // stream and reading from it.
    std::rewind(file);
  }
  ~ByteStream() { std::fclose(file); }
  // The stream is closed by its one owner; a copy would close it a second time.
  ByteStream(const ByteStream&) = delete;
  ByteStream& operator=(const ByteStream&) = delete;

  std::string contents() {
    std::fflush(file);
    std::rewind(file);
    std::string out;
    // c is an int so that the byte 0xFF, read as 255, stays apart from EOF, which is negative.
    for (int c; (c = std::getc(file)) != EOF;) out.push_back(static_cast<char>(c));
    return out;
  }
};

// The end marker has to differ from 0, because U+0000 is a character like others here. A sequence
// cut short by the end of the file also gives the marker and no '?'.
std::vector<int32_t> decode_all(const std::string& bytes) {
  ByteStream s(bytes);
  std::vector<int32_t> out;
  for (int32_t c; (c = utf8_read_char(s.file)) != TEXT_END_OF_FILE;) out.push_back(c);
  return out;
}

template <class String, class Reader>
std::vector<String> lines_of(const std::string& bytes, Reader read) {
  ByteStream s(bytes);
  std::vector<String> out;
  // The leftover 'x' would show up in the first line if a reader appended to the string instead of
  // replacing it.
  String line = String(1, 'x');
  while (read(s.file, line)) out.push_back(line);
  return out;
}

std::vector<std::string> narrow_lines(const std::string& bytes, size_t max = TEXT_LINE_MAX) {
  return lines_of<std::string>(
      bytes, [max](std::FILE* f, std::string& line) { return read_line_narrow(f, line, max); });
}
std::vector<std::u16string> wide_lines(const std::string& bytes, size_t max = TEXT_LINE_MAX) {
  return lines_of<std::u16string>(
      bytes, [max](std::FILE* f, std::u16string& line) { return read_line_wide(f, line, max); });
}

TEST(Utf8Decoder, WellFormedAndMalformedSequences) {
  const int32_t q = '?';
  // C3 A9 gives 3 * 64 + 0x29 = 0xE9. By the same sum C3 C3 gives 3 * 64 + 3 = 0xC3, and the A9
  // after it is a stray '?'. A failed sequence costs one '?' for all its bytes, but a byte that
  // can't lead costs one by itself, hence four for F5 80 80 80. Some literals are split because a
  // hex escape swallows every hex digit after it, such as the 'b' after \x0A.
  struct Case {
    std::string bytes;
    std::vector<int32_t> code_points;
  } cases[] = {
      {"A", {'A'}},
      {std::string("\0", 1), {0}},
      {"\xC3\xA9", {0xE9}},
      {"\xDF\xBF", {0x7FF}},
      {"\xE2\x82\xAC", {0x20AC}},
      {"\xEF\xBF\xBF", {0xFFFF}},
      {"\xF0\x9F\x98\x80", {0x1F600}},
      {"\xF4\x90\x80\x80", {0x110000}},       // too large: left to the readers
      {"\xC3\x28", {q}},                      // a bad sequence is consumed whole
      {"\xC3\x0A" "b", {q, 'b'}},            // even a line end inside it
      {"\xE2\x82" "A", {q}},
      {"\xC3\xC3\xA9", {0xC3, q}},     // C3 passes as a continuation
      {"\xC3\xF5", {q}},                      // F5 does not, nor C0 or C1
      {"\xE2\xC0\x80", {q}},
      {"\xE2\x82\xC1", {q}},
      {"\xC0\x80", {q, q}},                   // C0 never leads
      {"\xC1\xBF", {q, q}},
      {"\xF5\x80\x80\x80", {q, q, q, q}},
      {"\x80\xBF" "A", {q, q, 'A'}},           // stray continuation bytes
      {"\xE0\x80\xAF", {q}},                   // overlong '/'
      {"\xF0\x80\x80\x80", {q}},               // overlong zero
      {"\xC2\x80", {0x80}},
      {"\xED\xA0\x80", {q}},                   // surrogate
      {"\xED\x9F\xBF", {0xD7FF}},
      {"\xC3", {}},                            // cut short by the end of the file
      {"A\xF0\x9F\x98", {'A'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    EXPECT_EQ(decode_all(c.bytes), c.code_points);
  }
}

TEST(LineReaders, LineEndsBlankLinesAndByteOrderMarks) {
  using V = std::vector<std::string>;
  // Empty lines are skipped, and a line counts as empty once its dropped characters are gone, so
  // one of only a NUL or an accented letter vanishes in a narrow read. A byte order mark acts as a
  // line end: it parts "a" from "b", and at the start leaves just an empty line to skip.
  struct Case {
    std::string bytes;
    V lines;
  } cases[] = {
      {"", {}},
      {"\r\n\n\r", {}},
      {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"a\n\n\n\r\n b \r\n", {"a", " b "}},
      {"\xEF\xBB\xBF" "first\r\n", {"first"}},
      {"a\xEF\xBB\xBF" "b", {"a", "b"}},
      {std::string("n\0u\0l", 5), {"nul"}},
      {std::string("\0\n\0x", 4), {"x"}},
      {"caf\xC3\xA9!\n\xC3\xA9\nz", {"caf!", "z"}},  // narrow keeps ASCII only
      {"\xC3\x28\n", {"?"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    EXPECT_EQ(narrow_lines(c.bytes), c.lines);
  }
  using W = std::vector<std::u16string>;
  EXPECT_EQ(wide_lines("caf\xC3\xA9\r\n\xE2\x82\xAC\r\n"), (W{u"caf\u00e9", u"\u20ac"}));
  // U+1F600 does not fit in 16 bits and is dropped, not stored as a surrogate pair; the line
  // holding nothing else disappears.
  EXPECT_EQ(wide_lines("x\xF0\x9F\x98\x80y\n\xF0\x9F\x98\x80\nz"), (W{u"xy", u"z"}));
  EXPECT_EQ(wide_lines("\xEF\xBB\xBF\xEF\xBB\xBF" "a"), (W{u"a"}));
}

TEST(LineReaders, LongLinesAreCutButNotRunTogether) {
  // The reader must go on to the line end after reaching the limit. If it stopped there, this line
  // would come back as four pieces before "next".
  const std::string huge(TEXT_LINE_MAX * 3 + 17, 'x');
  const auto narrow = narrow_lines(huge + "\r\nnext");
  ASSERT_EQ(narrow.size(), 2u);
  EXPECT_EQ(narrow[0].size(), TEXT_LINE_MAX);
  EXPECT_EQ(narrow[1], "next");
  const auto wide = wide_lines(huge + "\nnext\n");
  ASSERT_EQ(wide.size(), 2u);
  EXPECT_EQ(wide[0].size(), TEXT_LINE_MAX);
  EXPECT_EQ(wide[1], u"next");
}

TEST(LineReaders, TheLimitCanBeRaisedAndLowered) {
  // A line at the limit is kept whole, one character more is cut; the limit
  // counts kept characters, so dropped ones (U+0000, beyond 0x7F in a narrow
  // line) do not use it up.
  const size_t above = TEXT_LINE_MAX * 2 + 5;
  const std::string big(above, 'y');
  // With 7 the long line is cut and "short" is whole; with 1 they become "y" and "s". The last two
  // limits equal the length and exceed it by one, so nothing may be cut.
  for (const size_t max : {size_t{1}, size_t{7}, TEXT_LINE_MAX + 1, above, above + 1}) {
    SCOPED_TRACE(max);
    const auto narrow = narrow_lines(big + "\r\nshort\n", max);
    ASSERT_EQ(narrow.size(), 2u);
    EXPECT_EQ(narrow[0], big.substr(0, max));
    EXPECT_EQ(narrow[1], std::string("short").substr(0, max));
    const auto wide = wide_lines(big + "\nshort", max);
    ASSERT_EQ(wide.size(), 2u);
    EXPECT_EQ(wide[0].size(), std::min(max, above));
    EXPECT_EQ(wide[1], std::u16string(u"short").substr(0, max));
  }
  // Kept are a, b and c, which fill the limit of 3, and d is cut. If the two NULs counted, the
  // line would end after "a".
  EXPECT_EQ(narrow_lines(std::string("a\0\0b\xC3\xA9" "c", 7) + "d", 3),
            (std::vector<std::string>{"abc"}));
}

TEST(LineWriters, Encoding) {
  // The values sit on both sides of each change in length: 0x7F takes one byte, 0x80 two, 0x800
  // three. Surrogates and anything from 0x10000 are refused before a byte is written, though the
  // decoder does read four-byte sequences.
  struct Case {
    uint32_t code_point;
    int result;
    std::string bytes;
  } cases[] = {
      {0x41, 0, "A"},
      {0x7F, 0, "\x7F"},
      {0x80, 0, "\xC2\x80"},
      {0x7FF, 0, "\xDF\xBF"},
      {0x800, 0, "\xE0\xA0\x80"},
      {0xD7FF, 0, "\xED\x9F\xBF"},
      {0xD800, -1, ""},
      {0xDFFF, -1, ""},
      {0xE000, 0, "\xEE\x80\x80"},
      {0xFFFF, 0, "\xEF\xBF\xBF"},
      {0x10000, -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code_point);
    ByteStream s;
    EXPECT_EQ(utf8_write_char(s.file, c.code_point), c.result);
    EXPECT_EQ(s.contents(), c.bytes);
  }
}

TEST(LineWriters, LinesAndTheirRefusals) {
  // An empty line is refused, as the readers would skip it. After a refusal the bytes already
  // written stay and no line end follows, so -1 can mean a partly written line.
  struct NarrowCase {
    std::string line;
    int result;
    std::string bytes;
  } narrow[] = {
      {"abc", 0, "abc\r\n"},
      {"", -1, ""},
      {"ab\xC3\xA9", -1, "ab"},  // stops at the first byte it refuses
  };
  for (const NarrowCase& c : narrow) {
    ByteStream s;
    EXPECT_EQ(write_line(s.file, c.line), c.result);
    EXPECT_EQ(s.contents(), c.bytes);
  }
  // The last line holds the two halves of a surrogate pair. They are not joined into one
  // character: the first is refused and only "a" is left.
  struct WideCase {
    std::u16string line;
    int result;
    std::string bytes;
  } wide[] = {
      {u"caf\u00e9 \u20ac", 0, "caf\xC3\xA9 \xE2\x82\xAC\r\n"},
      {u"", -1, ""},
      {std::u16string(u"a") + char16_t(0xD83D) + char16_t(0xDE00), -1, "a"},
  };
  for (const WideCase& c : wide) {
    ByteStream s;
    EXPECT_EQ(write_line(s.file, c.line), c.result);
    EXPECT_EQ(s.contents(), c.bytes);
  }

  // A device that refuses every byte.
  std::FILE* full = std::fopen("/dev/full", "wb");
  if (full != nullptr) {
    // Without a buffer each byte reaches the device at once and the write itself fails; with one,
    // the error could stay hidden until the stream is flushed or closed.
    std::setvbuf(full, nullptr, _IONBF, 0);
    EXPECT_EQ(write_line(full, std::string("abc")), -1);
    EXPECT_EQ(write_line(full, std::u16string(u"abc")), -1);
    EXPECT_EQ(utf8_write_char(full, 0x20AC), -1);
    std::fclose(full);
  }
}

TEST(LineWriters, EveryStorableCharacterReadsBack) {
  std::u16string all;
  // Left out are the characters that end a line and the surrogates the writer refuses; 0 is
  // dropped by the readers. The remaining 63484 must fit in TEXT_LINE_MAX, or the line would come
  // back cut. The counter is wider than char16_t, which would wrap at 0xFFFF and never end the
  // loop.
  for (uint32_t c = 1; c <= 0xFFFF; ++c) {
    if (c == '\r' || c == '\n' || c == 0xFEFF || (c >= 0xD800 && c <= 0xDFFF)) continue;
    all.push_back(static_cast<char16_t>(c));
  }
  ByteStream s;
  ASSERT_EQ(write_line(s.file, all), 0);
  const auto lines = wide_lines(s.contents());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0] == all);
}

TEST(TextFiles, OnlyPlainFilesOpen) {
  struct Case {
    const char* path;
    int why;
  } cases[] = {{"/nonexistent/file", ENOENT}, {"/dev/zero", EINVAL}, {"/", EISDIR}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Cleared so that a value left by the case before can't pass for this one's reason.
    errno = 0;
    EXPECT_EQ(open_text_file(c.path), nullptr);
    EXPECT_EQ(errno, c.why);
  }
}

TEST(TextFiles, AFifoIsTurnedAwayWithoutWaitingForAWriter) {
  TempDir dir;
  std::FILE* opened = nullptr;
  int why = 0;
  EXPECT_TRUE(gives_up_on_fifo(dir.file("p.mivo"), [&](const char* path) {
    opened = open_text_file(path);
    // Copied at once, before a later library call can change errno.
    why = errno;
  }));
  EXPECT_EQ(opened, nullptr);
  EXPECT_EQ(why, EINVAL);
  if (opened != nullptr) std::fclose(opened);
}

}  // namespace
