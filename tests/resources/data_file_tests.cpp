// The data file check and loader, the extension table and the library's
// button words. Data files are written here with the packfile API - well
// formed, cut short or bent in one place - and the built mivodata.dat is
// checked as shipped. No display: the text format is U_UNICODE as in the
// editor.
#include <allegro.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "resources/data_file.h"
#include "resources/lang.h"
#include "resources/lang_library.h"
#include "tests/fifo_reader.h"
#include "tests/temp_dir.h"

namespace {

// Runs once before the first test. Later code depends on both settings made here: gui() and
// ascii() convert to and from the 16-bit format, and bitmaps are loaded at a depth of 32.
class UnicodeNoDisplay : public ::testing::Environment {
 public:
  void SetUp() override {
    // The text format has to be in place before install_allegro, since the library converts its
    // own strings to the current format from then on.
    set_uformat(U_UNICODE);
    ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, std::atexit), 0);
    set_color_depth(32);
  }
};
// Initialising this constant registers the environment before the tests run. GoogleTest takes
// ownership of the object, so nothing here deletes it.
const auto* const allegro_env = ::testing::AddGlobalTestEnvironment(new UnicodeNoDisplay);

// An ASCII text in the current (GUI) format.
std::string gui(const std::string& ascii) {
  // Room for the widest encoding of each letter plus the terminator, all zeroed. "OK" gets (2 + 1)
  // * 2 = 6 bytes in the 16-bit format.
  std::vector<char> buffer((ascii.size() + 1) * uwidth_max(U_CURRENT), 0);
  do_uconvert(ascii.c_str(), U_ASCII, buffer.data(), U_CURRENT, static_cast<int>(buffer.size()));
  // ustrsize leaves out the terminator, so its bytes are added to the string. c_str() alone would
  // supply a single zero byte, too few to end 16-bit text, and callers that copy size() bytes rely
  // on the terminator being included.
  return std::string(buffer.data(), ustrsize(buffer.data()) + uwidth_max(U_CURRENT));
}

// A GUI-format text back in ASCII.
std::string ascii(const char* text) {
  // This must stay an array: uconvert_toascii takes the limit from sizeof. Texts over 1023 letters
  // come back cut.
  char buffer[1024];
  return uconvert_toascii(text, buffer);
}

// ---------------------------------------------------------------------------
// Writing data files

struct Prop {
  int id;
  std::string text;
  // Changes only the size field; the text is still written in full. Any negative value means "use
  // the text's size", so a negative size has to be given as its unsigned 32-bit pattern, such as
  // 0xFFFFFFFF.
  long declared = -1;  // the size as written; -1: the text's size
};

// Marks a size field that has not been overridden. It cannot be -1, because small negative sizes
// such as -5 and -100 are themselves written by test cases.
constexpr long kPayloadSize = INT32_MIN;

struct Obj {
  uint32_t type;
  std::string payload;
  std::vector<Prop> props;
  // Overriding either field leaves the payload alone, so the file then disagrees with its own
  // header. In this format a negative unpacked size marks an object compressed on its own.
  long stored = kPayloadSize;  // the size fields as written
  long unpacked = kPayloadSize;
};

// High byte first, keeping the low 16 bits: 32 gives 00 20, and -32 gives FF E0, which reads back
// as -32 when taken as signed.
std::string be16(int v) { return {char((v >> 8) & 0xFF), char(v & 0xFF)}; }

// A six-byte header (depth, width, height), then the pixels. A 2 by 2 picture with 3 bytes per
// pixel takes 6 + 12 = 18 bytes. With a zero side only the header is left, so the size still
// agrees with the dimensions.
std::string bitmap_payload(int bits, int w, int h, int pixel_bytes) {
  return be16(bits) + be16(w) + be16(h) + std::string(size_t(w) * h * pixel_bytes, '\x55');
}

// Depth 32 is stored with 3 bytes per pixel; the form with alpha is depth -32 with 4 bytes.
Obj bitmap(int w = 2, int h = 2) { return {DAT_BITMAP, bitmap_payload(32, w, h, 3), {}}; }
Obj data(const std::string& bytes = "unused") { return {DAT_DATA, bytes, {}}; }

