// screen_probe: looks at the whole screen of the X server in DISPLAY, so
// that the end-to-end scenarios wait for what they expect to see instead of
// sleeping for a fixed time.
//
//   screen_probe hash                        the screen's contents as a number
//   screen_probe settle QUIET TIMEOUT [HASH] waits until nothing has changed
//                                            for QUIET ms; with HASH, first
//                                            until the screen differs from it
//   screen_probe shot FILE                   the screen as an 8-bit RGB PNG
//   screen_probe pixel X Y [FILE]            one pixel as "r,g,b", of the
//                                            screen or of a PNG file
//   screen_probe pointer                     where the pointer is, as "X Y"
//   screen_probe window CLASS                the first window whose class
//                                            holds CLASS, as a decimal id
//   screen_probe title WINDOW                a window's title
//   screen_probe keys WINDOW                 counts from now on the key
//                                            presses the window is sent
//   screen_probe presses COUNT TIMEOUT       waits until COUNT presses have
//                                            been counted since keys
//   screen_probe serve                       the commands above, one a line
//                                            on standard input (see serve)
//
// settle prints the hash of the settled screen; it ends with 1 when TIMEOUT
// ms pass first (then nothing is printed); presses prints the count and
// likewise ends with 1. 2 means the display or the arguments are wrong. Reading the screen takes a few milliseconds, where
// starting an ImageMagick screenshot takes some hundred.
//
// settle reads the screen again only when the server reports that something
// was drawn (the DAMAGE extension), and polls only where the server lacks
// it: the editor's dialogs redraw their window every frame, but the start-up
// selector and the library's boxes stay still while nothing happens.
//
// keys and presses make a key that is held observable: the server repeats
// it, and every repeat is another press sent to the window. They make
// sense in serve mode, where one connection counts for the whole scenario.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>
#include <png.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kPollInterval = std::chrono::milliseconds(40);

// The root window's pixels; released with the object. Read through shared
// memory where the server offers it (Xvfb does), so a look costs the server
// one copy rather than megabytes through the socket.
class RootImage {
 public:
  explicit RootImage(Display* d) : display_(d), root_(DefaultRootWindow(d)) {
    XWindowAttributes a;
    XGetWindowAttributes(display_, root_, &a);
    w_ = a.width;
    h_ = a.height;
    visual_ = a.visual;
    depth_ = a.depth;
  }
  ~RootImage() {
    release();
    if (shared_ != nullptr) {
      XShmDetach(display_, &shm_);
      XDestroyImage(shared_);
      shmdt(shm_.shmaddr);
    }
  }
  RootImage(const RootImage&) = delete;
  RootImage& operator=(const RootImage&) = delete;

  // The whole screen.
  bool grab() {
    if (!tried_shared_) {
      tried_shared_ = true;
      if (XShmQueryExtension(display_)) attach_shared();
    }
    if (shared_ != nullptr) {
      image_ = shared_;
      return XShmGetImage(display_, root_, shared_, 0, 0, AllPlanes) != 0;
    }
    release();
    image_ = XGetImage(display_, root_, 0, 0, static_cast<unsigned>(w_), static_cast<unsigned>(h_),
                       AllPlanes, ZPixmap);
    return image_ != nullptr;
  }

  // Only the pixel at (x, y), which rgb(0, 0) then gives: a look at one
  // pixel costs the server next to nothing.
  bool grab_pixel(int x, int y) {
    release();
    image_ = XGetImage(display_, root_, x, y, 1, 1, AllPlanes, ZPixmap);
    return image_ != nullptr;
  }

  // A hash of the rows' pixel bytes (not the padding), eight bytes a step.
  uint64_t hash() const {
    uint64_t h = 1469598103934665603ULL;
    const size_t row_bytes = static_cast<size_t>(w_) * static_cast<size_t>(image_->bits_per_pixel) / 8;
    for (int y = 0; y < h_; ++y) {
      const char* p = image_->data + static_cast<size_t>(y) * static_cast<size_t>(image_->bytes_per_line);
      size_t i = 0;
      for (; i + 8 <= row_bytes; i += 8) {
        uint64_t v;
        std::memcpy(&v, p + i, 8);
        h = (h ^ v) * 0x9E3779B97F4A7C15ULL;
        h ^= h >> 29;
      }
      for (; i < row_bytes; ++i) h = (h ^ static_cast<unsigned char>(p[i])) * 1099511628211ULL;
    }
    return h;
  }

