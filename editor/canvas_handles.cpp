// The handles of the preview canvas (editor/canvas_handles.h).
#include "editor/canvas_handles.h"

#include <algorithm>
#include <cmath>

#include "editor/dialogs.h"
#include "editor/field_rows.h"
#include "editor/panel.h"
#include "model/ca_global.h"

namespace {

// Outlines larger than this (in pixels, from the centre) are left out: no
// view shows enough of them to matter, and their points would leave the
// library's int arithmetic.
constexpr double kLargest = 1 << 15;

// A point of the screen, in pixels, not yet rounded.
struct POINT2 {
  double x, y;
};

struct PENS {
  int black, white;
};

double value(const CA_GLOBAL* a, int row) {
  double v = 0.0;
  return panel_row_value(a, row, v) ? v : 0.0;
}

int rounded(double v) { return static_cast<int>(std::lround(v)); }

bool usable(double extent) { return std::isfinite(extent) && extent >= 0.5 && extent <= kLargest; }

// The part of the line through p in direction d that lies within the
// clipping rectangle (widened by a pixel), as two points; false when it
// misses it.
bool clip_line(BITMAP* bmp, POINT2 p, POINT2 d, POINT2& a, POINT2& b) {
  int cl, ct, cr, cb;
  get_clip_rect(bmp, &cl, &ct, &cr, &cb);
  double lo = -HUGE_VAL, hi = HUGE_VAL;
  const double mins[2] = {cl - 1.0, ct - 1.0}, maxs[2] = {cr + 1.0, cb + 1.0};
  const double ps[2] = {p.x, p.y}, ds[2] = {d.x, d.y};
  for (int k = 0; k < 2; ++k) {
    if (ds[k] == 0.0) {
      if (ps[k] < mins[k] || ps[k] > maxs[k]) return false;
      continue;
    }
    double t1 = (mins[k] - ps[k]) / ds[k], t2 = (maxs[k] - ps[k]) / ds[k];
    if (t1 > t2) std::swap(t1, t2);
    lo = std::max(lo, t1);
    hi = std::min(hi, t2);
  }
  if (!(lo <= hi)) return false;
  a = {p.x + lo * d.x, p.y + lo * d.y};
  b = {p.x + hi * d.x, p.y + hi * d.y};
  return true;
}

// The line through p in direction d (a unit vector) across the view, black,
// with its white companion one pixel further along side (a unit normal).
void draw_edge(BITMAP* bmp, POINT2 p, POINT2 d, POINT2 side, const PENS& pens) {
  const int sx = std::fabs(side.x) > std::fabs(side.y) ? (side.x > 0 ? 1 : -1) : 0;
  const int sy = sx == 0 ? (side.y > 0 ? 1 : -1) : 0;
  POINT2 a, b;
  if (!clip_line(bmp, p, d, a, b)) return;
  line(bmp, rounded(a.x) + sx, rounded(a.y) + sy, rounded(b.x) + sx, rounded(b.y) + sy, pens.white);
  line(bmp, rounded(a.x), rounded(a.y), rounded(b.x), rounded(b.y), pens.black);
}

// The segment from a to b, black, with its white companion a pixel to its
// side.
void draw_segment(BITMAP* bmp, POINT2 a, POINT2 b, const PENS& pens) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const int sx = std::fabs(dy) > std::fabs(dx) ? 1 : 0;
  const int sy = 1 - sx;
  line(bmp, rounded(a.x) + sx, rounded(a.y) + sy, rounded(b.x) + sx, rounded(b.y) + sy, pens.white);
  line(bmp, rounded(a.x), rounded(a.y), rounded(b.x), rounded(b.y), pens.black);
}

// The ellipse around c with semi-axes ra and rb, the first turned by angle
// (radians, clockwise on the screen), as a closed polyline of colour.
void draw_ellipse_line(BITMAP* bmp, POINT2 c, double ra, double rb, double angle, int colour) {
  const double longest = std::max(ra, rb);
  // Chords of about six pixels: closer to the curve than a pixel.
  const int n = std::clamp(static_cast<int>(std::ceil(2.0 * CA_PI * longest / 6.0)), 16, 1024);
  const double ca = std::cos(angle), sa = std::sin(angle);
  int px = 0, py = 0;
  for (int i = 0; i <= n; ++i) {
    const double t = 2.0 * CA_PI * i / n;
    const double u = ra * std::cos(t), v = rb * std::sin(t);
    const int x = rounded(c.x + u * ca - v * sa), y = rounded(c.y + u * sa + v * ca);
    if (i > 0) line(bmp, px, py, x, y, colour);
    px = x;
    py = y;
  }
}

