// The runner's frame (app/screen_frame.h).
//
// A copy of the view as the screen shows it, without the pointer, is kept
// beside gui_buffer. Each frame compares the two row by row: the rows that
// differ, from their first to their last differing pixel, are what the
// dialog drew since the last frame. Those, and the places the pointer left
// and went to, are all that is copied.
#include "app/screen_frame.h"

#include <allegro.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/main_loop_internal.h"
#include "app/pointer_inside_window.h"
#include "editor/gui_mode.h"
#include "editor/gui_state.h"

namespace {

// The view as the screen shows it, without the pointer, at the same
// coordinates as in gui_buffer; its contents count only while shown_valid.
BITMAP* shown = nullptr;
bool shown_valid = false;
int shown_sx = 0, shown_sy = 0, shown_w = 0, shown_h = 0;
unsigned long drawings_seen = 0;

// Where the drawn pointer stands on the screen (buffer coordinates).
struct POINTER_AT {
  bool drawn = false;
  int x = 0, y = 0;
};
POINTER_AT pointer_at;

// A rectangle of gui_buffer.
struct AREA {
  int x, y, w, h;
};

// Rows that differ no more than this far apart are copied as one area: a
// few rows more cost less than another copy.
constexpr int kMergeRows = 8;

// The first and last byte at which a and b differ, of n; false when they
// do not.
bool differing_bytes(const unsigned char* a, const unsigned char* b, int n, int& first,
                     int& last) {
  if (std::memcmp(a, b, static_cast<size_t>(n)) == 0) return false;
  first = 0;
  while (first + 8 <= n) {
    uint64_t wa, wb;
    std::memcpy(&wa, a + first, 8);
    std::memcpy(&wb, b + first, 8);
    if (wa != wb) break;
    first += 8;
  }
  while (a[first] == b[first]) ++first;
  last = n - 1;
  while (last - 7 > first) {
    uint64_t wa, wb;
    std::memcpy(&wa, a + last - 7, 8);
    std::memcpy(&wb, b + last - 7, 8);
    if (wa != wb) break;
    last -= 8;
  }
  while (a[last] == b[last]) --last;
  return true;
}

// The areas of the view x0..x1 - 1, y0..y1 - 1 where gui_buffer differs
// from what the screen shows.
void changed_areas(int x0, int y0, int x1, int y1, std::vector<AREA>& out) {
  const int bpp = (bitmap_color_depth(gui_buffer) + 7) / 8;
  const int bytes = (x1 - x0) * bpp;
  bool open = false;
  int top = 0, bottom = 0, left = 0, right = 0;
  for (int y = y0; y < y1; ++y) {
    int first = 0, last = 0;
    const bool differs = differing_bytes(gui_buffer->line[y] + x0 * bpp,
                                         shown->line[y] + x0 * bpp, bytes, first, last);
    if (!differs) {
      if (open && y - bottom > kMergeRows) {
        out.push_back({left, top, right - left + 1, bottom - top + 1});
        open = false;
      }
      continue;
    }
    const int l = x0 + first / bpp, r = x0 + last / bpp;
    if (!open) {
      open = true;
      top = y;
      left = l;
      right = r;
    } else {
      left = std::min(left, l);
      right = std::max(right, r);
    }
    bottom = y;
  }
  if (open) out.push_back({left, top, right - left + 1, bottom - top + 1});
}

bool keep_shown_frame() {
  if (shown != nullptr && shown->w == gui_buffer->w && shown->h == gui_buffer->h &&
      bitmap_color_depth(shown) == bitmap_color_depth(gui_buffer))
    return true;
  free_shown_frame();
  shown = create_bitmap_ex(bitmap_color_depth(gui_buffer), gui_buffer->w, gui_buffer->h);
  return shown != nullptr;
}

}  // namespace

void forget_shown_frame() { shown_valid = false; }

void free_shown_frame() {
  if (shown != nullptr) destroy_bitmap(shown);
  shown = nullptr;
  shown_valid = false;
}

bool present_frame_changes() {
  // The timer moves the view between frames: one frame uses one offset.
  const int sx = scroll_x;
  const int sy = scroll_y;
  const int mx = mouse_x + sx;
  const int my = mouse_y + sy;
  const int pw = pointer_save->w;
  const int ph = pointer_save->h;
  // The system shows its own pointer outside the window; the drawn one
  // would stay stuck at the edge where the pointer left.
  const bool pointer = mouse_sprite != nullptr &&
                       !(gfx_driver != nullptr && is_windowed_mode() && !pointer_inside_window());

  // The view within the buffer.
  const int x0 = std::max(sx, 0), y0 = std::max(sy, 0);
  const int x1 = std::min(sx + mode_w, gui_buffer->w), y1 = std::min(sy + mode_h, gui_buffer->h);
  if (x1 <= x0 || y1 <= y0) return false;

  const bool whole = !keep_shown_frame() || !shown_valid || sx != shown_sx || sy != shown_sy ||
                     mode_w != shown_w || mode_h != shown_h ||
                     screen_drawings_elsewhere() != drawings_seen;
  std::vector<AREA> areas;
  if (whole) {
    areas.push_back({x0, y0, x1 - x0, y1 - y0});
  } else {
    changed_areas(x0, y0, x1, y1, areas);
    if (pointer != pointer_at.drawn || mx != pointer_at.x || my != pointer_at.y) {
      if (pointer_at.drawn) areas.push_back({pointer_at.x, pointer_at.y, pw, ph});
      if (pointer) areas.push_back({mx, my, pw, ph});
    }
  }
  if (areas.empty()) return false;

  if (shown != nullptr) {
    for (const AREA& a : areas) blit(gui_buffer, shown, a.x, a.y, a.x, a.y, a.w, a.h);
    shown_valid = true;
    shown_sx = sx;
    shown_sy = sy;
    shown_w = mode_w;
    shown_h = mode_h;
    drawings_seen = screen_drawings_elsewhere();
  }

  acquire_screen();
  if (pointer) {
    blit(gui_buffer, pointer_save, mx, my, 0, 0, pw, ph);
    draw_sprite(gui_buffer, mouse_sprite, mx, my);
  }
  for (const AREA& a : areas) blit(gui_buffer, screen, a.x, a.y, a.x - sx, a.y - sy, a.w, a.h);
  if (pointer) blit(pointer_save, gui_buffer, 0, 0, mx, my, pw, ph);
  release_screen();
  pointer_at.drawn = pointer;
  pointer_at.x = mx;
  pointer_at.y = my;
  return true;
}

void present_frame() { present_frame_changes(); }
