#include "document/picture_stream.h"

#include <fcntl.h>
#include <png.h>
#include <sched.h>
#include <strings.h>
#include <zlib.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <new>

#include "document/png_deep.h"
#include "document/text_lines.h"

namespace {

void put_le16(unsigned char* p, unsigned v) {
  p[0] = static_cast<unsigned char>(v & 0xFF);
  p[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}

void put_le32(unsigned char* p, unsigned long v) {
  put_le16(p, static_cast<unsigned>(v & 0xFFFF));
  put_le16(p + 2, static_cast<unsigned>((v >> 16) & 0xFFFF));
}

unsigned char red(int c) { return static_cast<unsigned char>((c >> 16) & 0xFF); }
unsigned char green(int c) { return static_cast<unsigned char>((c >> 8) & 0xFF); }
unsigned char blue(int c) { return static_cast<unsigned char>(c & 0xFF); }

const int kBmpHeader = 54;
const int kTgaHeader = 18;
const int kPcxHeader = 128;
// An indexed picture's palette follows the header: 256 colours as blue,
// green, red and a zero in a BMP, as blue, green, red in a TGA; a PCX has it
// at its end, after a byte 12, as red, green, blue.
const int kColours = 256;
const int kBmpPalette = kColours * 4;
const int kTgaPalette = kColours * 3;
const unsigned char kPcxPaletteMark = 12;

// Writes the palette's red, green, blue colours as blue, green, red, one
// colour every stride bytes (what lies between is left as it is).
void put_bgr_palette(unsigned char* out, int stride, const unsigned char* palette) {
  for (int i = 0; i < kColours; ++i) {
    unsigned char* entry = out + i * stride;
    entry[0] = palette[i * 3 + 2];
    entry[1] = palette[i * 3 + 1];
    entry[2] = palette[i * 3];
  }
}

// A BMP row is padded with zeros to a multiple of four bytes.
long bmp_stride(int w) { return static_cast<long>(w) * 3 + (3 - ((w * 3 - 1) & 3)); }
long bmp_index_stride(int w) { return (static_cast<long>(w) + 3) / 4 * 4; }

// A row of packed colours as blue, green, red bytes, the order of BMP and
// TGA.
void bgr_row(const int* packed, int w, unsigned char* out) {
  for (int x = 0; x < w; ++x) {
    const int c = packed[x];
    out[0] = blue(c);
    out[1] = green(c);
    out[2] = red(c);
    out += 3;
  }
}

// The header every BMP starts with: bits per pixel 24 or 8, image the bytes
// of the rows; an 8-bit one has colours entries in its palette after it.
void bmp_header(unsigned char head[kBmpHeader], int w, int h, int bits, unsigned long image,
                int colours) {
  const unsigned long offset = kBmpHeader + static_cast<unsigned long>(colours) * 4;
  head[0] = 'B';
  head[1] = 'M';
  put_le32(head + 2, offset + image);
  put_le32(head + 10, offset);
  put_le32(head + 14, 40);
  put_le32(head + 18, static_cast<unsigned long>(w));
  put_le32(head + 22, static_cast<unsigned long>(h));
  put_le16(head + 26, 1);
  put_le16(head + 28, static_cast<unsigned>(bits));
  put_le32(head + 34, image);
  put_le32(head + 38, 0xB12);  // 72 dots per inch
  put_le32(head + 42, 0xB12);
  put_le32(head + 46, static_cast<unsigned long>(colours));
  put_le32(head + 50, static_cast<unsigned long>(colours));
}

// The header of a PCX of planes planes of 8 bits (3: red, green, blue; 1:
// indices); palette16 is the 16-colour table it carries (null: zeros).
void pcx_header(unsigned char head[kPcxHeader], int w, int h, int planes,
                const unsigned char* palette16) {
  head[0] = 10;  // maker
  head[1] = 5;   // version
  head[2] = 1;   // run-length coded
  head[3] = 8;   // bits per pixel and plane
  put_le16(head + 8, static_cast<unsigned>(w - 1));
  put_le16(head + 10, static_cast<unsigned>(h - 1));
  put_le16(head + 12, 320);
  put_le16(head + 14, 200);
  if (palette16 != nullptr) std::memcpy(head + 16, palette16, 48);
  head[65] = static_cast<unsigned char>(planes);
  put_le16(head + 66, static_cast<unsigned>(w));
  put_le16(head + 68, 1);
  put_le16(head + 70, static_cast<unsigned>(w));
  put_le16(head + 72, static_cast<unsigned>(h));
}

// A PCX row: its planes one after the other (red, green, blue; or the one
// plane of indices), each run-length coded in runs of at most 63; a single
// byte with both top bits set needs a count of its own. The runs carry on
// across the planes, as the library writes them.
template <typename Byte>
size_t pcx_row(int planes, int w, Byte byte_at, unsigned char* out) {
  size_t n = 0;
  int run = 0;
  unsigned char run_byte = 0;
  for (int plane = 0; plane < planes; ++plane) {
    for (int x = 0; x < w; ++x) {
      const unsigned char b = byte_at(plane, x);
      if (run == 0) {
        run = 1;
        run_byte = b;
      } else if (b != run_byte || run >= 0x3F) {
        if (run > 1 || (run_byte & 0xC0) == 0xC0) out[n++] = static_cast<unsigned char>(0xC0 | run);
        out[n++] = run_byte;
        run = 1;
        run_byte = b;
      } else {
        ++run;
      }
    }
  }
  if (run > 1 || (run_byte & 0xC0) == 0xC0) out[n++] = static_cast<unsigned char>(0xC0 | run);
  out[n++] = run_byte;
  return n;
}

void put_be32(unsigned char* p, unsigned long v) {
  p[0] = static_cast<unsigned char>((v >> 24) & 0xFF);
  p[1] = static_cast<unsigned char>((v >> 16) & 0xFF);
  p[2] = static_cast<unsigned char>((v >> 8) & 0xFF);
  p[3] = static_cast<unsigned char>(v & 0xFF);
}

// The texts a PNG carries: its key, and its value as Latin-1 for a tEXt
// chunk where the text has no other letters, else as UTF-8 for an iTXt one.
struct PNG_TEXT {
  std::string key;
  std::string value;
  bool latin1 = false;
};

std::vector<PNG_TEXT> png_texts(const PICTURE_TEXT* text) {
  std::vector<PNG_TEXT> out;
  if (text == nullptr) return out;
  const std::string* values[2] = {&text->title, &text->description};
  const char* keys[2] = {"Title", "Description"};
  for (int i = 0; i < 2; ++i) {
    if (values[i]->empty()) continue;
    PNG_TEXT t;
    t.key = keys[i];
    t.latin1 = utf8_to_latin1(*values[i], t.value);
    if (!t.latin1) t.value = *values[i];
    out.push_back(t);
  }
  return out;
}

// Threads for a deep PNG's compression when the caller leaves it open: the
// processors this process may run on (not all the machine's, when it is
// kept to a few), at most four - more gain little against the disk.
int deep_threads(int asked) {
  if (asked > 0) return std::min(asked, 64);
  int count = 1;
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) count = CPU_COUNT(&set);
  return std::max(1, std::min(count, 4));
}

}  // namespace

