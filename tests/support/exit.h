// dos::exit in a unit test: a hook that throws the status, so the test can
// catch the exit and look at what was left behind.
#pragma once

namespace fjtest {

struct Exited {
  int status;
};

inline void throw_exit(int status) { throw Exited{status}; }

// Runs f with throw_exit as the exit hook (set by the test); the status the
// program ended with, or -1 when f returned.
template <class F>
int exit_status(F&& f) {
  try {
    f();
  } catch (const Exited& e) {
    return e.status;
  }
  return -1;
}

}  // namespace fjtest
