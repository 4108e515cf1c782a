// GRADIENT_GEN: renders a Talvoric gradient inside any C++17 program.
//
// The editor's code export writes a fragment that declares one GRADIENT_GEN,
// sets its size and adds the gradient's attractors as text lines:
//
//   GRADIENT_GEN sky;
//   sky.set_w(320);
//   sky.set_h(240);
//   sky.add_ca("POINT, ATTRACT, 255, 255, 255, 1.00000000, ...");
//
// Include the fragment inside a function body, then ask the object for the
// picture: render_rgb into memory, or write_png / write_bmp into a file
// (write_png16 for 16 bits a channel; set_dither for dithered 8 bits). The
// pixels are those talvoric-render gives for the same gradient at the same
// size (and the editor's image export in a true-colour mode), bit for bit,
// as long as every attractor can be prepared at that size. Where one cannot
// (below), the two differ: this library renders nothing of the gradient -
// render_rgb gives the empty canvas and returns false, the writers write no
// file - while talvoric-render draws the other attractors and names the
// ones it left out.
//
// Link with: pkg-config --cflags --libs talvoric-gen
//
// Copies are deep and independent (a copy without memory for it throws
// std::bad_alloc); a moved-from object is left as a freshly constructed one.
// The const members may be called on one object from several threads at
// once (renders take turns); anything else needs the caller's own locking,
// as for a standard container.
#pragma once

class GRADIENT_GEN {
 public:
  // 320 x 240 pixels, no attractors.
  GRADIENT_GEN() noexcept;
  ~GRADIENT_GEN();
  GRADIENT_GEN(const GRADIENT_GEN& other);
  GRADIENT_GEN& operator=(const GRADIENT_GEN& other);
  GRADIENT_GEN(GRADIENT_GEN&& other) noexcept;
  GRADIENT_GEN& operator=(GRADIENT_GEN&& other) noexcept;

  // The picture size in pixels. The value is kept as given, also when it is
  // below 1, so that get_w/get_h show what was asked for; rendering and
  // writing then refuse (see below) instead of guessing another size.
  void set_w(int w);
  void set_h(int h);
  int get_w() const;
  int get_h() const;

  // Adds one attractor from its text line (the form the editor's project
  // files and code export write), behind those already added. False when the
  // line does not parse (or is null); nothing is added then.
  bool add_ca(const char* line);

  // Fills rgb with get_w() * get_h() pixels of three bytes each (red, green,
  // blue), rows from top to bottom. True when the gradient was rendered.
  // False when it cannot be:
  //   - rgb is null, or get_w() or get_h() is below 1: nothing is written;
  //   - there are no attractors, or an attractor cannot be prepared for this
  //     size (its tables - an ellipse ring's, a polynomial band's samples -
  //     do not fit in memory, or would take too long to work out, alone or
  //     together with the others'): the buffer then holds the picture the
  //     editor shows for an empty canvas - white, a black frame and both
  //     diagonals.
  bool render_rgb(unsigned char* rgb) const;

  // Write the picture to path (an 8-bit file name) as an 8-bit RGB PNG or a
  // 24-bit BMP. The picture is written a band of rows at a time as the
  // render draws them, so even a large one needs little memory. The file is replaced only
  // once the new one is complete. True when the gradient was written. False
  // when it was not, and then an existing file keeps its old contents and no
  // new file is left behind: path is null or empty, a side is below 1 or
  // above 65535 (for BMP also a file that would pass 4 GiB), the file cannot
  // be written, or the gradient cannot be rendered (no attractors, or an
  // attractor that cannot be prepared for this size).
  bool write_png(const char* path) const;
  bool write_bmp(const char* path) const;

  // write_png at 16 bits a channel: an RGB PNG of bit depth 16, as
  // talvoric-render --depth 16 writes it. Each channel is the sum of the
  // attractors' shares at its pixel times 257 (the product in double
  // precision, so that 255 gives 65535), rounded to the nearest whole number
  // with halves going up (0.5 gives 129), and limited to 0..65535: a sum at
  // or below 0, or not a number, gives 0, one at or above 255 gives 65535.
  // The 8-bit pictures keep the sum cut to a whole number instead, so their
  // values are the top bytes of these only where the sums are whole. The
  // same refusals and guarantees as write_png; the dither setting does not
  // apply.
  bool write_png16(const char* path) const;

  // Dither for the 8-bit pictures of render_rgb, write_png and write_bmp
  // (off for a new object; copies and moves take it along): a fixed
  // threshold in 0..1, the same for the three channels of a pixel, is added
  // to each channel's sum before it is cut to a whole number, as
  // talvoric-render --dither does. Every channel is then the plain value or
  // one above, the mean of any 16 x 16 block comes close to the mean of the
  // sums (a fade shows no bands), and the picture is the same at every
  // render.
  void set_dither(bool on);
  bool get_dither() const;

 private:
  struct IMPL;
  enum KIND { PNG_8, PNG_16, BMP_8 };
  bool write_picture(const char* path, KIND kind) const;

  IMPL* impl_;  // the attractors; owned; null until the first add_ca and after a move
  int w_;
  int h_;
  bool dither_ = false;
};