struct PICTURE_STREAM::Png {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~Png() { png_destroy_write_struct(&png, info != nullptr ? &info : nullptr); }
};

bool stream_format_of(const char* path, STREAM_FORMAT& format) {
  if (path == nullptr) return false;
  const char* slash = std::strrchr(path, '/');
  const char* dot = std::strrchr(path, '.');
  if (dot == nullptr || (slash != nullptr && dot < slash)) return false;
  const char* ext = dot + 1;
  for (STREAM_FORMAT f : {STREAM_BMP, STREAM_PCX, STREAM_TGA, STREAM_PNG}) {
    if (strcasecmp(ext, stream_extension(f)) == 0) {
      format = f;
      return true;
    }
  }
  return false;
}

const char* stream_extension(STREAM_FORMAT format) {
  switch (format) {
    case STREAM_BMP: return "bmp";
    case STREAM_PCX: return "pcx";
    case STREAM_TGA: return "tga";
    case STREAM_PNG: return "png";
  }
  return "";
}

PICTURE_STREAM::PICTURE_STREAM() = default;

PICTURE_STREAM::~PICTURE_STREAM() { delete png_; }

bool PICTURE_STREAM::fail_here() {
  if (!failed_ && error_number_ == 0) error_number_ = errno;
  failed_ = true;
  return false;
}