// The editor's layout: bitmaps everywhere but 18 and 29.
std::vector<Obj> editor_layout() {
  std::vector<Obj> objects;
  for (int i = 0; i < DATA_OBJECT_COUNT; ++i)
    objects.push_back(i == 18 || i == 29 ? data() : bitmap());
  return objects;
}

// Writes objects; count < 0 writes their number as the object count.
void write_datafile(const std::string& path, const std::vector<Obj>& objects, long count = -1,
                    bool packed = false) {
  PACKFILE* f = pack_fopen(gui(path).c_str(), packed ? F_WRITE_PACKED : F_WRITE_NOPACK);
  // A failed ASSERT leaves only this helper; the calling test carries on and then fails on its own
  // checks.
  ASSERT_NE(f, nullptr) << path;
  pack_mputl(DAT_MAGIC, f);
  // The count can be false while every object is still written after it.
  pack_mputl(count < 0 ? static_cast<long>(objects.size()) : count, f);
  for (const Obj& o : objects) {
    // Properties come before the object they belong to, each as marker, id, size and text. A
    // reader learns that they are over when it meets a kind other than DAT_PROPERTY.
    for (const Prop& p : o.props) {
      pack_mputl(DAT_PROPERTY, f);
      pack_mputl(p.id, f);
      pack_mputl(p.declared >= 0 ? p.declared : static_cast<long>(p.text.size()), f);
      pack_fwrite(p.text.data(), static_cast<long>(p.text.size()), f);
    }
    pack_mputl(static_cast<long>(o.type), f);
    const long size = static_cast<long>(o.payload.size());
    // Stored size first, unpacked size second. Both default to the payload's real length, which is
    // right for an object that is not compressed.
    pack_mputl(o.stored != kPayloadSize ? o.stored : size, f);
    pack_mputl(o.unpacked != kPayloadSize ? o.unpacked : size, f);
    pack_fwrite(o.payload.data(), static_cast<long>(o.payload.size()), f);
  }
  // Closing flushes the buffered output, so the file is complete on disk before a test opens it
  // again.
  pack_fclose(f);
}

DATA_FILE_CHECK check(const std::string& path) { return check_data_file(gui(path).c_str()); }

// The library loads every file the check accepts.
void expect_loadable(const std::string& path) {
  DATAFILE* d = load_datafile(gui(path).c_str());
  ASSERT_NE(d, nullptr) << path;
  unload_datafile(d);
}

// ---------------------------------------------------------------------------
// The check

TEST(DataFileCheck, TheShippedFileHasTheEditorsLayout) {
  const std::string shipped = TALVORIC_DATA_FILE;
  ASSERT_EQ(check(shipped), DATA_FILE_OK);
  DATAFILE* d = load_datafile(gui(shipped).c_str());
  ASSERT_NE(d, nullptr);
  for (int i = 0; i < DATA_OBJECT_COUNT; ++i) {
    // These two places may hold any accepted kind, so nothing is required of them here.
    if (i == 18 || i == 29) continue;
    ASSERT_EQ(d[i].type, DAT_BITMAP) << i;
  }
  // The sizes the main dialog and the attractor list are laid out for.
  struct Size {
    int first, last, w, h;
  };
  // Both ends are inclusive. The list rows are split into 19 to 28 and 30 to 31 because 29 need
  // not be a bitmap, and the cast below is valid only for objects whose type was asserted above.
  const Size sizes[] = {{2, 3, 50, 25},   {16, 17, 50, 25}, {4, 5, 25, 50}, {10, 11, 25, 50},
                        {6, 9, 24, 24},   {12, 15, 24, 24}, {19, 28, 22, 21}, {30, 31, 22, 21}};
  for (const Size& s : sizes)
    for (int i = s.first; i <= s.last; ++i) {
      const BITMAP* b = static_cast<BITMAP*>(d[i].dat);
      EXPECT_EQ(b->w, s.w) << "object " << i;
      EXPECT_EQ(b->h, s.h) << "object " << i;
    }
  // Focused buttons look different from normal ones.
  for (int i = 2; i <= 16; i += 2) {
    BITMAP* normal = static_cast<BITMAP*>(d[i].dat);
    BITMAP* focused = static_cast<BITMAP*>(d[i + 1].dat);
    int differing = 0;
    for (int y = 0; y < normal->h; ++y)
      for (int x = 0; x < normal->w; ++x)
        if (getpixel(normal, x, y) != getpixel(focused, x, y)) ++differing;
    // More than a quarter of the pixels must differ. For a 50 by 25 button that is 1250 / 4 = 312,
    // so at least 313.
    EXPECT_GT(differing, normal->w * normal->h / 4) << "objects " << i << ", " << i + 1;
  }
  // The library returns an empty string for a property that is not there, so text that is not
  // empty shows it is present.
  EXPECT_FALSE(ascii(get_datafile_property(&d[1], DAT_ID('A', 'U', 'T', 'H'))).empty());
  EXPECT_FALSE(ascii(get_datafile_property(&d[1], DAT_ID('M', 'A', 'I', 'L'))).empty());
  EXPECT_FALSE(ascii(get_datafile_property(&d[1], DAT_ID('H', 'O', 'M', 'E'))).empty());
  EXPECT_FALSE(ascii(get_datafile_property(&d[0], DAT_ID('H', 'O', 'M', 'E'))).empty());
  unload_datafile(d);
}

