// Trees deeper than any path can name, made and removed through descriptors.
#pragma once
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/dates.h"

namespace fjtest {

inline std::vector<std::string> names_in(int fd) {
  std::vector<std::string> names;
  DIR* d = ::fdopendir(::dup(fd));
  if (!d) return names;
  ::rewinddir(d);
  while (dirent* e = ::readdir(d))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
  ::closedir(d);
  return names;
}

// A file F.TXT, dated 9 April 1991, in the directory fd.
inline void dated_file(int fd) {
  int f = ::openat(fd, "F.TXT", O_WRONLY | O_CREAT, 0644);
  struct timespec ts[2] = {{fjtest::local_time("1991-04-09 12:00:00"), 0}, {}};
  ts[1] = ts[0];
  ASSERT_GE(f, 0);
  ASSERT_EQ(::futimens(f, ts), 0);
  ::close(f);
}

// levels directories A, each in the one before; with side, every level
// also holds a directory Z with the file F.TXT in it.
inline void make_chain(const std::string& root, int levels, bool side) {
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
  for (int i = 0; i < levels && fd >= 0; ++i) {
    ASSERT_EQ(::mkdirat(fd, "A", 0755), 0);
    if (side) {
      ASSERT_EQ(::mkdirat(fd, "Z", 0755), 0);
      int z = ::openat(fd, "Z", O_RDONLY | O_DIRECTORY);
      dated_file(z);
      ::close(z);
    }
    int next = ::openat(fd, "A", O_RDONLY | O_DIRECTORY);
    ::close(fd);
    fd = next;
  }
  ASSERT_GE(fd, 0);
  ::close(fd);
}

inline void make_wide(const std::string& root, int count) {
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "D%05d", i);
    ASSERT_EQ(::mkdirat(fd, name, 0755), 0);
  }
  ::close(fd);
}

// Empties root however deep it goes: each pass removes the top level and
// lifts what was below it into root.
inline void remove_below(const std::string& root) {
  int top = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
  if (top < 0) return;
  unsigned lifted = 0;
  for (std::vector<std::string> names = names_in(top); !names.empty(); names = names_in(top)) {
    for (const std::string& n : names) {
      int sub = ::openat(top, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
      if (sub < 0) {
        ::unlinkat(top, n.c_str(), 0);
        continue;
      }
      for (const std::string& m : names_in(sub)) {
        struct stat st;
        if (::fstatat(sub, m.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
          ::renameat(sub, m.c_str(), top, ("lifted." + std::to_string(++lifted)).c_str());
        else
          ::unlinkat(sub, m.c_str(), 0);
      }
      ::close(sub);
      ::unlinkat(top, n.c_str(), AT_REMOVEDIR);
    }
  }
  ::close(top);
}

}  // namespace fjtest
