// CA_POINT: a disc around a point, full strength at the centre and fading to
// nothing at the rim. Also the base of every shaped attractor: it adds the
// virtual distance and the contribute that turns a distance into a weight.
#pragma once

#include <cmath>

#include "model/ca_global.h"

class CA_POINT : public CA_GLOBAL {
  // The row form of contribute (model/ca_row_internal.h), which every
  // shape's rows end in, turns distances into weights as add_fade does.
  friend struct CA_ROW_FADE;

 public:
  CA_POINT();
  ~CA_POINT() override;

  int parse_fields() override;
  bool prepare(int width, int height, progress_callback progress, double interval_ms,
               int index) override;
  // Weight (1 - (distance / radius)^exponent) x strength inside the radius,
  // nothing on or beyond it.
  void contribute(int x, int y, CA_ACCUM& acc) override;
  double contribute_row(int x, int y, int count, const CA_ROW_ACCUM& row) override;
  std::string to_text() override;
  std::string describe() override;
  // The distance measure of a pixel, in the same unit as radius.
  virtual double distance(int x, int y);

  double get_exponent() const { return exponent; }
  void set_exponent(double v) { exponent = v; }
  double get_pos_x() const { return pos_x; }
  void set_pos_x(double v) { pos_x = v; dirty = true; }
  double get_pos_y() const { return pos_y; }
  void set_pos_y(double v) { pos_y = v; dirty = true; }
  double get_size() const { return size; }
  void set_size(double v) { size = v; dirty = true; }

 protected:
  // "i <strength>,e <exponent>,p(" - the label start every point-derived type shares.
  std::string describe_head();

  // The distance of a pixel from the centre: CA_POINT's distance.
  double centre_distance(int x, int y) const {
    const double dx = cx - static_cast<double>(x);
    const double dy = cy - static_cast<double>(y);
    return std::sqrt(dx * dx + dy * dy);
  }
  // Adds the fade of a pixel at distance d: colour x (1 - (d / radius)^exponent)
  // x strength inside the radius, nothing on or beyond it. Types whose
  // distance is cheap call it with their own distance directly, which
  // spares a virtual call per pixel.
  void add_fade(double d, CA_ACCUM& acc) const {
    // Beyond the rim (or NaN) nothing. On the rim the weight is 0, so the
    // pixel is skipped as well: that also keeps a zero radius at its own
    // centre from computing 0 / 0, which would turn the whole pixel black.
    if (!(radius >= d) || d == radius) return;
    // pow(q, 1) is exactly q; skipping the call keeps the common linear fade cheap.
    const double q = d / radius;
    const double f = exponent == 1.0 ? q : std::pow(q, exponent);
    add_weighted(acc, (1.0 - f) * strength);
  }

  double cx = 0.0;      // centre x in pixels
  double cy = 0.0;      // centre y in pixels
  double radius = 0.0;  // distance at which the weight reaches 0, in pixels
  double exponent = 1.0;
  double pos_x = 0.5;   // fraction of the canvas width
  double pos_y = 0.5;   // fraction of the canvas height
  double size = 0.5;    // radius as a fraction of the canvas width
};

// Reduces degrees the way every angle field does: the remainder of division
// by 360 with the sign kept, and the same in radians moved into [0, 2pi).
void reduce_angle(double degrees, double& angle, double& angle_rad);

// Direction of (dx, dy) from the x axis in [0, 2pi), growing clockwise on the
// screen because y points down; d must be sqrt(dx^2 + dy^2) and not 0.
double direction_of(double dx, double dy, double d);
