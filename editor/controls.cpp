// The editor's own dialog procedures.
//
// Sections: [helpers] [edit fields] [buttons] [placement] [frame]
//           [presenting] [choice list and sliders] [message buttons]
#include "editor/controls.h"
#include "editor/dispatcher.h"

#include <string>

#include "editor/dialog_key.h"
#include "editor/dialogs.h"
#include "editor/edit_history.h"
#include "editor/gui_mode.h"
#include "editor/gui_state.h"

bool nav_key_seen = false;

// ---------------------------------------------------------------------------
// [helpers]

namespace {

bool is_enter(DIALOG_KEY k) { return k.scancode == KEY_ENTER || k.character == 13; }

// The change id a control posts, or 0 when it posts none.
int change_id(const DIALOG* d) { return d->dp3 != nullptr ? *static_cast<const int*>(d->dp3) : 0; }

// The object at index in the active dialog, or null when there is no such
// object. Indices in the tables always refer to the dialog that runs.
DIALOG* active_object(int index) {
  if (active_dialog == nullptr || index < 0) return nullptr;
  for (int i = 0; active_dialog[i].proc != nullptr; ++i)
    if (i == index) return &active_dialog[i];
  return nullptr;
}

bool in_active_dialog(const DIALOG* d) {
  if (active_dialog == nullptr) return false;
  for (const DIALOG* o = active_dialog; o->proc != nullptr; ++o)
    if (o == d) return true;
  return false;
}

// True while dialogs draw into the off-screen buffer rather than onto the
// screen itself.
bool drawing_into_buffer() {
  return gui_buffer != nullptr && gui_get_screen() == gui_buffer && gui_buffer != screen;
}

}  // namespace

// ---------------------------------------------------------------------------
// [edit fields]

namespace {

// The commit protocol, around the library's edit procedure: a key that
// changed the text arms the field (remembering the text from before), and
// Enter commits what was typed.
int edit_with_commit(int msg, DIALOG* d, int c, DIALOG_KEY k) {
  const int id = change_id(d);
  const char* const text = static_cast<const char*>(d->dp);
  const std::string before = id != 0 ? field_text_bytes(text) : std::string();
  const int result = d_edit_proc(msg, d, c);
  if (id == 0) return result;
  if (field_text_bytes(text) != before) note_typed_text(id, text, before);
  if (is_enter(k) && armed_change == id) post_typed_field();
  return result;
}

// Leaving a field that was typed into commits it.
void commit_on_leave(const DIALOG* d) {
  if (d->dp3 == nullptr) return;
  if (armed_change == change_id(d)) post_typed_field();
}

bool is_navigation(int scancode) {
  return scancode == KEY_UP || scancode == KEY_DOWN || scancode == KEY_PGUP ||
         scancode == KEY_PGDN || scancode == KEY_TAB;
}

// Where the cursor really is: the edit procedure pulls a cursor that lies
// past the end of the text (after the text was rewritten) back to the end.
int cursor_of(const DIALOG* d) {
  const int length = d->dp != nullptr ? ustrlen(static_cast<const char*>(d->dp)) : 0;
  return d->d2 < length ? d->d2 : length;
}

// The number fields' key filter: digits and the few editing keys, no
// leading zero in an integer, a minus sign only in front of a real.
bool number_key_accepted(const DIALOG* d, DIALOG_KEY k, bool real) {
  const int cursor = cursor_of(d);
  if (!real && k.character == '0' && cursor == 0) return false;
  if (real && k.character == '-' && cursor > 0) return false;
  if (k.character >= '0' && k.character <= '9') return true;
  if (real && (k.character == '-' || k.character == '.')) return true;
  if (k.character == 27 || k.character == 13 || k.character == 8) return true;
  return k.scancode == KEY_DEL || k.scancode == KEY_LEFT || k.scancode == KEY_RIGHT ||
         k.scancode == KEY_ENTER;
}

int number_field(int msg, DIALOG* d, int c, bool real) {
  switch (msg) {
    case MSG_START: {
      d->h = text_height(font);
      // The library puts the cursor after the text.
      const int result = d_edit_proc(msg, d, c);
      show_field_start(d);
      return result;
    }
    case MSG_CHAR:
    case MSG_UCHAR: {
      const DIALOG_KEY k = dialog_key(msg, c);
      // Nobody takes a refused key, so Tab and Up/Down still move the focus.
      if (!number_key_accepted(d, k, real)) return D_O_K;
      return edit_with_commit(msg, d, c, k);
    }
    case MSG_LOSTFOCUS: {
      commit_on_leave(d);
      int result = d_edit_proc(msg, d, c);
      if (d->dp2 != nullptr) {
        reinterpret_cast<void (*)()>(d->dp2)();
        // Back in the field, typing goes on after the normalised text.
        d->d2 = ustrlen(static_cast<const char*>(d->dp));
        result |= D_REDRAW;
      }
      return result;
    }
  }
  return d_edit_proc(msg, d, c);
}

}  // namespace

