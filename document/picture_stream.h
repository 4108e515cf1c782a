// Pictures written a band of rows at a time, so that a big picture never has
// to be held whole: BMP, PCX and TGA byte for byte as the graphics library's
// own writers produce them for an opaque 24-bit picture or an 8-bit picture
// with its palette, and PNG: 8-bit RGB through libpng, 16-bit RGB through
// document/png_deep.h. The one set of picture writers: the editor's image
// export, talvoric-render and the generator library all write through it.
// No graphics library here: rows arrive as packed 0x00RRGGBB colours, as
// palette indices, or (16-bit PNG) as CA_DEEP_COLOUR pixels.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "model/ca_colour.h"

class DEEP_PNG_ENCODER;

enum STREAM_FORMAT { STREAM_BMP, STREAM_PCX, STREAM_TGA, STREAM_PNG };

// The format that the extension of an 8-bit file name asks for ("bmp", "pcx",
// "tga" or "png" in any case). False for another or no extension.
bool stream_format_of(const char* path, STREAM_FORMAT& format);

// The extension written for format, without the dot ("png").
const char* stream_extension(STREAM_FORMAT format);

// What a PNG carries besides its pixels, as UTF-8; empty texts are left out.
struct PICTURE_TEXT {
  std::string title;
  std::string description;
};

class PICTURE_STREAM {
 public:
  PICTURE_STREAM();
  ~PICTURE_STREAM();
  PICTURE_STREAM(const PICTURE_STREAM&) = delete;
  PICTURE_STREAM& operator=(const PICTURE_STREAM&) = delete;

  // Starts a w x h picture (each side 1..65535) in file, which must be open
  // for binary writing, empty, and seekable for BMP and TGA (their rows go
  // bottom up, each to its place). text is used by PNG only. pcx_palette
  // (48 bytes: 16 colours as red, green, blue 0..255) fills the 16-colour
  // table that a PCX header always carries; null gives zeros. dithered
  // says that the rows will be dithered (CA_PIXELS_DITHERED), whose noise a
  // PNG compresses faster, and hardly larger, with the quickest settings;
  // the other formats are the same either way. False on a bad size or a
  // write failure.
  bool begin(std::FILE* file, STREAM_FORMAT format, int w, int h,
             const PICTURE_TEXT* text = nullptr, const unsigned char* pcx_palette = nullptr,
             bool dithered = false);

  // Starts a w x h PNG of 16 bits a channel (RGB) instead, its rows given
  // to write_deep_rows; the rest as begin. Its image data is compressed on
  // up to threads threads (0: one per processor the process may run on,
  // at most 4); the file's bytes are the same whatever their number.
  bool begin_deep(std::FILE* file, int w, int h, const PICTURE_TEXT* text = nullptr,
                  int threads = 0);

  // Starts a w x h picture of palette indices instead, in BMP, PCX or TGA (a
  // PNG is refused): palette is the 256 colours as red, green, blue 0..255
  // (768 bytes), of which a PCX header also carries the first 16. The rest
  // as begin.
  bool begin_indexed(std::FILE* file, STREAM_FORMAT format, int w, int h,
                     const unsigned char* palette);

  // The next count rows, top to bottom; row r starts at packed + r * stride.
  // False on a write failure or when more rows come than the picture has,
  // or for a picture of indices.
  bool write_rows(const int* packed, int count, int stride);

  // The same for a picture of indices: row r starts at indices + r * stride.
  bool write_index_rows(const unsigned char* indices, int count, int stride);

  // The same for a 16-bit PNG: row r starts at deep + r * stride. Packed
  // colours (write_rows) are taken there too, each channel times 257.
  bool write_deep_rows(const CA_DEEP_COLOUR* deep, int count, int stride);

  // True for a picture begun with begin_deep.
  bool deep() const { return deep_ != nullptr; }

  // Completes the picture once every row has come; false otherwise or on a
  // write failure. The file stays open for its owner to close.
  bool finish();

  int rows_written() const { return next_row_; }

  // Why the first failure happened: the system's error number (errno) when
  // it gave one, else 0; and libpng's own words when libpng stopped the
  // picture (its messages go nowhere else - never to stderr).
  int error_number() const { return error_number_; }
  const std::string& library_message() const { return library_message_; }

 private:
  bool write_row(const int* packed);
  bool start(std::FILE* file, STREAM_FORMAT format, int w, int h);
  // BMP and TGA: count rows in one write.
  bool write_block(const int* packed, int count, int stride);
  // Asks the system to start writing what has come so far to the disk.
  void start_write_back();
  bool put(const void* bytes, size_t n);
  // A PNG chunk of type (four letters) and count bytes of data, for the
  // 16-bit PNG that this class writes itself.
  bool put_chunk(const char* type, const unsigned char* data, size_t count);
  void end_png();
  // Marks the stream failed, keeping the first failure's errno.
  bool fail_here();
  static void on_png_error(struct png_struct_def* png, const char* message);
  static void on_png_warning(struct png_struct_def* png, const char* message);

  std::FILE* file_ = nullptr;
  STREAM_FORMAT format_ = STREAM_BMP;
  bool indexed_ = false;
  std::vector<unsigned char> palette_;  // indexed: 768 bytes, for the PCX's end
  int w_ = 0;
  int h_ = 0;
  int next_row_ = 0;
  bool failed_ = false;
  int error_number_ = 0;
  std::string library_message_;
  std::vector<unsigned char> row_;
  std::vector<unsigned char> block_;  // rows gathered for one write
  long put_bytes_ = 0;                // bytes written so far
  long written_back_ = 0;             // of them, handed to the disk
  struct Png;
  Png* png_ = nullptr;  // owned; 8-bit PNG only
  std::unique_ptr<DEEP_PNG_ENCODER> deep_;  // 16-bit PNG only
  std::vector<CA_DEEP_COLOUR> deep_rows_;   // packed rows turned deep
};
