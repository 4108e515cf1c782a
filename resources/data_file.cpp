// The data file and the extension table.
//
// Sections: [state] [structure check] [loading] [extensions]
#include "resources/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>


// ---------------------------------------------------------------------------
// [state]

DATAFILE* data_file = nullptr;

char about_title[ABOUT_TEXT_SIZE];
char about_author[ABOUT_TEXT_SIZE];
char about_contact[ABOUT_TEXT_SIZE];
char about_home_1[ABOUT_TEXT_SIZE];
char about_home_2[ABOUT_TEXT_SIZE];

char* file_ext[FILE_EXT_COUNT];

namespace {


// ---------------------------------------------------------------------------
// [structure check]

// Bitmap objects are required at every index the editor draws from; the
// two unused ones are like everything after the 32.
bool bitmap_required(long index) {
  return index < DATA_OBJECT_COUNT && data_object_is_picture(static_cast<int>(index));
}

// Whether the library loads an object of this kind, in a place the editor
// does not use, as nothing but its bytes. Nested files, fonts, sounds and
// sprites have loaders of their own that trust the file as much as the
// bitmap loader does (bitmaps are checked on their own), and the editor
// uses none of them. The id of the loaded table's end marker would end the
// table early, hiding the objects after it from the unloader.
bool loaded_as_bytes(uint32_t type) {
  const int refused[] = {DAT_FILE,       DAT_FONT,     DAT_SAMPLE,    DAT_MIDI,
                         DAT_RLE_SPRITE, DAT_C_SPRITE, DAT_XC_SPRITE, DAT_END};
  for (int kind : refused)
    if (type == static_cast<uint32_t>(kind)) return false;
  return true;
}

// Bytes per stored pixel for a bitmap depth; 0 for a depth the format does
// not have. True colour is stored as R, G, B; -32 adds alpha.
int stored_pixel_bytes(int bits) {
  switch (bits) {
    case 8: return 1;
    case 15:
    case 16: return 2;
    case 24:
    case 32: return 3;
    case -32: return 4;
    default: return 0;
  }
}

// The library reads a property's size as an int and adds one for the
// terminator. Any size that is really in the file is fine otherwise: the
// about texts cut what they show at their buffer's end.
constexpr uint32_t kMaxPropertySize = INT_MAX - 1;

// Reads a data file front to back through the library's packed-file layer,
// which undoes whole-file compression. Every length is checked before it is
// used and payloads are skipped through a fixed buffer, so nothing grows
// with what the file claims.
class DataFileReader {
 public:
  explicit DataFileReader(PACKFILE* f) : f_(f) {}

  bool u32(uint32_t& v) {
    unsigned char b[4];
    if (!bytes(b, 4)) return false;
    v = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
    return true;
  }
  bool s32(int32_t& v) {
    uint32_t u;
    if (!u32(u)) return false;
    v = static_cast<int32_t>(u);
    return true;
  }
  bool s16(int& v) {
    unsigned char b[2];
    if (!bytes(b, 2)) return false;
    v = static_cast<int16_t>((b[0] << 8) | b[1]);
    return true;
  }
  bool u16(int& v) {
    unsigned char b[2];
    if (!bytes(b, 2)) return false;
    v = (b[0] << 8) | b[1];
    return true;
  }
  bool skip(uint32_t n) {
    unsigned char scratch[4096];
    while (n > 0) {
      const uint32_t step = n < sizeof scratch ? n : static_cast<uint32_t>(sizeof scratch);
      if (!bytes(scratch, step)) return false;
      n -= step;
    }
    return true;
  }

