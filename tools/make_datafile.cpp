// make_datafile: writes the editor's data file (mivodata.dat) - the arrow
// buttons of the main dialog, the type and mode icons of the attractor list,
// the two pictures of the about screen and the about texts.
//
//   make_datafile OUTPUT
//
// Every picture is drawn here in code, so the build needs no binary assets.
// The editor finds the objects by index only; resources/data_layout.h is the
// layout both follow.
//
// Sections: [picture helpers] [arrow buttons] [attractor icons]
//           [about pictures] [data file writer] [object table] [main]

#include <allegro.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "resources/data_layout.h"

namespace {

// ---------------------------------------------------------------------------
// [picture helpers]

struct Rgb {
  double r, g, b;
};

Rgb mix(Rgb a, Rgb b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// A picture being drawn: plain RGB doubles, turned into a bitmap object at
// the end. Shapes are painted with 4x4 supersampling so that the small
// glyphs keep clean edges.
class Picture {
 public:
  Picture(int w, int h, Rgb fill) : w_(w), h_(h), px_(static_cast<size_t>(w) * h, fill) {}

  int w() const { return w_; }
  int h() const { return h_; }
  Rgb at(int x, int y) const { return px_[static_cast<size_t>(y) * w_ + x]; }
  void set(int x, int y, Rgb c) { px_[static_cast<size_t>(y) * w_ + x] = c; }

  // Every pixel from a function of its centre (pixel units).
  void shade(const std::function<Rgb(double x, double y)>& f) {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) set(x, y, f(x + 0.5, y + 0.5));
  }

  // Paints colour c where inside(x, y) holds, weighted by coverage.
  void paint(const std::function<bool(double x, double y)>& inside, Rgb c) {
    constexpr int n = 4;
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        int hits = 0;
        for (int sy = 0; sy < n; ++sy)
          for (int sx = 0; sx < n; ++sx)
            if (inside(x + (sx + 0.5) / n, y + (sy + 0.5) / n)) ++hits;
        if (hits) set(x, y, mix(at(x, y), c, hits / double(n * n)));
      }
  }

  // A one-pixel rectangle outline, inset by `inset` pixels.
  void frame(int inset, Rgb c) {
    for (int x = inset; x < w_ - inset; ++x) {
      set(x, inset, c);
      set(x, h_ - 1 - inset, c);
    }
    for (int y = inset; y < h_ - inset; ++y) {
      set(inset, y, c);
      set(w_ - 1 - inset, y, c);
    }
  }

 private:
  int w_, h_;
  std::vector<Rgb> px_;
};

// ---------------------------------------------------------------------------
// [arrow buttons]

enum class Dir { up, down, left, right };
enum class Glyph { head, arrow };  // a plain triangle, or a triangle on a shaft

const Rgb kBlack{0, 0, 0};
const Rgb kWhite{255, 255, 255};

// Position of (x, y) in glyph space: p across the arrow, q along it with the
// tip towards negative q, both relative to the button's centre.
void glyph_space(double x, double y, Dir d, int w, int h, double& p, double& q) {
  const double cx = w / 2.0, cy = h / 2.0;
  switch (d) {
    case Dir::up: p = x - cx; q = y - cy; break;
    case Dir::down: p = x - cx; q = cy - y; break;
    case Dir::left: p = y - cy; q = x - cx; break;
    case Dir::right: p = y - cy; q = cx - x; break;
  }
}

