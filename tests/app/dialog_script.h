// Answers the library dialogs that a flow opens, the way a person would with
// the keyboard, for in-process tests on XvfbAllegro (tests/xvfb_allegro_env.h).
//
// A DialogScript runs on its own thread while the flow runs on the test's
// thread. Each step waits until its dialog runs (the library's active_dialog
// says which), then queues its keys in the keyboard buffer, and waits until
// that dialog has gone before the next step. After the last step it can hold
// Esc down in the key array, which is what the editor's critical boxes wait
// for. When a step's dialog never comes, or the flow has not ended a few
// seconds after the last step, the script marks itself stuck and presses Esc
// until the flow ends, so that a wrong flow fails the test instead of
// hanging it.
#pragma once

#include <allegro.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// One key press: the character and the scancode.
struct ScriptKey {
  int character;
  int scancode;
};

inline ScriptKey key_enter() { return {13, KEY_ENTER}; }
inline ScriptKey key_escape() { return {27, KEY_ESC}; }
inline ScriptKey key_tab() { return {9, KEY_TAB}; }
inline ScriptKey key_backspace() { return {8, KEY_BACKSPACE}; }

// The characters of an ASCII text, typed one by one.
inline std::vector<ScriptKey> typed(const std::string& text) {
  std::vector<ScriptKey> keys;
  for (char c : text) keys.push_back({static_cast<unsigned char>(c), 0});
  return keys;
}

struct DialogStep {
  std::string what;                // for the failure message
  std::function<bool()> running;   // true while the awaited dialog runs
  std::vector<ScriptKey> keys;
};

// The library's file selector, editing the given path buffer.
inline std::function<bool()> file_selector_on(const char* path) {
  return [path] { return active_dialog != nullptr && active_dialog[4].dp == path; };
}

// One of the editor's own dialogs.
inline std::function<bool()> dialog_running(const DIALOG* dialog) {
  return [dialog] { return active_dialog == dialog; };
}

// A library alert whose first line is the given text.
inline std::function<bool()> alert_showing(const char* first_line) {
  return [first_line] {
    return active_dialog != nullptr && first_line != nullptr && active_dialog[1].dp == first_line;
  };
}

// The library sizes its file selector from the graphics mode (SCREEN_W,
// SCREEN_H); the tests set none, so while a ModeSizeStandIn lives a driver
// record without functions reports the stand-in screen's size.
class ModeSizeStandIn {
 public:
  ModeSizeStandIn(int w, int h) : previous_(gfx_driver) {
    driver_.name = driver_.desc = driver_.ascii_name = "stand-in";
    driver_.w = w;
    driver_.h = h;
    gfx_driver = &driver_;
  }
  ~ModeSizeStandIn() { gfx_driver = previous_; }
  ModeSizeStandIn(const ModeSizeStandIn&) = delete;
  ModeSizeStandIn& operator=(const ModeSizeStandIn&) = delete;

 private:
  GFX_DRIVER driver_{};
  GFX_DRIVER* previous_;
};

class DialogScript {
 public:
  enum Ending { NO_BOX, THEN_BOX };

  DialogScript(std::vector<DialogStep> steps, Ending ending)
      : steps_(std::move(steps)), ending_(ending) {
    // A dialog that ran before must not pass for the awaited one.
    active_dialog = nullptr;
    thread_ = std::thread([this] { run(); });
  }
  ~DialogScript() { finish(); }
  DialogScript(const DialogScript&) = delete;
  DialogScript& operator=(const DialogScript&) = delete;

  // Call once the flow has returned: stops the thread. Empty when every
  // step found its dialog and nothing had to be forced, else what went wrong.
  std::string finish() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
    key[KEY_ESC] = 0;
    return problem_;
  }

 private:
  using Clock = std::chrono::steady_clock;

  static void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

  bool wait_for(const std::function<bool()>& condition, int seconds) {
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (!done_ && Clock::now() < deadline) {
      if (condition()) return true;
      sleep_ms(5);
    }
    return false;
  }

  void run() {
    for (const DialogStep& step : steps_) {
      if (!wait_for(step.running, 10)) {
        problem_ = done_ ? "the flow ended before " + step.what : "no " + step.what + " appeared";
        unblock();
        return;
      }
      for (const ScriptKey& k : step.keys) simulate_ukeypress(k.character, k.scancode);
      // The library leaves active_dialog pointing at the last dialog once
      // no other runs, so the flow's end also counts as the dialog gone.
      if (!wait_for([&step] { return !step.running(); }, 10) && !done_) {
        problem_ = "the " + step.what + " stayed open";
        unblock();
        return;
      }
    }
    if (ending_ == THEN_BOX) {
      hold_escape();
      return;
    }
    if (!wait_for([] { return false; }, 5) && !done_) {
      problem_ = "the flow did not end after its last dialog";
      unblock();
    }
  }

  // Esc down most of the time with short releases, so that a wait for the
  // press and then the release sees both.
  void hold_escape() {
    while (!done_) {
      key[KEY_ESC] = 1;
      sleep_ms(40);
      key[KEY_ESC] = 0;
      sleep_ms(5);
    }
  }

  // Gets a stuck flow out of whatever waits: dialogs and boxes alike.
  void unblock() {
    while (!done_) {
      simulate_ukeypress(27, KEY_ESC);
      key[KEY_ESC] = 1;
      sleep_ms(40);
      key[KEY_ESC] = 0;
      sleep_ms(40);
    }
  }

  std::vector<DialogStep> steps_;
  Ending ending_;
  std::atomic<bool> done_{false};
  std::string problem_;
  std::thread thread_;
};
