// CA_GLOBAL: the base of every attractor and the attractor of type "GLOBAL",
// which colours every pixel alike.
//
// An attractor is filled from the text that follows its type name
// (parse_line), prepared once per render for the canvas size (prepare) and
// asked for its share at every pixel (contribute). to_text writes the line
// back without the type name; the document prepends it.
#pragma once

#include <cstdint>
#include <string>

#include "model/ca_colour.h"
#include "model/ca_tokens.h"

// Called by long preparations with the work steps still to do; returning
// false asks the preparation to stop.
typedef bool (*progress_callback)(int remaining, int type_id, int index);

class CA_BUDGET;

enum {
  CA_TYPE_GLOBAL = 0,
  CA_TYPE_POINT = 1,
  CA_TYPE_POINTE = 2,
  CA_TYPE_HBAR = 3,
  CA_TYPE_VBAR = 4,
  CA_TYPE_BAR = 5,
  CA_TYPE_POLYNOMIAL = 6,
  CA_TYPE_CIRCLE = 7,
  CA_TYPE_CIRCLEF = 8,
  CA_TYPE_ELLIPSE = 9,
  CA_TYPE_COUNT = 10
};

enum { CA_MODE_ATTRACT = 0, CA_MODE_ABSORB = 1 };

// "invalid type id!" / "invalid mode id!" outside the tables.
const char* type_name(int id);
const char* mode_name(int id);

// pi and the two values derived from it, computed once.
extern const double CA_PI;
extern const double CA_TWO_PI;
extern const double CA_DEG_TO_RAD;

class CA_GLOBAL {
 public:
  CA_GLOBAL();
  CA_GLOBAL(const CA_GLOBAL&) = delete;
  CA_GLOBAL& operator=(const CA_GLOBAL&) = delete;

  // Reads colour, strength and the type's own fields from the tokeniser that
  // parse_line started; 0 on success, -1 on failure.
  virtual int parse_fields();
  virtual ~CA_GLOBAL();
  // Recomputes what depends on the canvas size; false when the user stopped it.
  virtual bool prepare(int width, int height, progress_callback progress, double interval_ms,
                       int index);
  virtual void contribute(int x, int y, CA_ACCUM& acc);
  // The attractor's line without the type name.
  virtual std::string to_text();
  // A short label for the attractor list.
  virtual std::string describe();

  // prepare, with the tables it uses counted against budget, which the
  // preparations of the other attractors of the same document share (see
  // CA_BUDGET). A table beyond what is left is not made.
  bool prepare_within(CA_BUDGET& shared, int width, int height, progress_callback progress,
                      double interval_ms, int index);
  // True when the last preparation could not make what the attractor needs
  // to draw (a table beyond its limits, the memory or the document's
  // budget): the attractor then draws nothing.
  virtual bool left_out() const { return false; }

  // Fills the attractor from the part of a line after the type token.
  // 0 on success, -1 on failure; fields read before a failure keep their values.
  int parse_line(const std::string& rest);

  // True when the canvas size changed or a shape value did since the last
  // preparation; it then remembers the size and clears dirty.
  bool needs_update(int width, int height);

  int get_type() const { return type; }
  int get_mode() const { return mode; }
  void set_mode(int m) { mode = m; }
  void set_rgb(int red, int green, int blue);
  int get_r() const { return r; }
  int get_g() const { return g; }
  int get_b() const { return b; }
  double get_strength() const { return strength; }
  void set_strength(double s) { strength = s; }
  bool is_dirty() const { return dirty; }

 protected:
  // The tokeniser shared by parse_line and the chain of parse_fields.
  char* next_token();
  bool read_int(int& out);
  bool read_uint(uint32_t& out);
  bool read_double(double& out);
  // Tokens still unread on the line being parsed.
  uint32_t tokens_left() const { return tokens_.count_left(); }

  // Adds colour x weight by mode: ATTRACT adds, ABSORB subtracts, any other
  // mode adds nothing. Inline: every contribution ends here.
  void add_weighted(CA_ACCUM& acc, double weight) const {
    if (mode == CA_MODE_ATTRACT) {
      acc.add_r(r * weight);
      acc.add_g(g * weight);
      acc.add_b(b * weight);
    } else if (mode == CA_MODE_ABSORB) {
      acc.add_r(-(weight * r));
      acc.add_g(-(weight * g));
      acc.add_b(-(weight * b));
    }
  }

  int32_t cached_w = 0;
  int32_t cached_h = 0;
  bool dirty = true;
  int32_t type = CA_TYPE_GLOBAL;
  int32_t mode = CA_MODE_ATTRACT;
  int32_t r = 255;
  int32_t g = 255;
  int32_t b = 255;
  double strength = 1.0;
  char* parse_buffer = nullptr;  // owned; replaced by the next parse
  char* token = nullptr;         // the token read last, inside parse_buffer
  // The budget of the preparation running in prepare_within; null otherwise.
  CA_BUDGET* budget = nullptr;

 private:
  CA_TOKENISER tokens_;
};