  int width() const { return w_; }
  int height() const { return h_; }

  // One pixel as 8-bit red, green and blue, whatever the visual's masks.
  void rgb(int x, int y, unsigned char* out) const {
    const unsigned long p = XGetPixel(image_, x, y);
    const unsigned long masks[3] = {image_->red_mask, image_->green_mask, image_->blue_mask};
    for (int c = 0; c < 3; ++c) {
      unsigned long m = masks[c];
      unsigned long v = p & m;
      while (m != 0 && (m & 1) == 0) {
        m >>= 1;
        v >>= 1;
      }
      out[c] = m == 0 ? 0 : static_cast<unsigned char>(v * 255 / m);
    }
  }

 private:
  void release() {
    if (image_ != nullptr && image_ != shared_) XDestroyImage(image_);
    image_ = nullptr;
  }

  // A shared-memory image of the root's size; left out when any step fails.
  void attach_shared() {
    XImage* img = XShmCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap,
                                  nullptr, &shm_, static_cast<unsigned>(w_), static_cast<unsigned>(h_));
    if (img == nullptr) return;
    shm_.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(img->bytes_per_line) * static_cast<size_t>(h_),
                        IPC_CREAT | 0600);
    if (shm_.shmid < 0) {
      XDestroyImage(img);
      return;
    }
    shm_.shmaddr = img->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
    shm_.readOnly = False;
    // Marked for removal at once: it goes when both sides have let go.
    const bool attached = shm_.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(display_, &shm_);
    XSync(display_, False);
    shmctl(shm_.shmid, IPC_RMID, nullptr);
    if (!attached) {
      if (shm_.shmaddr != reinterpret_cast<char*>(-1)) shmdt(shm_.shmaddr);
      img->data = nullptr;
      XDestroyImage(img);
      return;
    }
    shared_ = img;
  }

  Display* display_;
  Window root_;
  int w_ = 0, h_ = 0;
  Visual* visual_ = nullptr;
  int depth_ = 0;
  bool tried_shared_ = false;
  XImage* image_ = nullptr;
  XImage* shared_ = nullptr;
  XShmSegmentInfo shm_{};
};

int usage() {
  std::fprintf(stderr,
               "usage: screen_probe hash | settle QUIET_MS TIMEOUT_MS [HASH] | shot FILE.png"
               " | pixel X Y [FILE.png] | pointer | window CLASS | title WINDOW | keys WINDOW"
               " | presses COUNT TIMEOUT_MS | serve\n");
  return 2;
}

std::string hex(uint64_t v) {
  char text[20];
  std::snprintf(text, sizeof text, "%016" PRIx64, v);
  return text;
}

std::string rgb_text(const unsigned char* c) {
  char text[16];
  std::snprintf(text, sizeof text, "%d,%d,%d", c[0], c[1], c[2]);
  return text;
}

// The key presses counted since the last keys command. Every reader of this
// connection's events counts them, so none is lost to a wait for drawing.
long key_presses = 0;

// Reads every event that has arrived; true when one of them is the damage
// report of damage_event (0: none is looked for).
bool take_events(Display* display, int damage_event) {
  bool drawn = false;
  while (XPending(display) > 0) {
    XEvent e;
    XNextEvent(display, &e);
    if (e.type == KeyPress) ++key_presses;
    if (damage_event != 0 && e.type == damage_event) drawn = true;
  }
  return drawn;
}