void show_field_start(DIALOG* d) {
  const char* const text = static_cast<const char*>(d->dp);
  if (text == nullptr) return;
  char space[8];
  if (text_length(font, text) + text_length(font, uconvert_ascii(" ", space)) > d->w) d->d2 = 0;
}

int d_text_field_proc(int msg, DIALOG* d, int c) {
  switch (msg) {
    case MSG_START:
      d->h = text_height(font);
      break;
    case MSG_CHAR:
    case MSG_UCHAR: {
      // The character the engine sends after a navigation key belongs to
      // that key: pass it on without arming.
      if (msg == MSG_UCHAR && nav_key_seen) break;
      const DIALOG_KEY k = dialog_key(msg, c);
      if (is_navigation(k.scancode)) {
        // Left untaken, so the engine moves the focus.
        nav_key_seen = true;
        return D_O_K;
      }
      nav_key_seen = false;
      return edit_with_commit(msg, d, c, k);
    }
    case MSG_LOSTFOCUS:
      commit_on_leave(d);
      break;
  }
  return d_edit_proc(msg, d, c);
}

int d_int_field_proc(int msg, DIALOG* d, int c) { return number_field(msg, d, c, false); }

int d_real_field_proc(int msg, DIALOG* d, int c) { return number_field(msg, d, c, true); }

// ---------------------------------------------------------------------------
// [buttons]

namespace {

// A button posts its change id when it is activated: an exit button when
// the library procedure closes the dialog with it, any other button when
// its state toggled. A press that the user takes back by leaving the button
// before releasing posts nothing, so a chooser's OK that was not given
// cannot change the document behind a later Cancel.
int posting_button(int msg, DIALOG* d, int c) {
  const int selected_before = d->flags & D_SELECTED;
  const int result = d_button_proc(msg, d, c);
  if ((msg == MSG_CLICK || msg == MSG_KEY) && d->dp3 != nullptr) {
    const bool activated = (d->flags & D_EXIT) != 0 ? (result & D_CLOSE) != 0
                                                    : (d->flags & D_SELECTED) != selected_before;
    if (activated) pending_change.post(change_id(d));
  }
  return result;
}

}  // namespace

int d_change_button_proc(int msg, DIALOG* d, int c) { return posting_button(msg, d, c); }

// ---------------------------------------------------------------------------
// [placement]

namespace {

enum Link {
  LINK_RIGHT,       // x = own x + own w + 8
  LINK_BELOW,       // y = own y + own h + 8
  LINK_BESIDE,      // x = own x + own w + 8, y = own y
  LINK_BELOW_GAP,   // y = own y + own h + d1 + 2
  LINK_UNDER        // x = own x, y = own y + own h + 2
};

// Sizes an object to its text (when it has one): 8 pixels wider than the
// words, extra_h pixels higher than the font.
void size_to_text(DIALOG* d, int extra_h) {
  if (d->dp == nullptr) return;
  d->w = gui_strlen(static_cast<const char*>(d->dp)) + 8;
  d->h = text_height(font) + extra_h;
}

// Places the object whose index is in d2 (none when d2 is 0) next to d.
void place_linked(const DIALOG* d, Link link) {
  if (d->d2 == 0) return;
  DIALOG* const other = active_object(d->d2);
  if (other == nullptr) return;
  switch (link) {
    case LINK_RIGHT:
      other->x = d->x + d->w + 8;
      break;
    case LINK_BELOW:
      other->y = d->y + d->h + 8;
      break;
    case LINK_BESIDE:
      other->x = d->x + d->w + 8;
      other->y = d->y;
      break;
    case LINK_BELOW_GAP:
      other->y = d->y + d->h + d->d1 + 2;
      break;
    case LINK_UNDER:
      other->x = d->x;
      other->y = d->y + d->h + 2;
      break;
  }
}

int placing_button(int msg, DIALOG* d, int c, Link link) {
  if (msg == MSG_START) {
    size_to_text(d, 8);
    place_linked(d, link);
  }
  return posting_button(msg, d, c);
}

int placing_label(int msg, DIALOG* d, int c, Link link) {
  if (msg == MSG_START) {
    size_to_text(d, 0);
    place_linked(d, link);
  }
  return d_text_proc(msg, d, c);
}

}  // namespace

