// CA_POINTE: the fade of CA_POINT over a rotated ellipse. Its distance is the
// squared elliptic radius, so with radius fixed at 1 the weight fades from the
// centre to the outline.
#pragma once

#include "model/ca_point.h"
#include "model/ca_turn.h"

class CA_POINTE : public CA_POINT {
 public:
  CA_POINTE();
  ~CA_POINTE() override;

  int parse_fields() override;
  bool prepare(int width, int height, progress_callback progress, double interval_ms,
               int index) override;
  std::string to_text() override;
  std::string describe() override;
  double distance(int x, int y) override;
  // Pixels clearly outside the ellipse are ruled out without the exact
  // distance and its three trigonometric calls.
  void contribute(int x, int y, CA_ACCUM& acc) override;
  double contribute_row(int x, int y, int count, const CA_ROW_ACCUM& row) override;

  double get_size_x() const { return size_x; }
  void set_size_x(double v) { size_x = v; dirty = true; }
  double get_size_y() const { return size_y; }
  void set_size_y(double v) { size_y = v; dirty = true; }
  // Degrees; a positive angle turns the first axis clockwise on the screen.
  double get_angle() const { return angle; }
  void set_angle(double degrees) { reduce_angle(degrees, angle, angle_rad); }

 protected:
  // Sets cx, cy and the two half-axes in pixels for a canvas, a half-axis of
  // 0 becoming 1.
  void place_ellipse(int width, int height);

  double semi_a = 0.0;     // half-axis along the ellipse's own x, in pixels
  double semi_b = 0.0;     // half-axis along its own y, in pixels
  double angle_rad = 0.0;  // [0, 2pi) when it comes from angle
  double bound = 0.0;      // farther than this from the centre is outside
  double size_x = 0.5;     // full width, fraction of the canvas width
  double size_y = 0.5;     // full height, fraction of the canvas height
  double angle = 0.0;      // degrees, as given, reduced modulo 360
  CA_TURN turn;            // sine and cosine of angle_rad, for the estimates
};