// Tells when something may have been drawn on the screen since the last
// call of changed(): from the server's damage reports where it has the
// DAMAGE extension, otherwise every poll interval.
class DrawWatch {
 public:
  explicit DrawWatch(Display* d) : display_(d) {
    int error_base = 0;
    if (XDamageQueryExtension(display_, &event_base_, &error_base)) {
      damage_ = XDamageCreate(display_, DefaultRootWindow(display_), XDamageReportNonEmpty);
      XSync(display_, False);
    }
  }
  ~DrawWatch() {
    if (damage_ != 0) XDamageDestroy(display_, damage_);
  }
  DrawWatch(const DrawWatch&) = delete;
  DrawWatch& operator=(const DrawWatch&) = delete;

  // Waits until something may have been drawn or until is reached; true in
  // the first case. The damage is cleared before the caller looks, so a
  // drawing that comes after the look is reported again.
  bool wait(Clock::time_point until) {
    if (damage_ == 0) {
      const auto now = Clock::now();
      if (now >= until) return false;
      std::this_thread::sleep_until(std::min(until, now + kPollInterval));
      return true;
    }
    for (;;) {
      if (take_events(display_, event_base_ + XDamageNotify)) {
        XDamageSubtract(display_, damage_, None, None);
        XFlush(display_);
        return true;
      }
      const auto now = Clock::now();
      if (now >= until) return false;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1;
      pollfd p{ConnectionNumber(display_), POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) < 0) return false;
    }
  }

 private:
  Display* display_;
  int event_base_ = 0;
  Damage damage_ = 0;
};

int do_settle(Display* display, RootImage& screen, long quiet_ms, long timeout_ms,
              const char* since, std::string& out) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  const auto quiet = std::chrono::milliseconds(quiet_ms);
  // Watching starts before the first look, so nothing drawn after it is missed.
  DrawWatch watch(display);
  if (!screen.grab()) return 2;
  auto looked = Clock::now();
  uint64_t last = screen.hash();
  // Looks again once something may have been drawn, at most every poll
  // interval: a redraw of the same pixels leaves the hash as it was.
  auto look_again = [&]() -> int {
    std::this_thread::sleep_until(looked + kPollInterval);
    looked = Clock::now();
    if (!screen.grab()) return 2;
    return 0;
  };
  if (since != nullptr) {
    const uint64_t before = std::strtoull(since, nullptr, 16);
    // The editor redraws its window many times a second: the deadline
    // counts whether or not anything is drawn.
    while (last == before) {
      if (Clock::now() >= deadline || !watch.wait(deadline)) return 1;
      if (look_again() != 0) return 2;
      last = screen.hash();
    }
  }
  // Quiet once a look after the last change finds the same pixels QUIET ms
  // later, or nothing at all has been drawn for that long.
  auto quiet_since = Clock::now();
  for (;;) {
    if (Clock::now() - quiet_since >= quiet) {
      out = hex(last);
      return 0;
    }
    if (Clock::now() >= deadline) return 1;
    if (watch.wait(std::min(quiet_since + quiet, deadline))) {
      if (look_again() != 0) return 2;
    } else {
      continue;
    }
    const uint64_t now = screen.hash();
    if (now != last) {
      last = now;
      quiet_since = Clock::now();
    }
  }
}

int do_shot(RootImage& screen, const char* path) {
  if (!screen.grab()) return 2;
  FILE* f = std::fopen(path, "wb");
  if (f == nullptr) {
    std::perror(path);
    return 1;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  std::vector<unsigned char> row(static_cast<size_t>(screen.width()) * 3);
  volatile int result = 1;  // read again after libpng's longjmp
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, static_cast<png_uint_32>(screen.width()),
                 static_cast<png_uint_32>(screen.height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < screen.height(); ++y) {
      for (int x = 0; x < screen.width(); ++x) screen.rgb(x, y, &row[static_cast<size_t>(x) * 3]);
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    result = 0;
  }
  png_destroy_write_struct(&png, &info);
  if (std::fclose(f) != 0) result = 1;
  return result;
}

// One pixel of a PNG file, as the screenshots are read back.
int file_pixel(const char* path, int x, int y, std::string& out) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) {
    std::fprintf(stderr, "screen_probe: %s: %s\n", path, image.message);
    return 1;
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    std::fprintf(stderr, "screen_probe: %s: %s\n", path, image.message);
    return 1;
  }
  if (x < 0 || y < 0 || static_cast<png_uint_32>(x) >= image.width ||
      static_cast<png_uint_32>(y) >= image.height)
    return 2;
  const unsigned char* p = &pixels[(static_cast<size_t>(y) * image.width + static_cast<size_t>(x)) * 3];
  out = rgb_text(p);
  return 0;
}