// libpng's errors end the picture here instead of on stderr; the write
// callback's failing fwrite has left its errno.
void PICTURE_STREAM::on_png_error(png_structp png, png_const_charp message) {
  auto* self = static_cast<PICTURE_STREAM*>(png_get_error_ptr(png));
  if (self != nullptr) {
    self->fail_here();
    if (self->library_message_.empty() && message != nullptr) self->library_message_ = message;
  }
  png_longjmp(png, 1);
}

// Warnings do not stop the picture and are not shown.
void PICTURE_STREAM::on_png_warning(png_structp, png_const_charp) {}

bool PICTURE_STREAM::put(const void* bytes, size_t n) {
  if (failed_) return false;
  errno = 0;
  if (std::fwrite(bytes, 1, n, file_) != n) return fail_here();
  put_bytes_ += static_cast<long>(n);
  return true;
}

bool PICTURE_STREAM::start(std::FILE* file, STREAM_FORMAT format, int w, int h) {
  if (file == nullptr || file_ != nullptr || w < 1 || h < 1 || w > 65535 || h > 65535) return false;
  file_ = file;
  format_ = format;
  indexed_ = false;
  w_ = w;
  h_ = h;
  next_row_ = 0;
  failed_ = false;
  error_number_ = 0;
  library_message_.clear();
  try {
    // The widest row: a PCX row may grow to two bytes per byte.
    row_.assign(static_cast<size_t>(w) * 6 + 8, 0);
  } catch (const std::bad_alloc&) {
    failed_ = true;
    return false;
  }
  return true;
}

bool PICTURE_STREAM::begin_indexed(std::FILE* file, STREAM_FORMAT format, int w, int h,
                                   const unsigned char* palette) {
  if (format == STREAM_PNG || palette == nullptr) return false;
  if (!start(file, format, w, h)) return false;
  indexed_ = true;
  try {
    palette_.assign(palette, palette + kColours * 3);
  } catch (const std::bad_alloc&) {
    failed_ = true;
    return false;
  }
  switch (format) {
    case STREAM_BMP: {
      unsigned char head[kBmpHeader + kBmpPalette] = {};
      bmp_header(head, w, h, 8, static_cast<unsigned long>(bmp_index_stride(w)) * h, kColours);
      put_bgr_palette(head + kBmpHeader, 4, palette);
      return put(head, sizeof head);
    }
    case STREAM_TGA: {
      unsigned char head[kTgaHeader + kTgaPalette] = {};
      head[1] = 1;  // a colour map
      head[2] = 1;  // colour mapped, uncompressed
      put_le16(head + 5, kColours);
      head[7] = 24;  // bits per colour of the map
      put_le16(head + 12, static_cast<unsigned>(w));
      put_le16(head + 14, static_cast<unsigned>(h));
      head[16] = 8;
      put_bgr_palette(head + kTgaHeader, 3, palette);
      return put(head, sizeof head);
    }
    case STREAM_PCX: {
      unsigned char head[kPcxHeader] = {};
      pcx_header(head, w, h, 1, palette);
      return put(head, sizeof head);
    }
    case STREAM_PNG: break;
  }
  return false;
}

