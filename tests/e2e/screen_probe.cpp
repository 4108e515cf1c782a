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
//
// settle prints the hash of the settled screen; it ends with 1 when TIMEOUT
// ms pass first (then nothing is printed). 2 means the display or the
// arguments are wrong. Reading the screen takes a few milliseconds, where
// starting an ImageMagick screenshot takes some hundred.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <png.h>
#include <sys/ipc.h>
#include <sys/shm.h>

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
    if (XShmQueryExtension(display_)) attach_shared(a);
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

  bool grab() {
    if (shared_ != nullptr) {
      image_ = shared_;
      return XShmGetImage(display_, root_, shared_, 0, 0, AllPlanes) != 0;
    }
    release();
    image_ = XGetImage(display_, root_, 0, 0, static_cast<unsigned>(w_), static_cast<unsigned>(h_),
                       AllPlanes, ZPixmap);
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
  void attach_shared(const XWindowAttributes& a) {
    XImage* img = XShmCreateImage(display_, a.visual, static_cast<unsigned>(a.depth), ZPixmap,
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
  XImage* image_ = nullptr;
  XImage* shared_ = nullptr;
  XShmSegmentInfo shm_{};
};

int usage() {
  std::fprintf(stderr,
               "usage: screen_probe hash | settle QUIET_MS TIMEOUT_MS [HASH] | shot FILE.png"
               " | pixel X Y [FILE.png]\n");
  return 2;
}

int do_settle(RootImage& screen, long quiet_ms, long timeout_ms, const char* since) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  if (!screen.grab()) return 2;
  uint64_t last = screen.hash();
  if (since != nullptr) {
    const uint64_t before = std::strtoull(since, nullptr, 16);
    while (last == before) {
      if (Clock::now() >= deadline) return 1;
      std::this_thread::sleep_for(kPollInterval);
      if (!screen.grab()) return 2;
      last = screen.hash();
    }
  }
  auto quiet_since = Clock::now();
  for (;;) {
    if (Clock::now() - quiet_since >= std::chrono::milliseconds(quiet_ms)) {
      std::printf("%016" PRIx64 "\n", last);
      return 0;
    }
    if (Clock::now() >= deadline) return 1;
    std::this_thread::sleep_for(kPollInterval);
    if (!screen.grab()) return 2;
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
int file_pixel(const char* path, int x, int y) {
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
  std::printf("%d,%d,%d\n", p[0], p[1], p[2]);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string command = argv[1];
  if (command == "pixel" && argc == 5) return file_pixel(argv[4], std::atoi(argv[2]), std::atoi(argv[3]));
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "screen_probe: cannot open the display\n");
    return 2;
  }
  int result = 2;
  {
    RootImage screen(display);
    if (command == "hash" && argc == 2) {
      if (screen.grab()) {
        std::printf("%016" PRIx64 "\n", screen.hash());
        result = 0;
      }
    } else if (command == "settle" && (argc == 4 || argc == 5)) {
      result = do_settle(screen, std::atol(argv[2]), std::atol(argv[3]), argc == 5 ? argv[4] : nullptr);
    } else if (command == "shot" && argc == 3) {
      result = do_shot(screen, argv[2]);
    } else if (command == "pixel" && argc == 4) {
      const int x = std::atoi(argv[2]), y = std::atoi(argv[3]);
      if (x >= 0 && y >= 0 && x < screen.width() && y < screen.height() && screen.grab()) {
        unsigned char c[3];
        screen.rgb(x, y, c);
        std::printf("%d,%d,%d\n", c[0], c[1], c[2]);
        result = 0;
      }
    } else {
      result = usage();
    }
  }
  XCloseDisplay(display);
  return result;
}