struct FileCase {
  const char* what;
  std::function<void(std::vector<Obj>&)> bend;  // changes the editor's layout
  DATA_FILE_CHECK expected;
};

TEST(DataFileCheck, EachBentPlaceIsFoundAndGoodVariantsPass) {
  // Sizes are computed after bending, so a case such as "one pixel byte short" has true size
  // fields and is wrong only against width times height: 17 bytes where 18 are needed. Likewise
  // "31 objects" has a true count. In "a property running into the object" the text is 1 byte but
  // 9 are declared, so 8 more are swallowed: the object's kind and stored size. Reading then
  // resumes in the middle of its header.
  const FileCase cases[] = {
      {"the editor's layout", [](std::vector<Obj>&) {}, DATA_FILE_OK},
      {"extra objects after the 32", [](std::vector<Obj>& o) { o.push_back(data()); }, DATA_FILE_OK},
      {"a bitmap in an unused place", [](std::vector<Obj>& o) { o[18] = bitmap(); }, DATA_FILE_OK},
      {"8-bit and RGBA bitmaps",
       [](std::vector<Obj>& o) {
         // Payloads of 6 + 6, 6 + 24 and 6 + 12 bytes: the bytes per pixel follow from the depth,
         // and the check has to work them out for each one.
         o[0].payload = bitmap_payload(8, 3, 2, 1);
         o[1].payload = bitmap_payload(-32, 3, 2, 4);
         o[2].payload = bitmap_payload(16, 3, 2, 2);
       },
       DATA_FILE_OK},
      {"properties",
       [](std::vector<Obj>& o) { o[1].props = {{DAT_ID('A', 'U', 'T', 'H'), "someone"}}; },
       DATA_FILE_OK},
      {"31 objects", [](std::vector<Obj>& o) { o.pop_back(); }, DATA_FILE_DAMAGED},
      {"data where a bitmap belongs", [](std::vector<Obj>& o) { o[5] = data(); }, DATA_FILE_DAMAGED},
      {"data as the last picture", [](std::vector<Obj>& o) { o[31] = data(); }, DATA_FILE_DAMAGED},
      {"other kinds in the unused places",
       [](std::vector<Obj>& o) {
         // 256 colours of three bytes each.
         o[18] = {DAT_PALETTE, std::string(256 * 3, '\x10'), {}};
         // A kind the library has no loader for is read as plain bytes, which is why an unknown id
         // is acceptable in a place nobody draws from.
         o[29] = {DAT_ID('X', 'Y', 'Z', '!'), "anything", {}};
         o.push_back({DAT_ID('i', 'n', 'f', 'o'), "grabber notes", {}});
         o.push_back({DAT_FLI, std::string(40, '\0'), {}});
         // Past the 32 a bitmap may have any size, but its payload must still match its
         // dimensions.
         o.push_back(bitmap(3, 1));
       },
       DATA_FILE_OK},
      {"an empty object in an unused place", [](std::vector<Obj>& o) { o[18] = data(""); },
       DATA_FILE_OK},
      {"a property longer than any text shown",
       [](std::vector<Obj>& o) { o[1].props = {{DAT_ID('H', 'O', 'M', 'E'), std::string(70000, 'h')}}; },
       DATA_FILE_OK},
      {"a palette where a bitmap belongs",
       [](std::vector<Obj>& o) { o[12] = {DAT_PALETTE, std::string(256 * 3, '\x10'), {}}; },
       DATA_FILE_DAMAGED},
      {"a font in an unused place",
       [](std::vector<Obj>& o) { o[29] = {DAT_FONT, "xx", {}}; }, DATA_FILE_DAMAGED},
      {"a font after the 32", [](std::vector<Obj>& o) { o.push_back({DAT_FONT, "xx", {}}); },
       DATA_FILE_DAMAGED},
      {"a nested data file",
       [](std::vector<Obj>& o) { o[18] = {DAT_FILE, std::string(4, '\0'), {}}; },
       DATA_FILE_DAMAGED},
      {"a sample", [](std::vector<Obj>& o) { o[18] = {DAT_SAMPLE, std::string(8, '\0'), {}}; },
       DATA_FILE_DAMAGED},
      {"a MIDI tune", [](std::vector<Obj>& o) { o[29] = {DAT_MIDI, std::string(8, '\0'), {}}; },
       DATA_FILE_DAMAGED},
      {"an RLE sprite",
       [](std::vector<Obj>& o) { o.push_back({DAT_RLE_SPRITE, std::string(8, '\0'), {}}); },
       DATA_FILE_DAMAGED},
      {"a compiled sprite",
       [](std::vector<Obj>& o) { o.push_back({DAT_C_SPRITE, std::string(8, '\0'), {}}); },
       DATA_FILE_DAMAGED},
      {"a mode-X sprite",
       [](std::vector<Obj>& o) { o.push_back({DAT_XC_SPRITE, std::string(8, '\0'), {}}); },
       DATA_FILE_DAMAGED},
      {"the table's end marker as a kind",
       [](std::vector<Obj>& o) { o.push_back({0xFFFFFFFFu, "xx", {}}); }, DATA_FILE_DAMAGED},
      {"a property named like the end marker",
       [](std::vector<Obj>& o) { o[2].props = {{DAT_END, "xx"}}; }, DATA_FILE_DAMAGED},
      {"zero width", [](std::vector<Obj>& o) { o[3].payload = bitmap_payload(32, 0, 4, 3); },
       DATA_FILE_DAMAGED},
      {"zero height", [](std::vector<Obj>& o) { o[3].payload = bitmap_payload(32, 4, 0, 3); },
       DATA_FILE_DAMAGED},
      {"an unknown depth", [](std::vector<Obj>& o) { o[3].payload = bitmap_payload(12, 2, 2, 2); },
       DATA_FILE_DAMAGED},
      {"a huge bitmap with few pixels",
       [](std::vector<Obj>& o) { o[3].payload = be16(32) + be16(65535) + be16(65535) + "abc"; },
       DATA_FILE_DAMAGED},
      {"one pixel byte short",
       [](std::vector<Obj>& o) { o[7].payload.pop_back(); }, DATA_FILE_DAMAGED},
      {"one pixel byte too many",
       [](std::vector<Obj>& o) { o[7].payload.push_back('x'); }, DATA_FILE_DAMAGED},
      {"stored size past the end", [](std::vector<Obj>& o) { o[31].stored = 1 << 30; },
       DATA_FILE_DAMAGED},
      {"negative stored size", [](std::vector<Obj>& o) { o[18].stored = -5; }, DATA_FILE_DAMAGED},
      {"a compressed object", [](std::vector<Obj>& o) { o[18].unpacked = -100; },
       DATA_FILE_DAMAGED},
      {"a property longer than the file",
       [](std::vector<Obj>& o) { o[0].props = {{DAT_ID('H', 'O', 'M', 'E'), "x", 0x7FFFFFFF}}; },
       DATA_FILE_DAMAGED},
      {"a property size the library reads as negative",
       [](std::vector<Obj>& o) { o[0].props = {{DAT_ID('H', 'O', 'M', 'E'), "x", 0xFFFFFFFFL}}; },
       DATA_FILE_DAMAGED},
      {"a property running into the object",
       [](std::vector<Obj>& o) { o[0].props = {{DAT_ID('H', 'O', 'M', 'E'), "x", 9}}; },
       DATA_FILE_DAMAGED},
  };
  TempDir dir;
  for (const FileCase& c : cases) {
    // A fresh layout for each case, so that one bend never carries over into the next.
    std::vector<Obj> objects = editor_layout();
    c.bend(objects);
    const std::string path = dir.file("case.dat");
    write_datafile(path, objects);
    // EXPECT rather than ASSERT, so one wrong answer does not hide the remaining cases; the case's
    // name says which failed.
    EXPECT_EQ(check(path), c.expected) << c.what;
    // Ties the check to the library: accepting a file that load_datafile refuses fails here as
    // well.
    if (c.expected == DATA_FILE_OK) expect_loadable(path);
  }
}