// A circle or ellipse outline: black, and white one pixel outside it.
void draw_oval(BITMAP* bmp, POINT2 c, double ra, double rb, double angle, const PENS& pens) {
  if (!usable(ra) || !usable(rb)) return;
  draw_ellipse_line(bmp, c, ra + 1.0, rb + 1.0, angle, pens.white);
  draw_ellipse_line(bmp, c, ra, rb, angle, pens.black);
}

}  // namespace

void draw_handles(BITMAP* bmp, const CA_GLOBAL* a, int x0, int y0, int doc_w, int doc_h) {
  if (a == nullptr || doc_w < 1 || doc_h < 1) return;
  const int type = a->get_type();
  if (type == CA_TYPE_GLOBAL || type == CA_TYPE_POLYNOMIAL) return;
  // Where the model places the attractor on the canvas, in pixels of the
  // picture: its centre at the fractions times the canvas size.
  const double cx = doc_w * value(a, MAIN_POS_X), cy = doc_h * value(a, MAIN_POS_Y);
  if (!std::isfinite(cx) || !std::isfinite(cy) || std::fabs(cx) > kLargest ||
      std::fabs(cy) > kLargest)
    return;
  const POINT2 c{x0 + cx, y0 + cy};
  const PENS pens{makecol(0, 0, 0), makecol(255, 255, 255)};
  const double size = value(a, MAIN_SIZE);
  const double turn = std::fmod(value(a, MAIN_ANGLE), 360.0) * CA_PI / 180.0;

  switch (type) {
    case CA_TYPE_POINT:
      draw_oval(bmp, c, doc_w * size, doc_w * size, 0.0, pens);
      break;
    case CA_TYPE_CIRCLE:
    case CA_TYPE_CIRCLEF: {
      // A ring fades out over size on both sides of its radius; a filled
      // circle is full up to its radius and fades out beyond it.
      const double ring = doc_w * value(a, MAIN_EXTENT), band = doc_w * size;
      const double inner = type == CA_TYPE_CIRCLE ? std::fabs(ring) - band : std::fabs(ring);
      draw_oval(bmp, c, inner, inner, 0.0, pens);
      draw_oval(bmp, c, std::fabs(ring) + band, std::fabs(ring) + band, 0.0, pens);
      break;
    }
    case CA_TYPE_POINTE:
    case CA_TYPE_ELLIPSE: {
      const double ra = std::fabs(doc_w * value(a, MAIN_EXTENT) / 2.0);
      const double rb = std::fabs(doc_h * value(a, MAIN_SIZE_Y) / 2.0);
      if (!usable(ra) || !usable(rb) || !std::isfinite(turn)) break;
      draw_oval(bmp, c, ra, rb, turn, pens);
      const double ca = std::cos(turn), sa = std::sin(turn);
      draw_segment(bmp, {c.x - ra * ca, c.y - ra * sa}, {c.x + ra * ca, c.y + ra * sa}, pens);
      draw_segment(bmp, {c.x + rb * sa, c.y - rb * ca}, {c.x - rb * sa, c.y + rb * ca}, pens);
      break;
    }
    case CA_TYPE_HBAR: {
      const double r = doc_h * size;
      if (!usable(r)) break;
      draw_edge(bmp, {c.x, c.y - r}, {1.0, 0.0}, {0.0, -1.0}, pens);
      draw_edge(bmp, {c.x, c.y + r}, {1.0, 0.0}, {0.0, 1.0}, pens);
      break;
    }
    case CA_TYPE_VBAR: {
      const double r = doc_w * size;
      if (!usable(r)) break;
      draw_edge(bmp, {c.x - r, c.y}, {0.0, 1.0}, {-1.0, 0.0}, pens);
      draw_edge(bmp, {c.x + r, c.y}, {0.0, 1.0}, {1.0, 0.0}, pens);
      break;
    }
    case CA_TYPE_BAR: {
      // Across the bar is the normal of its direction.
      const double r = doc_w * size;
      if (!usable(r) || !std::isfinite(turn)) break;
      const POINT2 along{std::cos(turn), std::sin(turn)}, across{-along.y, along.x};
      draw_edge(bmp, {c.x + across.x * r, c.y + across.y * r}, along, across, pens);
      draw_edge(bmp, {c.x - across.x * r, c.y - across.y * r}, along, {-across.x, -across.y}, pens);
      break;
    }
    default:
      break;
  }
}