// A button face: normal is a light grey bevel; focused is blue with a double
// blue border so that the keyboard focus is plain to see.
Picture arrow_button(int w, int h, Dir d, Glyph g, bool focused) {
  const Rgb top = focused ? Rgb{214, 230, 255} : Rgb{246, 246, 246};
  const Rgb bottom = focused ? Rgb{150, 190, 250} : Rgb{206, 206, 206};
  const Rgb ink = focused ? Rgb{0, 40, 130} : Rgb{40, 40, 40};
  Picture pic(w, h, top);
  pic.shade([&](double, double y) { return mix(top, bottom, y / h); });
  if (focused) {
    pic.frame(0, Rgb{0, 70, 190});
    pic.frame(1, Rgb{60, 130, 235});
  } else {
    pic.frame(0, Rgb{110, 110, 110});
    for (int x = 1; x < w - 1; ++x) pic.set(x, 1, kWhite);
    for (int y = 1; y < h - 1; ++y) pic.set(1, y, kWhite);
  }

  // A plain head widens with the button's long side, so the long canvas
  // buttons get a flat, wide triangle. An arrow is a head on a shaft.
  const double spread = std::max(7.0, std::max(w, h) * 0.22);  // half-width of the head
  const double depth = std::min(w, h) * 0.2;                   // half-height of the head
  pic.paint(
      [&](double x, double y) {
        double p = 0, q = 0;
        glyph_space(x, y, d, w, h, p, q);
        if (g == Glyph::head)
          return q >= -depth && q <= depth && std::fabs(p) <= spread * (q + depth) / (2 * depth);
        const bool head = q >= -7.5 && q <= 0.5 && std::fabs(p) <= q + 7.5;
        const bool shaft = q >= 0 && q <= 7.5 && std::fabs(p) <= 2.5;
        return head || shaft;
      },
      ink);
  return pic;
}

// ---------------------------------------------------------------------------
// [attractor icons]

// List rows are 25 pixels high and the icons sit 2 pixels below the row top.
constexpr int kIconW = 22, kIconH = 21;

// An icon from an intensity function of the position in the icon, in units
// of the icon's height with the centre at (0, 0): white paper, blue ink.
Picture type_icon(const std::function<double(double u, double v)>& intensity) {
  const Rgb paper{255, 255, 255}, ink{24, 80, 200};
  Picture p(kIconW, kIconH, paper);
  constexpr int n = 4;
  for (int y = 0; y < kIconH; ++y)
    for (int x = 0; x < kIconW; ++x) {
      double sum = 0;
      for (int sy = 0; sy < n; ++sy)
        for (int sx = 0; sx < n; ++sx) {
          const double u = (x + (sx + 0.5) / n - kIconW / 2.0) / kIconH;
          const double v = (y + (sy + 0.5) / n - kIconH / 2.0) / kIconH;
          sum += std::clamp(intensity(u, v), 0.0, 1.0);
        }
      p.set(x, y, mix(paper, ink, sum / (n * n)));
    }
  p.frame(0, Rgb{150, 150, 150});
  return p;
}

double falloff(double distance, double reach) { return 1.0 - distance / reach; }

// Icons of type ids 0..9, each a sketch of what the attractor does to the
// picture.
std::vector<Picture> type_icons() {
  const double pi = std::acos(-1.0);
  std::vector<Picture> icons;
  // 0 GLOBAL: the same colour everywhere.
  icons.push_back(type_icon([](double, double) { return 0.55; }));
  // 1 POINT: fades out from one point.
  icons.push_back(type_icon([](double u, double v) { return falloff(std::hypot(u, v), 0.46); }));
  // 2 POINTE: an elliptic, turned spot.
  icons.push_back(type_icon([pi](double u, double v) {
    const double a = -pi / 6, ru = u * std::cos(a) - v * std::sin(a),
                 rv = u * std::sin(a) + v * std::cos(a);
    return falloff(std::hypot(ru / 0.5, rv / 0.22), 1.0);
  }));
  // 3 HBAR: a horizontal band.
  icons.push_back(type_icon([](double, double v) { return falloff(std::fabs(v), 0.26); }));
  // 4 VBAR: a vertical band.
  icons.push_back(type_icon([](double u, double) { return falloff(std::fabs(u), 0.26); }));
  // 5 BAR: a band at an angle.
  icons.push_back(type_icon([](double u, double v) {
    return falloff(std::fabs(u + v) / std::sqrt(2.0), 0.2);
  }));
  // 6 POLYNOMIAL: a band along a curve.
  icons.push_back(type_icon([](double u, double v) {
    const double curve = 0.3 - 2.2 * u * u;
    return falloff(std::fabs(v + curve), 0.16);
  }));
  // 7 CIRCLE: a ring.
  icons.push_back(type_icon([](double u, double v) {
    return falloff(std::fabs(std::hypot(u, v) - 0.3), 0.12);
  }));
  // 8 CIRCLEF: a filled disc with a soft rim.
  icons.push_back(type_icon([](double u, double v) {
    const double d = std::hypot(u, v);
    return d < 0.3 ? 1.0 : falloff(d - 0.3, 0.12);
  }));
  // 9 ELLIPSE: an elliptic ring.
  icons.push_back(type_icon([](double u, double v) {
    return falloff(std::fabs(std::hypot(u / 0.46, v / 0.27) - 1.0), 0.3);
  }));
  return icons;
}

