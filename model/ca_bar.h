// CA_BAR: a stripe of unlimited length through a centre point at any angle,
// strongest on its middle line and fading to nothing radius pixels to either
// side. Its half-width follows the canvas width, whatever the angle.
#pragma once

#include "model/ca_point.h"
#include "model/ca_turn.h"

class CA_BAR : public CA_POINT {
 public:
  CA_BAR();
  ~CA_BAR() override;

  // Line tail: exponent, pos_x, pos_y, angle (degrees), size.
  int parse_fields() override;
  std::string to_text() override;
  std::string describe() override;
  // The perpendicular distance from the middle line.
  double distance(int x, int y) override;
  // Pixels clearly outside the stripe are ruled out without the exact
  // distance and its three trigonometric calls; the rest go the usual way.
  void contribute(int x, int y, CA_ACCUM& acc) override;
  double contribute_row(int x, int y, int count, const CA_ROW_ACCUM& row) override;

  // Degrees; 0 is horizontal and a positive angle turns the stripe clockwise
  // on the screen. Read directly by distance, so no new preparation is needed.
  double get_angle() const { return angle; }
  void set_angle(double degrees) { reduce_angle(degrees, angle, angle_rad); }

 protected:
  double angle_rad = 0.0;  // [0, 2pi) when it comes from angle
  double angle = 0.0;      // degrees, reduced modulo 360 with the sign kept

 private:
  CA_TURN turn_;
};
