// Starts timed in pairs: a program and its peer started one after the
// other, first the one and then the other in turn, so that both meet the
// same load of the machine; the figure is the median of the pairs' ratios,
// in which a start the machine's other work delayed counts little.
#pragma once
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "spawn.h"

// A program's arguments, and the file its standard output goes to.
struct Start {
  std::vector<std::string> args;
  std::string out = "/dev/null";
};

// The seconds one start took; *ok becomes false when it failed.
inline double seconds_of(const Start& s, bool* ok) {
  auto t0 = std::chrono::steady_clock::now();
  *ok = run(s.args, "", s.out) == 0 && *ok;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// One pair more: the peer first after an even number of pairs, else last.
inline void time_pair(const Start& ours, const Start& peer,
                      std::vector<double>& ours_s, std::vector<double>& peer_s, bool* ok) {
  bool peer_first = ours_s.size() % 2 == 0;
  if (peer_first) peer_s.push_back(seconds_of(peer, ok));
  ours_s.push_back(seconds_of(ours, ok));
  if (!peer_first) peer_s.push_back(seconds_of(peer, ok));
}

// The value a fraction q of the starts took no longer than.
inline double quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[size_t(double(v.size() - 1) * q)];
}

// Each start of the program over the start of its peer beside it.
inline std::vector<double> paired_ratios(const std::vector<double>& ours, const std::vector<double>& peer) {
  std::vector<double> r;
  for (size_t i = 0; i < ours.size() && i < peer.size(); i++)
    if (peer[i] > 0) r.push_back(ours[i] / peer[i]);
  return r;
}
