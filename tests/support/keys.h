// Keys from a script, for tests that drive the console in process.
#pragma once
#include <deque>
#include <initializer_list>
#include <string_view>

#include "base/keys.h"

namespace fjtest {

// A queue of key codes. When the script runs out it answers Esc,
// as headless input does at its end, so a short script always ends a program.
class ScriptedKeys : public dos::KeySource {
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
    if (queue_.empty()) return dos::kEsc;
    int c = queue_.front();
    queue_.pop_front();
    return c;
  }
  size_t pending() const { return queue_.size(); }

 private:
  std::deque<int> queue_;
};

}  // namespace fjtest