// Where the pointer is on the screen, as "X Y".
int do_pointer(Display* display, std::string& out) {
  Window root, child;
  int x, y, wx, wy;
  unsigned int mask;
  if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &wx, &wy, &mask))
    return 1;
  out = std::to_string(x) + " " + std::to_string(y);
  return 0;
}

bool class_matches(Display* display, Window w, const std::string& wanted) {
  XClassHint hint{};
  if (!XGetClassHint(display, w, &hint)) return false;
  auto lower = [](const char* text) {
    std::string t = text != nullptr ? text : "";
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return t;
  };
  const bool found = lower(hint.res_class).find(wanted) != std::string::npos ||
                     lower(hint.res_name).find(wanted) != std::string::npos;
  if (hint.res_class != nullptr) XFree(hint.res_class);
  if (hint.res_name != nullptr) XFree(hint.res_name);
  return found;
}

// The first window, in the tree's order, whose class or instance name holds
// CLASS (in any case), as a decimal id; 1 when there is none.
int do_window(Display* display, const std::string& wanted_class, std::string& out) {
  std::string wanted = wanted_class;
  for (char& c : wanted) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::vector<Window> todo{DefaultRootWindow(display)};
  for (size_t i = 0; i < todo.size(); ++i) {
    if (i > 0 && class_matches(display, todo[i], wanted)) {
      out = std::to_string(todo[i]);
      return 0;
    }
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, todo[i], &root, &parent, &children, &count) && children != nullptr) {
      todo.insert(todo.end(), children, children + count);
      XFree(children);
    }
  }
  return 1;
}

// A window's title: its UTF-8 name where it has one, otherwise its name.
int do_title(Display* display, Window w, std::string& out) {
  const Atom utf8_name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type;
  int format;
  unsigned long items, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, w, utf8_name, 0, 4096, False, utf8, &type, &format, &items,
                         &after, &data) == Success && data != nullptr && type == utf8) {
    out.assign(reinterpret_cast<char*>(data), items);
    XFree(data);
    return 0;
  }
  if (data != nullptr) XFree(data);
  char* name = nullptr;
  if (XFetchName(display, w, &name) && name != nullptr) {
    out = name;
    XFree(name);
    return 0;
  }
  out.clear();
  return 0;
}

// Counts from now on the key presses sent to the window or one of its
// descendants. Only windows where the program already takes key presses are
// watched: a press goes to the innermost window that some client takes it
// on, and watching any other would take the presses away from the program.
int do_keys(Display* display, Window top) {
  std::vector<Window> todo{top};
  for (size_t i = 0; i < todo.size(); ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, todo[i], &a)) return 1;
    if ((a.all_event_masks & KeyPressMask) != 0) XSelectInput(display, todo[i], KeyPressMask);
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, todo[i], &root, &parent, &children, &count) && children != nullptr) {
      todo.insert(todo.end(), children, children + count);
      XFree(children);
    }
  }
  XSync(display, False);
  take_events(display, 0);
  key_presses = 0;
  return 0;
}

// Waits until count key presses have been counted since keys; prints the
// count.
int do_presses(Display* display, long count, long timeout_ms, std::string& out) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    take_events(display, 0);
    if (key_presses >= count) {
      out = std::to_string(key_presses);
      return 0;
    }
    const auto now = Clock::now();
    if (now >= deadline) return 1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
    pollfd p{ConnectionNumber(display), POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) < 0) return 2;
  }
}

// X errors (a window that went away between two looks) make the command
// fail instead of ending the program.
bool x_error_seen = false;
int note_x_error(Display*, XErrorEvent*) {
  x_error_seen = true;
  return 0;
}