TEST(DataFileCheck, CountsThatPromiseMoreOrFewerObjects) {
  TempDir dir;
  const std::string path = dir.file("count.dat");
  // 0xFFFFFFFF is -1 as a 32-bit count.
  for (long count : {33L, 1000000L, 2147483647L, 0xFFFFFFFFL, 31L, 0L}) {
    write_datafile(path, editor_layout(), count);
    EXPECT_EQ(check(path), DATA_FILE_DAMAGED) << count;
  }
}

TEST(DataFileCheck, WholeFileCompressionIsUndone) {
  TempDir dir;
  const std::string path = dir.file("packed.dat");
  // The -1 keeps the true count; only the packing differs. The objects' size fields count unpacked
  // bytes, so they do not fit the file's length on disk.
  write_datafile(path, editor_layout(), -1, true);
  EXPECT_EQ(check(path), DATA_FILE_OK);
  expect_loadable(path);
}

// A packed stream made by hand, in the library's form: a flag byte for
// every eight items (bit set: one byte as it is), then the items; a copy
// is two bytes, twelve bits of where it reads in the window and four of its
// length less 3. The unpacker's window is zero but for its last 18 bytes,
// 4078 to 4095, which the first bytes unpacked fill.
struct PackedItem {
  bool copy;
  int value;  // the byte, or where the copy reads
  int length;
};

