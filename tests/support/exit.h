// dos::exit in a unit test: a hook that throws the status, so the test can
// catch the exit and look at what was left behind.
#pragma once

namespace fjtest {

struct Exited {
  int status;
};

inline void throw_exit(int status) { throw Exited{status}; }

}  // namespace fjtest