// One command of the command line or of a line read in serve mode: its
// words, its output (one line, without the newline) and its status.
int run_command(Display* display, RootImage& screen, const std::vector<std::string>& words,
                std::string& out) {
  out.clear();
  const size_t n = words.size();
  if (n == 0) return usage();
  const std::string& command = words[0];
  auto number = [&](size_t i) { return std::atol(words[i].c_str()); };
  x_error_seen = false;
  int result = 2;
  if (command == "pixel" && n == 4) {
    result = file_pixel(words[3].c_str(), static_cast<int>(number(1)), static_cast<int>(number(2)), out);
  } else if (command == "hash" && n == 1) {
    if (screen.grab()) {
      out = hex(screen.hash());
      result = 0;
    }
  } else if (command == "settle" && (n == 3 || n == 4)) {
    result = do_settle(display, screen, number(1), number(2), n == 4 ? words[3].c_str() : nullptr, out);
  } else if (command == "shot" && n == 2) {
    result = do_shot(screen, words[1].c_str());
  } else if (command == "pixel" && n == 3) {
    const int x = static_cast<int>(number(1)), y = static_cast<int>(number(2));
    if (x >= 0 && y >= 0 && x < screen.width() && y < screen.height() && screen.grab_pixel(x, y)) {
      unsigned char c[3];
      screen.rgb(0, 0, c);
      out = rgb_text(c);
      result = 0;
    }
  } else if (command == "pointer" && n == 1) {
    result = do_pointer(display, out);
  } else if (command == "window" && n == 2) {
    result = do_window(display, words[1], out);
  } else if (command == "title" && n == 2) {
    result = do_title(display, static_cast<Window>(std::strtoul(words[1].c_str(), nullptr, 0)), out);
  } else if (command == "keys" && n == 2) {
    result = do_keys(display, static_cast<Window>(std::strtoul(words[1].c_str(), nullptr, 0)));
  } else if (command == "presses" && n == 3) {
    result = do_presses(display, number(1), number(2), out);
  } else {
    return usage();
  }
  XSync(display, False);
  if (x_error_seen) {
    out.clear();
    return 2;
  }
  return result;
}

// Serve mode: one command a line on standard input, each answered with one
// line, "STATUS" or "STATUS OUTPUT", until standard input ends. A scenario
// keeps one probe for its whole run: one connection and one shared image
// instead of a process, a connection and a fresh shared segment for every
// look, which cost the X server more than the looks themselves.
int serve(Display* display, RootImage& screen) {
  std::string line, out;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, stdin) != nullptr) {
    line = buffer;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    std::vector<std::string> words;
    size_t at = 0;
    while (at < line.size()) {
      const size_t space = line.find(' ', at);
      // A file name is the last word and may hold spaces.
      const bool last_is_path = !words.empty() && (words[0] == "shot" || (words[0] == "pixel" && words.size() == 3));
      if (space == std::string::npos || last_is_path) {
        words.push_back(line.substr(at));
        break;
      }
      if (space > at) words.push_back(line.substr(at, space - at));
      at = space + 1;
    }
    const int result = run_command(display, screen, words, out);
    if (out.empty()) {
      std::printf("%d\n", result);
    } else {
      std::printf("%d %s\n", result, out.c_str());
    }
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  std::vector<std::string> words(argv + 1, argv + argc);
  std::string out;
  if (words[0] == "pixel" && words.size() == 4) {
    const int result = file_pixel(words[3].c_str(), std::atoi(argv[2]), std::atoi(argv[3]), out);
    if (result == 0) std::printf("%s\n", out.c_str());
    return result;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "screen_probe: cannot open the display\n");
    return 2;
  }
  XSetErrorHandler(note_x_error);
  int result;
  {
    RootImage screen(display);
    if (words[0] == "serve" && words.size() == 1) {
      result = serve(display, screen);
    } else {
      result = run_command(display, screen, words, out);
      if (!out.empty()) std::printf("%s\n", out.c_str());
    }
  }
  XCloseDisplay(display);
  return result;
}