std::string pack_by_hand(const std::vector<PackedItem>& items) {
  std::string out = "slh!";
  for (size_t first = 0; first < items.size(); first += 8) {
    int flags = 0;
    std::string group;
    for (size_t i = first; i < items.size() && i < first + 8; ++i) {
      const PackedItem& item = items[i];
      if (!item.copy) {
        flags |= 1 << (i - first);
        group += static_cast<char>(item.value);
      } else {
        group += static_cast<char>(item.value & 0xFF);
        group += static_cast<char>(((item.value >> 4) & 0xF0) | (item.length - 3));
      }
    }
    out += static_cast<char>(flags);
    out += group;
  }
  return out;
}

// The data file's bytes after the magic as single bytes, from byte first on,
// behind the items given.
std::vector<PackedItem> as_bytes(std::vector<PackedItem> items, const std::string& body,
                                 size_t first) {
  for (size_t i = first; i < body.size(); ++i) {
    items.push_back({false, static_cast<unsigned char>(body[i]), 0});
  }
  return items;
}

// What a packed file's stream reads of the unpacker's window must be what
// it wrote there or what the library zeroed: a copy that reads one of the
// last 18 bytes before they are written would read whatever the memory
// held, and the loader could see another file than the check. Such a file
// is damaged, though with a zeroed window it would unpack to a good one.
TEST(DataFileCheck, PackedStreamsReadOnlyWhatTheyWrote) {
  TempDir dir;
  write_datafile(dir.file("plain.dat"), editor_layout());
  const std::string body = dir.read("plain.dat").substr(4);  // after "slh."
  // "ALL.", the object count 00 00 00 20, "BMP ", its sizes 00 00 00 12 twice.
  ASSERT_EQ(body.substr(0, 8), std::string("ALL.\0\0\0\x20", 8));
  ASSERT_EQ(body.substr(12, 8), std::string("\0\0\0\x12\0\0\0\x12", 8));
  const std::vector<PackedItem> head = {{false, 'A', 0}, {false, 'L', 0}, {false, 'L', 0},
                                        {false, '.', 0}};
  struct Case {
    const char* what;
    std::vector<PackedItem> items;
    DATA_FILE_CHECK expected;
  };
  std::vector<PackedItem> sixteen = head;
  for (size_t i = 4; i < 16; ++i) {
    sixteen.push_back({false, static_cast<unsigned char>(body[i]), 0});
  }
  sixteen.push_back({true, 4078 + 12, 3});  // the zeros of the first size, written already
  const Case cases[] = {
      {"single bytes only", as_bytes({}, body, 0), DATA_FILE_OK},
      {"the count's zeros copied from the start of the window", [&] {
         std::vector<PackedItem> items = head;
         items.push_back({true, 0, 3});
         return as_bytes(items, body, 7);
       }(),
       DATA_FILE_OK},
      {"zeros copied from what the stream wrote", as_bytes(sixteen, body, 19), DATA_FILE_OK},
      {"the count's zeros from bytes not written yet", [&] {
         std::vector<PackedItem> items = head;
         items.push_back({true, 4078 + 4, 3});
         return as_bytes(items, body, 7);
       }(),
       DATA_FILE_DAMAGED},
      {"zeros copied from past what the stream wrote", [&] {
         std::vector<PackedItem> items(sixteen.begin(), sixteen.end() - 1);
         items.push_back({true, 4078 + 17, 3});
         return as_bytes(items, body, 19);
       }(),
       DATA_FILE_DAMAGED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.write("packed.dat", pack_by_hand(c.items));
    EXPECT_EQ(check(path), c.expected);
    if (c.expected == DATA_FILE_OK) expect_loadable(path);
  }
}

TEST(DataFileCheck, EveryCutOfAGoodFileIsDamaged) {
  TempDir dir;
  write_datafile(dir.file("whole.dat"), editor_layout());
  const std::string whole = dir.read("whole.dat");
  // Guards against an empty or tiny file, with which the loop below would pass while testing next
  // to nothing.
  ASSERT_GT(whole.size(), 100u);
  // Stops one short of the full length, since the uncut file is good. Cut 0 is an empty file.
  for (size_t n = 0; n < whole.size(); ++n) {
    const std::string path = dir.write("cut.dat", whole.substr(0, n));
    // ASSERT ends the test at the first wrong cut instead of repeating the failure for hundreds of
    // lengths.
    ASSERT_EQ(check(path), DATA_FILE_DAMAGED) << "cut after " << n << " bytes";
  }
}

TEST(DataFileCheck, CutsOfTheShippedFileAreDamaged) {
  TempDir dir;
  std::ifstream in(TALVORIC_DATA_FILE, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(whole.size(), 1000u);
  // From an empty file to one that lacks just its last byte. In an unpacked file, 4 ends after the
  // pack magic and 12 after the object count, before the first object.
  for (size_t n : {size_t{0}, size_t{4}, size_t{12}, size_t{5000}, whole.size() / 2,
                   whole.size() - 1}) {
    const std::string path = dir.write("cut.dat", whole.substr(0, n));
    EXPECT_EQ(check(path), DATA_FILE_DAMAGED) << "cut after " << n << " bytes";
  }
}

TEST(DataFileCheck, MissingAndForeignFiles) {
  TempDir dir;
  EXPECT_EQ(check(dir.file("nothing-here.dat")), DATA_FILE_MISSING);
  // A folder exists but is no file to read, so it counts as missing, not damaged.
  EXPECT_EQ(check(dir.path), DATA_FILE_MISSING);
  EXPECT_EQ(check(dir.write("empty.dat", "")), DATA_FILE_DAMAGED);
  EXPECT_EQ(check(dir.write("text.dat", "Talvoric language file\nbeta2\n")), DATA_FILE_DAMAGED);
  // The right file magic, then something other than a data file.
  EXPECT_EQ(check(dir.write("magic.dat", std::string("slh.") + "not a datafile")),
            DATA_FILE_DAMAGED);
}

TEST(DataFileCheck, AFifoIsMissingAtOnce) {
  TempDir dir;
  // Starts at a value other than the expected one, so the test fails if the check never gets to
  // answer.
  DATA_FILE_CHECK result = DATA_FILE_OK;
  // Opening a FIFO for reading normally blocks until a writer appears; the check must return
  // without waiting for one.
  EXPECT_TRUE(gives_up_on_fifo(dir.file("mivodata.dat"),
                               [&](const char* path) { result = check(path); }));
  EXPECT_EQ(result, DATA_FILE_MISSING);
}

// ---------------------------------------------------------------------------
// Loading at start-up

// Runs the start-up loader in a folder holding the given data file.
class LoadDataFile : public ::testing::Test {
 protected:
  // load_in changes the working folder of the whole process, so the old one is kept for TearDown
  // to restore.
  void SetUp() override { previous_ = std::filesystem::current_path(); }
  void TearDown() override {
    // Runs even when an ASSERT ended the test early. One test has already unloaded by this point,
    // so unload_data_file must accept a second call.
    unload_data_file();
    std::filesystem::current_path(previous_);
  }
  int load_in(const TempDir& dir) {
    // The loader is given a relative name, so the folder has to be changed before the call.
    std::filesystem::current_path(dir.path);
    return load_data_file("./mivodata.dat");
  }
  std::filesystem::path previous_;
};

TEST_F(LoadDataFile, FillsTheAboutTextsFromTheProperties) {
  TempDir dir;
  std::vector<Obj> objects = editor_layout();
  // HOME appears on two objects: the one on object 0 becomes about_home_2, the one on object 1
  // about_home_1. Different addresses reveal a mix-up.
  objects[0].props = {{DAT_ID('H', 'O', 'M', 'E'), "https://second.example"}};
  objects[1].props = {{DAT_ID('A', 'U', 'T', 'H'), "An Author"},
                      {DAT_ID('M', 'A', 'I', 'L'), "author@example.org"},
                      {DAT_ID('H', 'O', 'M', 'E'), "https://first.example"}};
  write_datafile(dir.file("mivodata.dat"), objects);
  ASSERT_EQ(load_in(dir), 0);
  ASSERT_NE(data_file, nullptr);
  // The title does not come from a property; nothing written above contains it.
  EXPECT_EQ(ascii(about_title), "Talvoric (beta2)");
  EXPECT_EQ(ascii(about_author), "An Author");
  EXPECT_EQ(ascii(about_contact), "author@example.org");
  EXPECT_EQ(ascii(about_home_1), "https://first.example");
  EXPECT_EQ(ascii(about_home_2), "https://second.example");
  unload_data_file();
  // The pointer is reset as well as the data released, so later code can tell that nothing is
  // loaded.
  EXPECT_EQ(data_file, nullptr);
}

TEST_F(LoadDataFile, MissingPropertiesGiveEmptyTextsAndLongOnesAreCut) {
  TempDir dir;
  std::vector<Obj> objects = editor_layout();
  // Far longer than the buffer, and than any text the about dialog shows.
  std::string long_text;
  // Repeating digits make the position visible: with 119 characters kept, the last is number 118
  // counting from zero, an 8. A run of one letter would not show a shifted start.
  for (int i = 0; long_text.size() < 100000; ++i) long_text += std::to_string(i % 10);
  objects[1].props = {{DAT_ID('M', 'A', 'I', 'L'), long_text}};
  write_datafile(dir.file("mivodata.dat"), objects);
  // Leftover bytes from before the load. Object 1 has no AUTH here, so the loader must write an
  // empty text itself, not leave the buffer as it was.
  std::memset(about_author, 'x', sizeof about_author);
  ASSERT_EQ(load_in(dir), 0);
  EXPECT_EQ(ascii(about_author), "");
  EXPECT_EQ(ascii(about_home_2), "");
  // 240 bytes of 16-bit characters: 119 letters and the terminator.
  const int fit = ABOUT_TEXT_SIZE / uwidth_max(U_CURRENT) - 1;
  EXPECT_EQ(ascii(about_contact), long_text.substr(0, fit));
}

TEST_F(LoadDataFile, ObjectsOfOtherKindsInTheUnusedPlacesAreKeptAndReleased) {
  TempDir dir;
  std::vector<Obj> objects = editor_layout();
  objects[18] = {DAT_PALETTE, std::string(256 * 3, '\x20'), {}};
  // A property on an object of unknown kind, so releasing has to cover both its bytes and its
  // property list.
  objects[29] = {DAT_ID('N', 'O', 'T', 'E'), "a note", {{DAT_NAME, "NOTE_1"}}};
  objects.push_back({DAT_DATA, "more", {}});
  objects.push_back(bitmap(5, 4));
  write_datafile(dir.file("mivodata.dat"), objects);
  ASSERT_EQ(load_in(dir), 0);
  ASSERT_NE(data_file, nullptr);
  int count = 0;
  while (data_file[count].type != DAT_END) ++count;
  // The library ends its object array with a DAT_END entry, so the walk gives 32 + 2 = 34.
  EXPECT_EQ(count, DATA_OBJECT_COUNT + 2);
  EXPECT_EQ(data_file[29].size, 6);
  // The object is raw bytes with no terminator promised, hence the explicit length of 6.
  EXPECT_EQ(std::string(static_cast<const char*>(data_file[29].dat), 6), "a note");
  // Index 33, the last object written: the bitmap is recognised behind the plain data as well.
  EXPECT_EQ(data_file[DATA_OBJECT_COUNT + 1].type, DAT_BITMAP);
  // Unloading releases all of them (the leak checker watches).
}

// ---------------------------------------------------------------------------
// Extensions and the library's words

TEST(FileExt, SixZeroFilledExtensionsWithASpareCharacter) {
  const char* const expected[FILE_EXT_COUNT] = {"bmp", "pcx", "tga", "mivo", "sarnix_lang", "cpp",
                                                "png"};
  file_ext_clear();
  ASSERT_EQ(file_ext_build(), 0);
  for (int i = 0; i < FILE_EXT_COUNT; ++i) {
    ASSERT_NE(file_ext[i], nullptr) << i;
    EXPECT_EQ(ascii(file_ext[i]), expected[i]);
    // Everything after the text up to (letters + 2) characters is zero;
    // reading it also proves the entry is that large.
    const size_t size = (std::strlen(expected[i]) + 2) * uwidth_max(U_CURRENT);
    for (size_t b = ustrsize(file_ext[i]); b < size; ++b)
      EXPECT_EQ(file_ext[i][b], 0) << expected[i] << " byte " << b;
    // Flows compare extensions without regard to case.
    EXPECT_EQ(ustricmp(file_ext[i], gui(expected[i]).c_str()), 0);
  }
  EXPECT_EQ(ustricmp(file_ext[FILE_EXT_MIVO], gui("MIVO").c_str()), 0);
  file_ext_free();
  for (char* e : file_ext) EXPECT_EQ(e, nullptr);
}

TEST(LibraryTexts, OkAndCancelComeFromTheLanguage) {
  lang_clear(lang_text);
  const std::string ok = gui("Fine"), cancel = gui("Never mind");
  // ok.size() already includes the terminator: "Fine" is 8 + 2 = 10 bytes. The arrays belong to
  // lang_text from here on and are released by lang_free, not by this test.
  lang_text[24] = new char[ok.size()];
  lang_text[25] = new char[cancel.size()];
  std::memcpy(lang_text[24], ok.data(), ok.size());
  std::memcpy(lang_text[25], cancel.data(), cancel.size());
  // Entry 24 supplies the word for OK and entry 25 the one for Cancel.
  lang_set_library_texts();
  EXPECT_EQ(ascii(get_config_text("OK")), "Fine");
  EXPECT_EQ(ascii(get_config_text("Cancel")), "Never mind");
  lang_free(lang_text);

  // Without the entries the words are empty rather than garbage.
  lang_set_library_texts();
  // get_config_text hands back the word it was asked for when it has no translation, so an empty
  // answer shows that the second call replaced "Fine" with an empty text.
  EXPECT_EQ(ascii(get_config_text("OK")), "");
}

}  // namespace
