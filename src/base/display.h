// What draws the screen model and sounds the bell: an interface only, with
// no display.cpp. The terminal backend (platform/terminal/) is one; the
// console session (dos/session.h) holds the one in use.
#pragma once

namespace dos {

// What draws the screen model and sounds the bell. The terminal backend is
// one; headless runs and tests have none.
class Display {
 public:
  virtual ~Display() = default;
  // Brings the visible screen up to date with the model.
  virtual void present() = 0;
  virtual void bell() = 0;
  // Gives the terminal back exactly as it was found.
  virtual void restore() = 0;
};

}  // namespace dos