bool PICTURE_STREAM::begin(std::FILE* file, STREAM_FORMAT format, int w, int h,
                           const PICTURE_TEXT* text, const unsigned char* pcx_palette,
                           bool dithered) {
  if (!start(file, format, w, h)) return false;

  switch (format) {
    case STREAM_BMP: {
      unsigned char head[kBmpHeader] = {};
      bmp_header(head, w, h, 24, static_cast<unsigned long>(bmp_stride(w)) * h, 0);
      return put(head, sizeof head);
    }
    case STREAM_TGA: {
      unsigned char head[kTgaHeader] = {};
      head[2] = 2;  // true colour, uncompressed
      put_le16(head + 12, static_cast<unsigned>(w));
      put_le16(head + 14, static_cast<unsigned>(h));
      head[16] = 24;
      return put(head, sizeof head);
    }
    case STREAM_PCX: {
      unsigned char head[kPcxHeader] = {};
      pcx_header(head, w, h, 3, pcx_palette);
      return put(head, sizeof head);
    }
    case STREAM_PNG: break;
  }

  png_ = new (std::nothrow) Png;
  if (png_ == nullptr) return failed_ = true, false;
  png_->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, on_png_error, on_png_warning);
  if (png_->png == nullptr) return failed_ = true, false;
  png_->info = png_create_info_struct(png_->png);
  if (png_->info == nullptr) return failed_ = true, false;

  // The chunks' texts must live until png_write_info has run.
  std::vector<PNG_TEXT> texts = png_texts(text);
  png_text chunks[2];
  int chunk_count = 0;
  std::memset(chunks, 0, sizeof chunks);
  for (PNG_TEXT& source : texts) {
    png_text& t = chunks[chunk_count++];
    t.key = &source.key[0];
    if (source.latin1) {
      t.compression = PNG_TEXT_COMPRESSION_NONE;
      t.text = &source.value[0];
      t.text_length = source.value.size();
    } else {
      t.compression = PNG_ITXT_COMPRESSION_NONE;
      t.text = &source.value[0];
      t.itxt_length = source.value.size();
    }
  }

  png_structp png = png_->png;
  png_infop info = png_->info;
  if (setjmp(png_jmpbuf(png))) return failed_ = true, false;
  png_init_io(png, file);
  // Speed over the last few per cent of size: these pictures are smooth, so
  // the cheap filter and a low level already compress them well. Dithered
  // rows differ from the row above by the pattern, from the pixel beside
  // by a level at most: the difference to the left, at the fastest level,
  // takes half the time of those settings for a file a fifth larger.
  png_set_compression_level(png, dithered ? 1 : 3);
  png_set_filter(png, PNG_FILTER_TYPE_BASE,
                 dithered ? PNG_FILTER_SUB : PNG_FILTER_SUB | PNG_FILTER_UP);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
               PNG_FILTER_TYPE_BASE);
  if (chunk_count > 0) png_set_text(png, info, chunks, chunk_count);
  png_write_info(png, info);
  return true;
}

bool PICTURE_STREAM::put_chunk(const char* type, const unsigned char* data, size_t count) {
  if (count > 0x7FFFFFFFu) return fail_here();
  unsigned char head[8];
  put_be32(head, static_cast<unsigned long>(count));
  std::memcpy(head + 4, type, 4);
  uLong crc = crc32(0L, head + 4, 4);
  if (count > 0) crc = crc32(crc, data, static_cast<uInt>(count));
  unsigned char tail[4];
  put_be32(tail, crc);
  return put(head, sizeof head) && (count == 0 || put(data, count)) && put(tail, sizeof tail);
}

bool PICTURE_STREAM::begin_deep(std::FILE* file, int w, int h, const PICTURE_TEXT* text,
                                int threads) {
  if (!start(file, STREAM_PNG, w, h)) return false;
  static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (!put(signature, sizeof signature)) return false;
  unsigned char header[13] = {};
  put_be32(header, static_cast<unsigned long>(w));
  put_be32(header + 4, static_cast<unsigned long>(h));
  header[8] = 16;  // bits a channel
  header[9] = 2;   // RGB
  // Compression, filter method and interlace: 0, the only ones or none.
  if (!put_chunk("IHDR", header, sizeof header)) return false;
  // Texts as libpng writes them for the 8-bit pictures: tEXt is key, zero,
  // Latin-1 text; iTXt is key, zero, no compression (two zeros), an empty
  // language and translated key (a zero each), UTF-8 text.
  for (const PNG_TEXT& t : png_texts(text)) {
    std::string data = t.key;
    data.push_back('\0');
    if (!t.latin1) data.append(4, '\0');
    data += t.value;
    if (!put_chunk(t.latin1 ? "tEXt" : "iTXt", reinterpret_cast<const unsigned char*>(data.data()),
                   data.size())) {
      return false;
    }
  }
  deep_.reset(new (std::nothrow) DEEP_PNG_ENCODER);
  if (deep_ == nullptr) return failed_ = true, false;
  const bool started = deep_->start(w, h, deep_threads(threads),
                                    [this](const unsigned char* bytes, size_t count) {
                                      return put_chunk("IDAT", bytes, count);
                                    });
  if (!started) {
    if (error_number_ == 0) error_number_ = ENOMEM;
    return failed_ = true, false;
  }
  return true;
}

