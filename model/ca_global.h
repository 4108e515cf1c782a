// CA_GLOBAL: the base of every attractor and the attractor of type "GLOBAL",
// which colours every pixel alike.
//
// An attractor is filled from the text that follows its type name
// (parse_line), prepared once per render for the canvas size (prepare) and
// asked for its share at every pixel (contribute). to_text writes the line
// back without the type name; the document prepends it.
#pragma once

#include <cmath>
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
  // The structures that only make the pixels come faster, for the canvas of
  // the last prepare; within a budget, from what is left of it. Without a
  // budget prepare makes them itself; within one it leaves them to this,
  // which runs once every table of the document is counted.
  virtual void prepare_faster(int width, int height);
  virtual void contribute(int x, int y, CA_ACCUM& acc);
  // contribute for the count pixels of row y from x on, pixel x + i adding
  // to entry i of row: the same sums, bit for bit, or where row has slack
  // possibly an estimate within the slack it adds (see CA_ROW_ACCUM). The
  // render works a row at a time through this; types override it to spare
  // the call per pixel, to share per-row work and to spare exact distances
  // that the picture does not need. A class that overrides contribute must
  // override this too, or it draws with its parent's contribute_row.
  // Returns a bound on the size of any amount it added to a sum (0 when it
  // added nothing), from which the rounding of the sums is judged.
  virtual double contribute_row(int x, int y, int count, const CA_ROW_ACCUM& row);
  // The most pixels a row override works on at once (the size of the
  // buffers it keeps on the stack); the render hands out runs of this many.
  static constexpr int row_chunk = 256;
  // The attractor's line without the type name.
  virtual std::string to_text();
  // A short label for the attractor list.
  virtual std::string describe();

  // prepare, with the tables it uses counted against budget, which the
  // preparations of the other attractors of the same document share (see
  // CA_BUDGET). A table beyond what is left is not made.
  bool prepare_within(CA_BUDGET& shared, int width, int height, progress_callback progress,
                      double interval_ms, int index);
  // Once every attractor of the document has prepared within shared: what
  // only makes this one's pixels come faster (a polynomial band's grid of
  // nearest points), from what the tables left of the budget, so that it
  // never leaves a table out. What does not fit is not made, and the same
  // pixels come more slowly.
  void prepare_faster_within(CA_BUDGET& shared, int width, int height);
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

  // add_weighted for pixel i of row with weights[i], i = 0..count - 1.
  // Weights of 0 leave their pixels as they were.
  void add_weighted_row(const CA_ROW_ACCUM& row, const double* weights, int count) const {
    const double cr = r;
    const double cg = g;
    const double cb = b;
    if (mode == CA_MODE_ATTRACT) {
      for (int i = 0; i < count; ++i) {
        row.r[i] += cr * weights[i];
        row.g[i] += cg * weights[i];
        row.b[i] += cb * weights[i];
      }
    } else if (mode == CA_MODE_ABSORB) {
      for (int i = 0; i < count; ++i) {
        row.r[i] += -(weights[i] * cr);
        row.g[i] += -(weights[i] * cg);
        row.b[i] += -(weights[i] * cb);
      }
    }
  }
  // The largest size of the weights (those that are not numbers aside: they
  // leave sums that are not numbers, which the render works out exactly).
  static double largest_weight(const double* weights, int count) {
    double largest = 0.0;
    for (int i = 0; i < count; ++i) {
      const double w = std::fabs(weights[i]);
      largest = w > largest ? w : largest;
    }
    return largest;
  }
  // The largest of the colour's three channels.
  double largest_channel() const {
    return static_cast<double>(r > g ? (r > b ? r : b) : (g > b ? g : b));
  }
  // Adds to slack[i], for a share whose weight lies within errors[i] of the
  // weight weights[i] that was added, how far the share added may lie from
  // the exact one, the rounding of both included. Errors of 0 add nothing.
  void add_slack_row(double* slack, const double* weights, const double* errors,
                     int count) const {
    const double c = largest_channel();
    for (int i = 0; i < count; ++i) {
      // An error of 0 adds 0 here, which leaves the slack as it was.
      const double e = errors[i];
      slack[i] += c * e * (1.0 + 0x1p-40) + c * (std::fabs(weights[i]) + e) * 0x1p-50 * (e != 0.0);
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
