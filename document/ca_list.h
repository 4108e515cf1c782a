// CA_LIST: the gradient document - two free texts, the canvas size and the
// ordered attractors, which it owns.
//
// Attractors enter only from text lines: the first token names the class and
// the new object parses the rest. Index arguments are never trusted; every
// operation checks them and answers with its result code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "document/ca_crew.h"
#include "document/ca_list_state.h"
#include "model/ca_budget.h"
#include "model/ca_global.h"

class CA_RASTER;

// Called during the pixel pass with the pixels still to do; false cancels.
typedef bool (*pixel_callback)(int remaining);

class CA_LIST {
 public:
  CA_LIST();
  ~CA_LIST();
  CA_LIST(const CA_LIST&) = delete;
  CA_LIST& operator=(const CA_LIST&) = delete;

  // Texts "...", 320 x 240; the attractors stay.
  void reset();
  // reset() and every attractor destroyed.
  void clear();

  void set_width(int v);   // v when v > 0, else 1
  void set_height(int v);
  int get_width() const { return width; }
  int get_height() const { return height; }
  void set_name(const std::u16string& v) { name = v; }
  const std::u16string& get_name() const { return name; }
  void set_description(const std::u16string& v) { description = v; }
  const std::u16string& get_description() const { return description; }

  // -1 for an empty list, else the number of attractors.
  int count() const;
  // Creates an attractor from a line and inserts it before position (< 0:
  // at the end; past the end: at the end). -1 for an unusable line, else the
  // attractor's parse result; a line that fails leaves the list unchanged.
  int insert_line(int position, const std::string& line);
  int add_line(const std::string& line) { return insert_line(-1, line); }
  int remove(int index);
  int replace_line(int index, const std::string& line);
  int swap(int a, int b);
  // Null for an empty list or a bad index. Valid until that attractor is
  // removed or replaced. Whoever holds the document read-only reads its
  // attractors read-only too.
  CA_GLOBAL* get(int index);
  const CA_GLOBAL* get(int index) const;
  // The positions of the attractors that the last render's preparation
  // could not give what they need to draw (CA_GLOBAL::left_out); the
  // picture holds the others only.
  std::vector<int> left_out() const;
  // The type name followed by the attractor's text, or "empty attractor
  // list!" / "no such attractor!".
  std::string get_line(int index) const;
  // The attractor's short label (CA_GLOBAL::describe) for the list; empty
  // for a bad index.
  std::string describe(int index) const;

  // The whole document as an exact copy (reals in the exact form). Lines
  // equal to one of previous's are shared with it rather than copied.
  CA_LIST_STATE capture_state(const CA_LIST_STATE* previous = nullptr) const;
  // Makes the document what state describes: texts, size as stored (a size
  // below 1 from a file stays as it was), attractors. Attractors whose
  // lines are equal at the start and at the end of the list are kept, so
  // only the changed ones need preparing again. 0 on success; -1 when a
  // line cannot be made into an attractor (no memory), with the document
  // unchanged.
  int restore_state(const CA_LIST_STATE& state);

