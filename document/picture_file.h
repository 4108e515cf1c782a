// Pictures written as BMP, PCX or TGA files, shared by the editor's image
// export and talvoric-render so that both write the same files.
#pragma once

struct BITMAP;
struct RGB;

enum PICTURE_FORMAT { PICTURE_BMP, PICTURE_PCX, PICTURE_TGA };

// The format that the extension of an 8-bit file name asks for ("bmp",
// "pcx" or "tga" in any case). False for another or no extension.
bool picture_format_of(const char* path, PICTURE_FORMAT& format);

// Writes picture to path (an 8-bit file name as the file system takes it)
// with the library's writer for format. A picture of more than 8 bits per
// pixel is written as an opaque 24-bit picture in every format (the library
// would write a 32-bit TGA whose alpha of 0 viewers show as transparent);
// an 8-bit picture is written with palette (null: the current palette).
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