bool PICTURE_STREAM::write_deep_rows(const CA_DEEP_COLOUR* deep, int count, int stride) {
  if (file_ == nullptr || failed_ || deep_ == nullptr) return false;
  if (count > h_ - next_row_) return false;
  if (!deep_->add_rows(deep, count, stride)) {
    if (!failed_) {
      failed_ = true;
      if (error_number_ == 0) error_number_ = ENOMEM;
    }
    return false;
  }
  next_row_ += count;
  start_write_back();
  return true;
}

bool PICTURE_STREAM::write_row(const int* packed) {
  unsigned char* out = row_.data();
  const int y = next_row_;
  switch (format_) {
    case STREAM_BMP:
    case STREAM_TGA: {
      // Both keep their rows bottom up: row y goes to its place from the end.
      const long stride = format_ == STREAM_BMP ? bmp_stride(w_) : static_cast<long>(w_) * 3;
      const long head = format_ == STREAM_BMP ? kBmpHeader : kTgaHeader;
      bgr_row(packed, w_, out);
      out += static_cast<long>(w_) * 3;
      while (out - row_.data() < stride) *out++ = 0;
      if (std::fseek(file_, head + stride * (h_ - 1 - y), SEEK_SET) != 0) return fail_here();
      return put(row_.data(), static_cast<size_t>(stride));
    }
    case STREAM_PCX: {
      const auto byte_at = [packed](int plane, int x) {
        const int c = packed[x];
        return plane == 0 ? red(c) : plane == 1 ? green(c) : blue(c);
      };
      return put(row_.data(), pcx_row(3, w_, byte_at, out));
    }
    case STREAM_PNG: {
      for (int x = 0; x < w_; ++x) {
        *out++ = red(packed[x]);
        *out++ = green(packed[x]);
        *out++ = blue(packed[x]);
      }
      png_structp png = png_->png;
      if (setjmp(png_jmpbuf(png))) return failed_ = true, false;
      png_write_row(png, row_.data());
      return !std::ferror(file_) || fail_here();
    }
  }
  return false;
}

bool PICTURE_STREAM::write_rows(const int* packed, int count, int stride) {
  if (file_ == nullptr || failed_ || indexed_) return false;
  if (count > h_ - next_row_) return false;
  if (deep_ != nullptr) {
    // Row by row at 16 bits a channel.
    try {
      deep_rows_.resize(static_cast<size_t>(w_));
    } catch (const std::bad_alloc&) {
      errno = ENOMEM;
      return fail_here();
    }
    for (int r = 0; r < count; ++r) {
      const int* row = packed + static_cast<long>(r) * stride;
      for (int x = 0; x < w_; ++x) deep_rows_[static_cast<size_t>(x)] = deep_of_colour(row[x]);
      if (!write_deep_rows(deep_rows_.data(), 1, w_)) return false;
    }
    return true;
  }
  if ((format_ == STREAM_BMP || format_ == STREAM_TGA) && count > 1) {
    if (!write_block(packed, count, stride)) return false;
  } else {
    for (int r = 0; r < count; ++r) {
      if (!write_row(packed + static_cast<long>(r) * stride)) return false;
      ++next_row_;
    }
  }
  start_write_back();
  return true;
}

