// The time from a pointer step to the frame that shows it, during a drag in
// the running editor (bench/drag_latency.sh starts the editor, presses the
// button and runs this).
//
//   drag_latency X Y AX AY BX BY STEPS
//
// (X, Y) is the screen position of the preview picture's top-left pixel;
// the button is held over picture pixel A, and the dragged attractor is a
// POINT whose core is pure white while every other pixel of the picture is
// darker. Each step moves the pointer to the other of A and B and waits
// until the screen shows the core there and no longer at the other place,
// looking at one pixel of each a dozen pixels up and left of the centre
// (clear of the marker's cross, the handles and the drawn pointer). Then it
// waits a frame of 16 ms, as a hand moving on would, and takes the next
// step. Prints the median, the 90th percentile and the worst in ms.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

typedef std::chrono::steady_clock wall;

constexpr int kProbeOffset = -12;
constexpr double kGiveUpMs = 5000.0;

bool white_at(Display* dpy, Window root, int x, int y) {
  XImage* image = XGetImage(dpy, root, x, y, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  const unsigned long p = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return (p & 0xffffffUL) == 0xffffffUL;
}

double percentile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  const size_t i = static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
  return v[i];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 8) {
    std::fprintf(stderr, "usage: drag_latency X Y AX AY BX BY STEPS\n");
    return 2;
  }
  int v[7];
  for (int i = 0; i < 7; ++i) v[i] = std::atoi(argv[i + 1]);
  const int x0 = v[0], y0 = v[1], steps = v[6];
  const int ends[2][2] = {{x0 + v[2], y0 + v[3]}, {x0 + v[4], y0 + v[5]}};
  Display* dpy = XOpenDisplay(nullptr);
  if (dpy == nullptr) {
    std::fprintf(stderr, "drag_latency: no display\n");
    return 1;
  }
  const Window root = DefaultRootWindow(dpy);
  std::vector<double> ms;
  for (int i = 0; i < steps; ++i) {
    const int* to = ends[(i + 1) % 2];
    const int* from = ends[i % 2];
    XWarpPointer(dpy, None, root, 0, 0, 0, 0, to[0], to[1]);
    XFlush(dpy);
    const wall::time_point t0 = wall::now();
    double took = 0.0;
    for (;;) {
      const bool shown = white_at(dpy, root, to[0] + kProbeOffset, to[1] + kProbeOffset) &&
                         !white_at(dpy, root, from[0] + kProbeOffset, from[1] + kProbeOffset);
      took = std::chrono::duration<double, std::milli>(wall::now() - t0).count();
      if (shown) break;
      if (took > kGiveUpMs) {
        std::fprintf(stderr, "drag_latency: step %d not shown after %.0f ms\n", i, took);
        XCloseDisplay(dpy);
        return 1;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
    ms.push_back(took);
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  XCloseDisplay(dpy);
  std::printf("steps %d  median %.1f ms  90th %.1f ms  worst %.1f ms\n", steps, percentile(ms, 0.5),
              percentile(ms, 0.9), percentile(ms, 1.0));
  return 0;
}