  // Renders the attractors into a rectangle of target (clipped to it), with
  // coordinates relative to (x, y). A render changes no value of the
  // document, so a read-only one renders too; it prepares the attractors'
  // tables and keeps its workers for the next render. Codes: 0 done, -1 no bitmap, -2 no
  // attractors, 1/3 x/y past the target, 2/4 rectangle ends before 0,
  // 5 cancelled by the pixel callback, 6 a preparation failed or was stopped.
  int render(CA_RASTER& target, int x, int y, int w, int h, double background_weight,
             pixel_callback pixel_progress, double pixel_interval_ms,
             progress_callback prepare_progress, double prepare_interval_ms) const;
  int render_all(CA_RASTER& target, double background_weight, pixel_callback pixel_progress,
                 double pixel_interval_ms, progress_callback prepare_progress,
                 double prepare_interval_ms) const;
  // Part of the picture that render_all draws into target: the rectangle
  // (x, y, w, h) of it, clipped to the target, with the attractors prepared
  // for the target's whole size, so that every pixel is the one render_all
  // gives it, bit for bit. With step > 1 only the pixels (x' + i * step,
  // y' + j * step) from the rectangle's clipped corner (x', y') on are
  // worked out, each filling the step x step block it starts (within the
  // rectangle): a coarse picture for a step-th of the work in each
  // direction. The pixel callback counts those pixels. Codes as render's;
  // a step below 1 counts as 1.
  int render_part(CA_RASTER& target, int x, int y, int w, int h, int step,
                  pixel_callback pixel_progress, double pixel_interval_ms,
                  progress_callback prepare_progress, double prepare_interval_ms) const;
  // Threads that draw the pixels once the attractors are prepared; the
  // calling thread keeps the callbacks and the target. 0 (the default): up
  // to one per core, fewer for small renders, the smallest drawn by the
  // calling thread alone. n > 0: n workers whatever the size (at most one
  // per row; 1 draws on the calling thread). Every count gives the same
  // pixels.
  void set_render_threads(int n) { render_threads = n > 0 ? n : 0; }
  int get_render_threads() const { return render_threads; }
  // What the preparation of a render may spend on all the attractors' tables
  // together (see CA_BUDGET): work in distances, memory in bytes. Lines
  // whose tables do not fit are left out of the picture (left_out()). The
  // default keeps any document's preparation to about two seconds on two
  // cores.
  void set_table_budget(int64_t work, size_t bytes) {
    table_work = work;
    table_bytes = bytes;
  }

  // Project files: path is an 8-bit file name. 0 on success, -1 on failure.
  // A save replaces the file only once the new one is complete. A load
  // leaves out attractor lines that do not parse; how many it left out is
  // kept until the next load. A file that cannot be read to its end fails,
  // as does a load stopped by keep_reading (when given): it is asked before
  // every read of the file and every line, and false stops the load
  // (a signal to end, while a huge project is read).
  int save(const char* path);
  int load(const char* path, bool (*keep_reading)() = nullptr);
  // The same from a stream opened by the caller that nothing was read from
  // yet (with keep_reading, its file descriptor is read directly), to its
  // end; the stream stays open.
  int load_stream(std::FILE* file, bool (*keep_reading)() = nullptr);
  int get_skipped_lines() const { return skipped_lines; }
  // The bytes save would write, without touching a file or the document
  // (empty texts are written as "." all the same). 0, or -1 when the
  // document cannot be written (a text holding a surrogate half).
  int project_text(std::string& text) const;

  // Writes the document as generator source code: an object of the
  // generator library named after name (made an identifier, see
  // code_identifier) with the document's size and one add_ca call per
  // attractor line. name and path are 8-bit strings. 0 on success; -1 for
  // a document without attractors (no file is made) or when the file cannot
  // be written (an existing file then stays as it was).
  int export_code(const char* name, const char* path) const;

 private:
  // The project file's bytes onto file; false when a line cannot be written.
  bool write_project(std::FILE* file) const;
  // What render and render_part share: the rectangle (x, y, w, h) of
  // target with the attractors prepared for size_w x size_h and drawn with
  // coordinates relative to (origin_x, origin_y), every step-th pixel of
  // every step-th row worked out.
  int render_area(CA_RASTER& target, int x, int y, int w, int h, int origin_x, int origin_y,
                  int size_w, int size_h, int step, double background_weight,
                  pixel_callback pixel_progress, double pixel_interval_ms,
                  progress_callback prepare_progress, double prepare_interval_ms) const;

  std::u16string name;
  std::u16string description;
  int width = 320;
  int height = 240;
  std::vector<CA_GLOBAL*> attractors;
  int skipped_lines = 0;  // attractor lines the last load left out
  int render_threads = 0;
  // The render's workers, kept from one render to the next.
  mutable CA_CREW crew;
  int64_t table_work = CA_BUDGET::document_work;
  size_t table_bytes = CA_BUDGET::document_bytes;
};