bool PICTURE_STREAM::write_index_rows(const unsigned char* indices, int count, int stride) {
  if (file_ == nullptr || failed_ || !indexed_) return false;
  if (count > h_ - next_row_) return false;
  for (int r = 0; r < count; ++r) {
    const unsigned char* const row = indices + static_cast<long>(r) * stride;
    unsigned char* const out = row_.data();
    bool ok = false;
    if (format_ == STREAM_PCX) {
      const auto byte_at = [row](int, int x) { return row[x]; };
      ok = put(out, pcx_row(1, w_, byte_at, out));
    } else {
      // Both keep their rows bottom up: row y goes to its place from the end.
      const long stride_bytes = format_ == STREAM_BMP ? bmp_index_stride(w_) : w_;
      const long head = format_ == STREAM_BMP ? kBmpHeader + kBmpPalette : kTgaHeader + kTgaPalette;
      std::memcpy(out, row, static_cast<size_t>(w_));
      std::memset(out + w_, 0, static_cast<size_t>(stride_bytes - w_));
      if (std::fseek(file_, head + stride_bytes * (h_ - 1 - next_row_), SEEK_SET) != 0)
        return fail_here();
      ok = put(out, static_cast<size_t>(stride_bytes));
    }
    if (!ok) return false;
    ++next_row_;
  }
  start_write_back();
  return true;
}

bool PICTURE_STREAM::write_block(const int* packed, int count, int stride) {
  // Rows y .. y + count - 1 lie next to each other in the file, the last of
  // them first: they go out in one write.
  const long row_bytes = format_ == STREAM_BMP ? bmp_stride(w_) : static_cast<long>(w_) * 3;
  const long head = format_ == STREAM_BMP ? kBmpHeader : kTgaHeader;
  const size_t bytes = static_cast<size_t>(row_bytes) * static_cast<size_t>(count);
  try {
    if (block_.size() < bytes) block_.resize(bytes);
  } catch (const std::bad_alloc&) {
    // Without room for the block, row by row.
    for (int r = 0; r < count; ++r) {
      if (!write_row(packed + static_cast<long>(r) * stride)) return false;
      ++next_row_;
    }
    return true;
  }
  for (int r = 0; r < count; ++r) {
    unsigned char* out = block_.data() + static_cast<size_t>(count - 1 - r) * row_bytes;
    bgr_row(packed + static_cast<long>(r) * stride, w_, out);
    for (long i = static_cast<long>(w_) * 3; i < row_bytes; ++i) out[i] = 0;
  }
  const int last = next_row_ + count - 1;
  if (std::fseek(file_, head + row_bytes * (h_ - 1 - last), SEEK_SET) != 0) return fail_here();
  if (!put(block_.data(), bytes)) return false;
  next_row_ += count;
  return true;
}

void PICTURE_STREAM::start_write_back() {
#ifdef SYNC_FILE_RANGE_WRITE
  // The file is flushed to the disk before it replaces its output; handing
  // the written part to the disk now, a few mebibytes at a time, lets that
  // happen while the rest of the picture is rendered instead of all at the
  // end. Only a hint: the final flush does the work that is left.
  // libpng writes to the file itself; the others write through put.
  const long written = format_ == STREAM_PNG && deep_ == nullptr ? std::ftell(file_) : put_bytes_;
  if (written < 0 || written - written_back_ < (4L << 20)) return;
  if (std::fflush(file_) != 0) return;
  sync_file_range(fileno(file_), 0, 0, SYNC_FILE_RANGE_WRITE);
  written_back_ = written;
#endif
}

void PICTURE_STREAM::end_png() {
  png_structp png = png_->png;
  if (setjmp(png_jmpbuf(png))) {
    failed_ = true;
    return;
  }
  png_write_end(png, png_->info);
}

bool PICTURE_STREAM::finish() {
  if (file_ == nullptr || failed_ || next_row_ != h_) return false;
  if (deep_ != nullptr) {
    if (!deep_->finish()) {
      if (!failed_ && error_number_ == 0) error_number_ = ENOMEM;
      failed_ = true;
    }
    deep_.reset();
    if (!failed_) put_chunk("IEND", nullptr, 0);
  } else if (format_ == STREAM_PNG) {
    end_png();
  }
  if (!failed_ && indexed_ && format_ == STREAM_PCX) {
    put(&kPcxPaletteMark, 1);
    put(palette_.data(), palette_.size());
  }
  if (!failed_ && (format_ == STREAM_BMP || format_ == STREAM_TGA)) {
    // The rows went in from the end; leave the position at the end too.
    if (std::fseek(file_, 0, SEEK_END) != 0) fail_here();
  }
  errno = 0;
  if (!failed_ && std::fflush(file_) != 0) fail_here();
  if (!failed_ && std::ferror(file_)) fail_here();
  return !failed_;
}