int d_button_right_proc(int msg, DIALOG* d, int c) { return placing_button(msg, d, c, LINK_RIGHT); }
int d_button_below_proc(int msg, DIALOG* d, int c) { return placing_button(msg, d, c, LINK_BELOW); }
int d_button_beside_proc(int msg, DIALOG* d, int c) { return placing_button(msg, d, c, LINK_BESIDE); }

int d_label_right_proc(int msg, DIALOG* d, int c) { return placing_label(msg, d, c, LINK_RIGHT); }
int d_label_beside_proc(int msg, DIALOG* d, int c) { return placing_label(msg, d, c, LINK_BESIDE); }
int d_label_below_proc(int msg, DIALOG* d, int c) { return placing_label(msg, d, c, LINK_BELOW_GAP); }
int d_label_under_proc(int msg, DIALOG* d, int c) { return placing_label(msg, d, c, LINK_UNDER); }

int d_picture_beside_proc(int msg, DIALOG* d, int c) {
  const BITMAP* const picture = static_cast<const BITMAP*>(d->dp);
  if (msg == MSG_START) {
    if (picture != nullptr) {
      d->w = picture->w;
      d->h = picture->h;
    }
    place_linked(d, LINK_BESIDE);
  }
  // Without a picture there is nothing to draw.
  if (picture == nullptr) return D_O_K;
  return d_bitmap_proc(msg, d, c);
}

// ---------------------------------------------------------------------------
// [frame]

int d_frame_proc(int msg, DIALOG* d, int) {
  if ((msg != MSG_START && msg != MSG_END) || !in_active_dialog(d)) return D_O_K;
  DIALOG* const dialog = active_dialog;
  DIALOG& frame = dialog[0];
  const int th = text_height(font);

  if (msg == MSG_END) {
    // Back to the content box, so that the next start frames it the same way.
    frame.x += th;
    frame.y += th;
    frame.w -= 2 * th;
    frame.h -= 2 * th;
    return D_O_K;
  }

  BITMAP* const bmp = gui_get_screen();
  set_clip_rect(bmp, 0, 0, bmp->w - 1, bmp->h - 1);
  set_clip_state(bmp, TRUE);

  frame.w = 0;
  frame.h = 0;
  int left = frame.x, right = frame.x, top = frame.y, bottom = frame.y;
  for (const DIALOG* o = dialog; o->proc != nullptr; ++o) {
    if (o->proc == d_frame_proc) continue;
    if (o->x < left) left = o->x;
    if (o->y < top) top = o->y;
    if (o->x + o->w > right) right = o->x + o->w;
    if (o->y + o->h > bottom) bottom = o->y + o->h;
  }
  frame.x = left - th;
  frame.y = top - th;
  frame.w = right - left + 2 * th;
  frame.h = bottom - top + 2 * th;

  // Back onto the bitmap; each test sees the result of the one before.
  if (frame.y + frame.h > bmp->h) position_dialog(dialog, frame.x, bmp->h - 1 - frame.h);
  if (frame.y < 0) position_dialog(dialog, frame.x, 0);
  if (frame.x < 0) position_dialog(dialog, 0, frame.y);
  if (frame.x + frame.w > bmp->w) position_dialog(dialog, bmp->w - 1 - frame.w, frame.y);
  return D_O_K;
}

// ---------------------------------------------------------------------------
// [presenting]

