// Where key codes come from. A KeySource yields DOS key codes one at a time:
// a plain key gives its code, an extended key gives 0 and then its scan code.
// An interface only, with no keys.cpp: the terminal backend (terminal.cpp)
// and headless input (session.cpp) are its sources.
#pragma once

namespace dos {

// The key codes the program looks for.
constexpr int kExtendedKey = 0;  // the first code of a function or cursor key
constexpr int kBackspace = 8;
constexpr int kEnter = 13;
constexpr int kEsc = 27;

class KeySource {
 public:
  virtual ~KeySource() = default;
  // Blocks until a key code is available and returns it (0-255).
  virtual int next_key() = 0;
};

}  // namespace dos