// Mode icons: a green plus (the colour is added) and a red minus (taken away).
Picture mode_icon(bool attract) {
  const Rgb disc = attract ? Rgb{40, 150, 60} : Rgb{200, 45, 40};
  Picture p(kIconW, kIconH, kWhite);
  const double cx = kIconW / 2.0, cy = kIconH / 2.0, r = kIconH / 2.0 - 0.8;
  p.paint([&](double x, double y) { return std::hypot(x - cx, y - cy) <= r; }, disc);
  const double arm = r * 0.62, half = 1.4;
  p.paint(
      [&](double x, double y) {
        const bool bar = std::fabs(y - cy) <= half && std::fabs(x - cx) <= arm;
        const bool post = std::fabs(x - cx) <= half && std::fabs(y - cy) <= arm;
        return bar || (attract && post);
      },
      kWhite);
  return p;
}

// ---------------------------------------------------------------------------
// [about pictures]

// Picture 1, beside the author texts: three coloured lights mixing on a dark
// ground, the way attractors add up in a gradient. The about dialog sets the
// row below the texts 4 text heights and 48 pixels under the picture's top
// (80 pixels in the library's 8-pixel font); 72 pixels leave a gap of 8.
Picture about_lights() {
  constexpr int size = 72;
  Picture p(size, size, kBlack);
  struct Light {
    double x, y;
    Rgb c;
  };
  const Light lights[] = {{0.34, 0.38, {255, 60, 40}},
                          {0.66, 0.38, {40, 220, 70}},
                          {0.50, 0.66, {50, 90, 255}}};
  p.shade([&](double x, double y) {
    Rgb sum{0, 0, 72};  // the about screen's own dark blue shows at the edges
    for (const Light& l : lights) {
      const double d = std::hypot(x / size - l.x, y / size - l.y);
      const double w = 1.3 * std::pow(std::max(0.0, 1.0 - d / 0.5), 1.5);
      sum.r += l.c.r * w;
      sum.g += l.c.g * w;
      sum.b += l.c.b * w;
    }
    return Rgb{std::min(sum.r, 255.0), std::min(sum.g, 255.0), std::min(sum.b, 255.0)};
  });
  return p;
}

// Picture 0, at the bottom of the about screen: a band of hues that fades
// into the background at its top and bottom.
Picture about_spectrum() {
  constexpr int w = 256, h = 48;
  Picture p(w, h, kBlack);
  const double pi = std::acos(-1.0);
  p.shade([&](double x, double y) {
    const double t = x / w;
    const Rgb hue{127.5 + 127.5 * std::cos(2 * pi * (t - 0.0)),
                  127.5 + 127.5 * std::cos(2 * pi * (t - 1.0 / 3)),
                  127.5 + 127.5 * std::cos(2 * pi * (t - 2.0 / 3))};
    const double fade = std::sin(pi * y / h);
    return mix(Rgb{0, 0, 72}, hue, fade);
  });
  return p;
}

// ---------------------------------------------------------------------------
// [data file writer]

struct Property {
  int id;
  std::string text;  // UTF-8
};

struct Object {
  std::vector<Property> properties;
  int type;
  std::vector<unsigned char> payload;
};

unsigned char channel(double v) {
  return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0, 255.0)));
}

// A bitmap object: 32-bit colour, stored as three bytes R, G, B per pixel,
// rows from the top.
Object bitmap_object(const Picture& p, std::vector<Property> properties = {}) {
  Object o{std::move(properties), DAT_BITMAP, {}};
  auto put16 = [&](int v) {
    o.payload.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
    o.payload.push_back(static_cast<unsigned char>(v & 0xFF));
  };
  put16(32);
  put16(p.w());
  put16(p.h());
  for (int y = 0; y < p.h(); ++y)
    for (int x = 0; x < p.w(); ++x) {
      const Rgb c = p.at(x, y);
      o.payload.push_back(channel(c.r));
      o.payload.push_back(channel(c.g));
      o.payload.push_back(channel(c.b));
    }
  return o;
}

Object unused_object() {
  const std::string text = "unused";
  return {{}, DAT_DATA, std::vector<unsigned char>(text.begin(), text.end())};
}

