// The sources that read a file or a decoded disk.
#include "platform/drive/source.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace dos {

FileSource::~FileSource() { ::close(fd_); }

void FileSource::reopen() {
  off_t end = ::lseek(fd_, 0, SEEK_END);
  size_ = end > 0 ? uint64_t(end) : 0;
}

bool FileSource::fetch(uint64_t off, void* buf, size_t n) {
  auto* p = static_cast<uint8_t*>(buf);
  while (n > 0) {
    ssize_t r = ::pread(fd_, p, n, off_t(off));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    off += uint64_t(r);
    n -= size_t(r);
  }
  return true;
}

bool DecodedSource::fetch(uint64_t off, void* buf, size_t n) {
  // The first hole ending past off is the only one that may overlap.
  auto h = std::upper_bound(raw_->holes.begin(), raw_->holes.end(), off,
                            [](uint64_t o, const std::pair<uint64_t, uint64_t>& r) { return o < r.second; });
  if (h != raw_->holes.end() && h->first < off + n) return false;
  std::memcpy(buf, raw_->bytes.data() + off, n);
  return true;
}

}  // namespace dos