 private:
  bool bytes(unsigned char* out, uint32_t n) {
    return pack_fread(out, static_cast<long>(n), f_) == static_cast<long>(n);
  }
  PACKFILE* f_;
};

// One bitmap payload of `size` bytes: depth, width, height, then exactly
// width x height stored pixels. The library builds the bitmap with an int
// byte count, so its in-memory size must stay below INT_MAX as well.
bool check_bitmap(DataFileReader& in, uint32_t size) {
  int bits, w, h;
  if (size < 6 || !in.s16(bits) || !in.u16(w) || !in.u16(h)) return false;
  const int pixel_bytes = stored_pixel_bytes(bits);
  if (pixel_bytes == 0 || w < 1 || h < 1) return false;
  const int64_t pixels = int64_t{w} * h;
  if (pixels * 4 > INT_MAX) return false;
  if (6 + pixels * pixel_bytes != int64_t{size}) return false;
  return in.skip(size - 6);
}

bool check_objects(DataFileReader& in) {
  uint32_t magic;
  int32_t count;
  if (!in.u32(magic) || magic != static_cast<uint32_t>(DAT_MAGIC)) return false;
  if (!in.s32(count) || count < DATA_OBJECT_COUNT) return false;
  for (long index = 0; index < count; ++index) {
    uint32_t type;
    if (!in.u32(type)) return false;
    while (type == static_cast<uint32_t>(DAT_PROPERTY)) {
      uint32_t id, size;
      // A property named like the end marker would end the object's property
      // list early, and the ones after it would never be freed.
      if (!in.u32(id) || id == static_cast<uint32_t>(DAT_END)) return false;
      if (!in.u32(size) || size > kMaxPropertySize || !in.skip(size)) return false;
      if (!in.u32(type)) return false;
    }
    int32_t stored, unpacked;
    if (!in.s32(stored) || !in.s32(unpacked)) return false;
    // A negative unpacked size marks a compressed object; the editor's file
    // has none, and its true size could not be checked without unpacking.
    if (stored < 0 || unpacked != stored) return false;
    const uint32_t size = static_cast<uint32_t>(stored);
    if (type == static_cast<uint32_t>(DAT_BITMAP)) {
      if (!check_bitmap(in, size)) return false;
    } else {
      if (bitmap_required(index) || !loaded_as_bytes(type) || !in.skip(size)) return false;
    }
  }
  return true;
}

// The library's unpacker of whole-file compression (LZSS): a window of 4096
// bytes that it fills with zeros but for its last 18, where the first bytes
// unpacked go; the stream copies runs of 3 to 18 bytes from anywhere in the
// window. A run that reads one of those 18 before the stream has written it
// reads whatever the memory held: the check and the loader, each with a
// window of its own, would then unpack different files, and the loader may
// build what the check never saw.
constexpr int kWindowSize = 4096;
constexpr int kFirstWritten = kWindowSize - 18;  // where unpacking starts

// False when the packed stream after the magic (its first bytes, as many as
// there are up to size) reads a byte of the window that neither the library
// zeroed nor the stream wrote. Only the first 18 bytes unpacked can: from
// then on every byte of the window is one or the other.
bool packed_reads_only_what_it_wrote(const unsigned char* stream, size_t size) {
  size_t at = 0;
  int written = 0;
  auto next = [&](int& byte) {
    if (at >= size) return false;
    byte = stream[at++];
    return true;
  };
  while (written < kWindowSize - kFirstWritten) {
    int flags;
    if (!next(flags)) return true;  // the stream ends: nothing more is read
    for (int item = 0; item < 8 && written < kWindowSize - kFirstWritten; ++item) {
      int low, high;
      if ((flags >> item) & 1) {  // one byte as it is
        if (!next(low)) return true;
        ++written;
        continue;
      }
      if (!next(low) || !next(high)) return true;
      const int from = low | ((high & 0xF0) << 4);
      const int length = (high & 0x0F) + 3;
      for (int k = 0; k < length; ++k) {
        const int read_at = (from + k) & (kWindowSize - 1);
        if (read_at >= kFirstWritten + written) return false;
        ++written;
      }
    }
  }
  return true;
}

// True when path (in the GUI text format) names a plain file, and, if the
// file is packed, its stream never reads what it has not written (see
// packed_reads_only_what_it_wrote); damaged is set when only the latter
// fails. The library opens files the blocking way, so a FIFO in the file's
// place would hold start-up until something wrote to it; the kind is
// checked first with an open that does not wait.
bool is_plain_file(const char* path, bool& damaged) {
  damaged = false;
  char name[4096];
  uconvert(path, U_CURRENT, name, get_filename_encoding(), sizeof name);
  const int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  const bool plain = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (plain) {
    // The magic and far more of the stream than its first 18 bytes take.
    unsigned char head[4 + 64];
    ssize_t n;
    do {
      n = pread(fd, head, sizeof head, 0);
    } while (n < 0 && errno == EINTR);
    const uint32_t magic = n >= 4 ? (uint32_t{head[0]} << 24) | (uint32_t{head[1]} << 16) |
                                        (uint32_t{head[2]} << 8) | head[3]
                                  : 0;
    if (n < 0) {
      damaged = true;
    } else if (magic == static_cast<uint32_t>(F_PACK_MAGIC)) {
      damaged = !packed_reads_only_what_it_wrote(head + 4, static_cast<size_t>(n) - 4);
    }
  }
  close(fd);
  return plain;
}

// The loaded file has the layout the editor relies on.
bool loaded_layout_ok(const DATAFILE* d) {
  int count = 0;
  while (d[count].type != DAT_END) ++count;
  if (count < DATA_OBJECT_COUNT) return false;
  for (int i = 0; i < DATA_OBJECT_COUNT; ++i)
    if (bitmap_required(i) && (d[i].type != DAT_BITMAP || d[i].dat == nullptr)) return false;
  return true;
}

void copy_property(char* buffer, int object, int id) {
  std::memset(buffer, 0, ABOUT_TEXT_SIZE);
  do_uconvert(get_datafile_property(&data_file[object], id), U_CURRENT, buffer, U_CURRENT,
              ABOUT_TEXT_SIZE);
}

}  // namespace