void present_active_dialog(DIALOG* sample) {
  if (active_dialog == nullptr || gui_buffer == nullptr || screen == nullptr) return;
  if (mouse_needs_poll()) poll_mouse();
  // The scroll timer may move the view at any moment: read it once.
  const int sx = scroll_x;
  const int sy = scroll_y;
  const int px = mouse_x + sx;
  const int py = mouse_y + sy;
  const DIALOG& f = active_dialog[0];
  const bool pointer = mouse_sprite != nullptr && pointer_save != nullptr;
  const int sprite_w = mouse_sprite != nullptr ? mouse_sprite->w : 0;
  const int sprite_h = mouse_sprite != nullptr ? mouse_sprite->h : 0;

  screen_drawn_elsewhere();
  acquire_screen();
  if (pointer) {
    blit(gui_buffer, pointer_save, px, py, 0, 0, pointer_save->w, pointer_save->h);
    draw_sprite(gui_buffer, mouse_sprite, px, py);
  }
  if (sample != nullptr) object_message(sample, MSG_DRAW, 0);
  blit(gui_buffer, screen, f.x, f.y, f.x - sx, f.y - sy, f.w + sprite_w, f.h + sprite_h);
  if (pointer) blit(pointer_save, gui_buffer, 0, 0, px, py, pointer_save->w, pointer_save->h);
  release_screen();
}

// ---------------------------------------------------------------------------
// [choice list and sliders]

int d_choice_list_proc(int msg, DIALOG* d, int c) {
  const int selected_before = d->d1;
  int result = d_list_proc(msg, d, c);
  // The library follows a held button in its own loop; show each step.
  if (msg == MSG_DRAW && drawing_into_buffer() && active_dialog != main_dialog)
    present_active_dialog();
  if (d->dp3 != nullptr &&
      (d->d1 != selected_before || (msg == MSG_START && d->d1 >= 0))) {
    reinterpret_cast<void (*)(int)>(d->dp3)(d->d1);
    result |= D_REDRAW;
  }
  return result;
}

int d_colour_slider_proc(int msg, DIALOG* d, int c) {
  // dp is the slider's handle picture, not a text: the slider keeps its
  // table size whatever it holds.
  if (msg == MSG_START && d->dp3 != nullptr) {
    DIALOG* const next = static_cast<DIALOG*>(d->dp3);
    next->y = d->y + d->h + 8;
  }
  const int result = d_slider_proc(msg, d, c);
  if (msg == MSG_DRAW && drawing_into_buffer() && active_dialog == colour_dialog)
    present_active_dialog(&colour_dialog[COLOUR_SAMPLE]);
  return result;
}

// ---------------------------------------------------------------------------
// [message buttons]

namespace {

void forward_message(const DIALOG* d) {
  // The button acts on what the user sees: a value typed into a field
  // before the click goes in first (the list's row moves are steps of
  // their own).
  commit_typed_value();
  DIALOG* const target = active_object(d->d1);
  if (target != nullptr) object_message(target, d->d2, 0);
}

void draw_message_button(const DIALOG* d) {
  BITMAP* const bmp = gui_get_screen();
  const bool focused = (d->flags & D_GOTFOCUS) != 0;
  BITMAP* const picture = static_cast<BITMAP*>(focused ? d->dp2 : d->dp);
  if (picture != nullptr) {
    blit(picture, bmp, 0, 0, d->x, d->y, picture->w, picture->h);
    return;
  }
  rectfill(bmp, d->x, d->y, d->x + d->w, d->y + d->h, focused ? d->fg : d->bg);
  rect(bmp, d->x, d->y, d->x + d->w, d->y + d->h, focused ? d->bg : d->fg);
}

}  // namespace

int d_message_button_proc(int msg, DIALOG* d, int c) {
  switch (msg) {
    case MSG_START:
      if (d->dp != nullptr) {
        const BITMAP* const picture = static_cast<const BITMAP*>(d->dp);
        d->w = picture->w;
        d->h = picture->h;
      }
      return D_O_K;
    case MSG_WANTFOCUS:
      return D_WANTFOCUS;
    case MSG_DRAW:
      draw_message_button(d);
      return D_O_K;
    case MSG_CLICK:
      forward_message(d);
      return D_O_K;
    case MSG_CHAR:
    case MSG_UCHAR: {
      const DIALOG_KEY k = dialog_key(msg, c);
      if (k.scancode != KEY_SPACE && k.scancode != KEY_ENTER) return D_O_K;
      forward_message(d);
      return D_USED_CHAR;
    }
  }
  return D_O_K;
}
