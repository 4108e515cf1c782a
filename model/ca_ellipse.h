// CA_ELLIPSE: the text form of the ellipse ring - the CA_POINTE line with
// the band's half-width (size, a fraction of the canvas width) added at the
// end. Only CA_ELLIPSEP, which draws the ring, is ever created.
#pragma once

#include "model/ca_pointe.h"

class CA_ELLIPSE : public CA_POINTE {
 public:
  ~CA_ELLIPSE() override;

  // Line tail: exponent, pos_x, pos_y, size_x, size_y, angle, size.
  int parse_fields() override;
  std::string to_text() override;

 protected:
  CA_ELLIPSE();
};
