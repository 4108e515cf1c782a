// Library bitmaps written as BMP, PCX or TGA files: the editor's image
// export. The bytes come from the one set of picture writers
// (document/picture_stream.h), so the editor writes the very files
// talvoric-render and the generator library write, and those the graphics
// library's own writers would.
#pragma once

struct BITMAP;
struct RGB;

enum PICTURE_FORMAT { PICTURE_BMP, PICTURE_PCX, PICTURE_TGA };

// The format that the extension of an 8-bit file name asks for ("bmp",
// "pcx" or "tga" in any case). False for another or no extension.
bool picture_format_of(const char* path, PICTURE_FORMAT& format);

// Writes picture to path (an 8-bit file name as the file system takes it)
// in format. A picture of more than 8 bits per pixel is written as an
// opaque 24-bit picture in every format (its colours as the library turns
// them into 24 bits); an 8-bit picture with palette (null: the current
// palette), whose first 16 colours also go into a PCX header.
//
// The file is written beside path and moved over it only when complete, so
// a failure never leaves a partial picture or harms a file that was there.
// still_wanted, when given, is asked once the picture is written: false
// drops it and leaves path untouched.
//
// 0 written; -1 failure (errno tells why where the system said); -2 dropped
// because still_wanted said no.
int write_picture(const char* path, BITMAP* picture, PICTURE_FORMAT format, const RGB* palette,
                  bool (*still_wanted)() = nullptr);