// Writes an uncompressed data file. False on any write error.
bool write_datafile(const std::string& path, const std::vector<Object>& objects) {
  PACKFILE* f = pack_fopen(path.c_str(), F_WRITE_NOPACK);
  if (!f) return false;
  pack_mputl(DAT_MAGIC, f);
  pack_mputl(static_cast<long>(objects.size()), f);
  for (const Object& o : objects) {
    for (const Property& p : o.properties) {
      pack_mputl(DAT_PROPERTY, f);
      pack_mputl(p.id, f);
      pack_mputl(static_cast<long>(p.text.size()), f);
      pack_fwrite(p.text.data(), static_cast<long>(p.text.size()), f);
    }
    pack_mputl(o.type, f);
    pack_mputl(static_cast<long>(o.payload.size()), f);  // stored size
    pack_mputl(static_cast<long>(o.payload.size()), f);  // unpacked size: equal, not packed
    pack_fwrite(o.payload.data(), static_cast<long>(o.payload.size()), f);
  }
  const bool ok = !pack_ferror(f);
  return pack_fclose(f) == 0 && ok;
}

// ---------------------------------------------------------------------------
// [object table]

// Every object in the place that resources/data_layout.h gives it; the
// places it names no object for stay unused.
std::vector<Object> build_objects() {
  std::vector<Object> o(DATA_OBJECT_COUNT, unused_object());
  auto pair = [&o](int index, int w, int h, Dir d, Glyph g) {
    o[index] = bitmap_object(arrow_button(w, h, d, g, false));
    o[index + 1] = bitmap_object(arrow_button(w, h, d, g, true));
  };
  o[DATA_ABOUT_PICTURE_0] =
      bitmap_object(about_spectrum(), {{DATA_PROPERTY_NAME, "ABOUT_SPECTRUM"},
                                       {DATA_PROPERTY_HOME, "https://talvoric.example.org/downloads"}});
  o[DATA_ABOUT_PICTURE_1] =
      bitmap_object(about_lights(), {{DATA_PROPERTY_NAME, "ABOUT_LIGHTS"},
                                     {DATA_PROPERTY_AUTHOR, "The Talvoric developers"},
                                     {DATA_PROPERTY_CONTACT, "talvoric@example.org"},
                                     {DATA_PROPERTY_HOME, "https://talvoric.example.org"}});
  pair(DATA_CANVAS_DOWN, 50, 25, Dir::down, Glyph::head);
  pair(DATA_CANVAS_LEFT, 25, 50, Dir::left, Glyph::head);
  pair(DATA_ATTRACTOR_DOWN, 24, 24, Dir::down, Glyph::arrow);
  pair(DATA_ATTRACTOR_UP, 24, 24, Dir::up, Glyph::arrow);
  pair(DATA_CANVAS_RIGHT, 25, 50, Dir::right, Glyph::head);
  pair(DATA_LIST_DOWN, 24, 24, Dir::down, Glyph::head);
  pair(DATA_LIST_UP, 24, 24, Dir::up, Glyph::head);
  pair(DATA_CANVAS_UP, 50, 25, Dir::up, Glyph::head);
  const std::vector<Picture> icons = type_icons();  // type ids 0..9
  for (size_t i = 0; i < icons.size(); ++i) o[DATA_TYPE_ICON + i] = bitmap_object(icons[i]);
  o[DATA_MODE_ICON] = bitmap_object(mode_icon(true));       // ATTRACT
  o[DATA_MODE_ICON + 1] = bitmap_object(mode_icon(false));  // ABSORB
  return o;
}

}  // namespace

// ---------------------------------------------------------------------------
// [main]

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_datafile OUTPUT\n");
    return 2;
  }
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
    std::fprintf(stderr, "make_datafile: cannot start Allegro\n");
    return 1;
  }
  const std::string out = argv[1];
  // Written next to the target and renamed, so a failed run never leaves a
  // half-written data file for the editor to find.
  const std::string tmp = out + ".tmp";
  const bool ok = write_datafile(tmp, build_objects());
  if (!ok || std::rename(tmp.c_str(), out.c_str()) != 0) {
    std::remove(tmp.c_str());
    std::fprintf(stderr, "make_datafile: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
END_OF_MAIN()
