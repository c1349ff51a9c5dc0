// FAT drives over image files, block devices and memory.
#include "platform/fat.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/fat_volume.h"

namespace dos {
namespace {

// An image file or block device, opened read-only.
class FileSource final : public fat::Source {
 public:
  // Takes over fd, which the destructor closes.
  FileSource(int fd, uint64_t size) : Source(size), fd_(fd) {}
  ~FileSource() override { close(fd_); }
  // Measures by seeking to the end, which works for block devices as well as files; a failed seek
  // leaves a size of 0.
  void reopen() override {
    off_t end = lseek(fd_, 0, SEEK_END);
    size_ = end > 0 ? uint64_t(end) : 0;
  }

 private:
  // One pread may return less than asked: if 4096 bytes at 0 yield 1024, the next round asks for
  // 3072 at 1024. End of file before n bytes counts as failure.
  bool fetch(uint64_t off, void* buf, size_t n) override {
    auto* p = static_cast<uint8_t*>(buf);
    while (n > 0) {
      ssize_t r = pread(fd_, p, n, off_t(off));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      p += r;
      off += uint64_t(r);
      n -= size_t(r);
    }
    return true;
  }
  int fd_;
};

class MemorySource final : public fat::Source {
 public:
  // The bytes are borrowed, not copied, so they must outlive the drive.
  MemorySource(const uint8_t* data, size_t n) : Source(n), bytes_(data) {}

 private:
  bool fetch(uint64_t off, void* buf, size_t n) override {
    memcpy(buf, bytes_ + off, n);
    return true;
  }
  const uint8_t* bytes_;
};

// When no volume is found, src is destroyed on return, closing an image's descriptor.
std::unique_ptr<Drive> open_source(std::unique_ptr<fat::Source> src) {
  fat::Layout l;
  if (!fat::find_volume(*src, l)) return nullptr;
  return fat::make_drive(std::move(src), l);
}

}  // namespace

std::unique_ptr<Drive> open_fat_image(const char* path) {
  // O_NONBLOCK: a FIFO put in the image's place must not stall the open.
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return nullptr;
  struct stat st;
  // Stays -1 for directories, FIFOs and character devices, so they are refused below along with
  // empty images.
  off_t size = -1;
  if (fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)))
    size = S_ISREG(st.st_mode) ? st.st_size : lseek(fd, 0, SEEK_END);
  if (size <= 0) {
    close(fd);
    return nullptr;
  }
  return open_source(std::make_unique<FileSource>(fd, uint64_t(size)));
}

std::unique_ptr<Drive> open_fat_memory(const uint8_t* data, size_t n) {
  return open_source(std::make_unique<MemorySource>(data, n));
}

}  // namespace dos
