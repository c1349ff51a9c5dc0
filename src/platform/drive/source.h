// The bytes of a disk as a file system reads them: an image file or block
// device read where it lies, a disk decoded from an archival image and held
// in memory (whose holes read as read errors), or bytes a caller holds.
#pragma once
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/image/disk_image.h"

namespace dos {

class Source {
 public:
  explicit Source(uint64_t size) : size_(size) {}
  virtual ~Source() = default;
  uint64_t size() const { return size_; }
  // Reads n bytes at off; false when any of them lies outside the source or
  // the read fails.
  bool read(uint64_t off, void* buf, size_t n) {
    return n <= size_ && off <= size_ - n && fetch(off, buf, n);
  }
  // Takes the size afresh, for a disk that may have been changed.
  virtual void reopen() {}
  // The decoded disk behind the bytes, with its shape and holes; null for
  // bytes read as they lie.
  virtual const image::Raw* decoded() const { return nullptr; }

 protected:
  uint64_t size_;

 private:
  virtual bool fetch(uint64_t off, void* buf, size_t n) = 0;
};

// The n bytes at data, which must outlive it.
class MemorySource final : public Source {
 public:
  MemorySource(const uint8_t* data, size_t n) : Source(n), bytes_(data) {}

 private:
  // Only read() calls it, with a range it has checked.
  bool fetch(uint64_t off, void* buf, size_t n) override {
    assert(n <= size_ && off <= size_ - n);
    std::memcpy(buf, bytes_ + off, n);
    return true;
  }
  const uint8_t* bytes_;
};

// An image file or block device open read-only at fd, which it closes.
class FileSource final : public Source {
 public:
  FileSource(int fd, uint64_t size) : Source(size), fd_(fd) {}
  ~FileSource() override;
  void reopen() override;

 private:
  bool fetch(uint64_t off, void* buf, size_t n) override;
  int fd_;
};

// The disk an archival image or a container decoded to, which it keeps,
// or only looks at (a view, for a disk that outlives it); a read that
// touches a sector the image lacks fails.
class DecodedSource final : public Source {
 public:
  explicit DecodedSource(image::Raw raw) : Source(raw.bytes.size()), own_(std::move(raw)), raw_(&own_) {}
  explicit DecodedSource(const image::Raw* view) : Source(view->bytes.size()), raw_(view) {}
  const image::Raw* decoded() const override { return raw_; }

 private:
  bool fetch(uint64_t off, void* buf, size_t n) override;
  image::Raw own_;
  const image::Raw* raw_;
};

}  // namespace dos
