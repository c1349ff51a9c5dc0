// Where key codes come from. A KeySource yields DOS key codes one at a time:
// a plain key gives its code, an extended key gives 0 and then its scan code.
#pragma once
#include <deque>
#include <initializer_list>
#include <string_view>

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

// A scripted queue, for tests. When the script runs out it answers Esc,
// as headless input does at its end, so a short script always ends a program.
class ScriptedKeys : public KeySource {
 public:
  ScriptedKeys() = default;
  explicit ScriptedKeys(std::string_view keys) { push(keys); }
  void push(std::string_view keys) {
    for (unsigned char c : keys) queue_.push_back(c);
  }
  void push_codes(std::initializer_list<int> codes) {
    for (int c : codes) queue_.push_back(c);
  }
  int next_key() override {
    if (queue_.empty()) return kEsc;
    int c = queue_.front();
    queue_.pop_front();
    return c;
  }
  size_t pending() const { return queue_.size(); }

 private:
  std::deque<int> queue_;
};

}  // namespace dos