DATA_FILE_CHECK check_data_file(const char* path) {
  bool damaged = false;
  if (!is_plain_file(path, damaged)) return DATA_FILE_MISSING;
  if (damaged) return DATA_FILE_DAMAGED;
  errno = 0;
  PACKFILE* f = pack_fopen(path, F_READ_PACKED);
  if (f == nullptr) return errno == EDOM ? DATA_FILE_DAMAGED : DATA_FILE_MISSING;
  DataFileReader in(f);
  const bool ok = check_objects(in);
  pack_fclose(f);
  return ok ? DATA_FILE_OK : DATA_FILE_DAMAGED;
}

// ---------------------------------------------------------------------------
// [loading]

int load_data_file(const char* file_name) {
  data_file = nullptr;
  const size_t size =
      (std::strlen(file_name) + 1) * static_cast<size_t>(uwidth_max(U_CURRENT));
  char* path = static_cast<char*>(std::calloc(size, 1));
  if (path == nullptr) return DATA_LOAD_NO_MEMORY;
  do_uconvert(file_name, get_filename_encoding(), path, U_CURRENT, static_cast<int>(size));

  const DATA_FILE_CHECK check = check_data_file(path);
  if (check == DATA_FILE_OK) data_file = load_datafile(path);
  std::free(path);

  if (data_file != nullptr && !loaded_layout_ok(data_file)) {
    unload_datafile(data_file);
    data_file = nullptr;
  }
  if (data_file == nullptr) return check == DATA_FILE_DAMAGED ? DATA_LOAD_DAMAGED : DATA_LOAD_MISSING;

  copy_property(about_author, DATA_ABOUT_PICTURE_1, DATA_PROPERTY_AUTHOR);
  copy_property(about_contact, DATA_ABOUT_PICTURE_1, DATA_PROPERTY_CONTACT);
  copy_property(about_home_1, DATA_ABOUT_PICTURE_1, DATA_PROPERTY_HOME);
  copy_property(about_home_2, DATA_ABOUT_PICTURE_0, DATA_PROPERTY_HOME);
  std::memset(about_title, 0, ABOUT_TEXT_SIZE);
  do_uconvert("Talvoric (beta2)", U_ASCII, about_title, U_CURRENT, ABOUT_TEXT_SIZE);
  return DATA_LOAD_OK;
}

void unload_data_file() {
  if (data_file != nullptr) unload_datafile(data_file);
  data_file = nullptr;
}

// ---------------------------------------------------------------------------
// [extensions]

namespace {

const char* const kExtensions[FILE_EXT_COUNT] = {"bmp", "pcx", "tga", "mivo", "sarnix_lang", "cpp",
                                                  "png"};

}  // namespace

void file_ext_clear() {
  for (char*& e : file_ext) e = nullptr;
}

int file_ext_build() {
  bool failed = false;
  for (int i = 0; i < FILE_EXT_COUNT; ++i) {
    // One spare character beyond the terminator, as the selectors expect.
    const size_t size = (std::strlen(kExtensions[i]) + 2) * static_cast<size_t>(uwidth_max(U_CURRENT));
    file_ext[i] = static_cast<char*>(std::calloc(size, 1));
    if (file_ext[i] == nullptr) {
      failed = true;
      continue;
    }
    do_uconvert(kExtensions[i], U_ASCII, file_ext[i], U_CURRENT, static_cast<int>(size));
  }
  if (failed) {
    file_ext_free();
    return -1;
  }
  return 0;
}

void file_ext_free() {
  for (char* e : file_ext) std::free(e);
  file_ext_clear();
}
