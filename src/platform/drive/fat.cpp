// FAT drives over image files, block devices and memory; archival images
// and containers are decoded in memory first.
#include "platform/drive/fat.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/drive/fat_volume.h"
#include "platform/image/container/archive_loader.h"
#include "platform/image/container/zlib_loader.h"
#include "platform/image/image_file.h"

namespace dos {
namespace {

// An image file or block device, opened read-only.
class FileSource final : public fat::Source {
 public:
  FileSource(int fd, uint64_t size) : Source(size), fd_(fd) {}
  ~FileSource() override { close(fd_); }
  void reopen() override {
    off_t end = lseek(fd_, 0, SEEK_END);
    size_ = end > 0 ? uint64_t(end) : 0;
  }

 private:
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

// The disk an archival image or a container decoded to, owned by the
// source; a read that touches a sector the image lacks fails.
class DecodedSource final : public fat::Source {
 public:
  explicit DecodedSource(image::Raw raw) : Source(raw.bytes.size()), raw_(std::move(raw)) {}

 private:
  bool fetch(uint64_t off, void* buf, size_t n) override {
    // The first hole ending past off is the only one that may overlap.
    auto h = std::upper_bound(raw_.holes.begin(), raw_.holes.end(), off,
                              [](uint64_t o, const std::pair<uint64_t, uint64_t>& r) { return o < r.second; });
    if (h != raw_.holes.end() && h->first < off + n) return false;
    memcpy(buf, raw_.bytes.data() + off, n);
    return true;
  }
  image::Raw raw_;
};

// Reads a whole file of the given size into memory; false, with the reason
// in *why, when it cannot be read in full.
bool read_whole(int fd, uint64_t size, std::vector<uint8_t>& out, std::string* why) {
  out.resize(size_t(size));
  size_t done = 0;
  while (done < out.size()) {
    ssize_t r = pread(fd, out.data() + done, out.size() - done, off_t(done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      if (why) *why = r < 0 ? strerror(errno) : "cannot be read in full";  // cut short while it was read
      return false;
    }
    done += size_t(r);
  }
  return true;
}

// Null, with the reason in *why.
std::unique_ptr<Drive> refuse(std::string* why, std::string reason) {
  if (why) *why = std::move(reason);
  return nullptr;
}

std::string too_large() { return "the disk would be larger than " + std::to_string(image::kMaxDecoded >> 20) + " MiB"; }

constexpr const char* kNotFat = "not a FAT disk";

std::unique_ptr<Drive> open_source(std::unique_ptr<fat::Source> src, std::string* why = nullptr) {
  fat::Layout l;
  if (!fat::find_volume(*src, l)) return refuse(why, kNotFat);
  return fat::make_drive(std::move(src), l);
}

// A decoded disk with no BPB whose tracks carry more sectors, or which has
// more tracks, than its FAT ID's geometry: the disk that geometry lays out,
// as DOS reads it. False when the disk is no such one.
bool cut_to_fat_id(const image::Raw& disk, image::Raw& out) {
  if (disk.bytes.size() < 515 || disk.sector != 512) return false;
  unsigned cylinders, heads, sectors;
  if (!fat::media_geometry(disk.bytes[512], cylinders, heads, sectors)) return false;
  if (disk.bytes[513] != 0xFF || disk.bytes[514] != 0xFF) return false;
  if (disk.cylinders == cylinders && disk.heads == heads && disk.sectors == sectors) return false;
  return image::cut_disk(disk, cylinders, heads, sectors, out);
}

enum class Image { none, raw, decoded };

Image none(std::string* why, std::string reason) {
  if (why) *why = std::move(reason);
  return Image::none;
}

// Opens an image file or block device. A raw image or a device is left
// open at fd (of the given size), to be read where it lies; an archival
// image or a container is read whole and decoded into disk. none when the
// path holds no disk, with *why set to the reason.
Image open_image(const char* path, int& fd, uint64_t& size, image::Raw& disk, std::string* why) {
  // O_NONBLOCK: a FIFO put in the image's place must not stall the open.
  fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return none(why, strerror(errno));
  struct stat st;
  off_t end = -1;
  if (fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)))
    end = S_ISREG(st.st_mode) ? st.st_size : lseek(fd, 0, SEEK_END);
  if (end <= 0) {
    close(fd);
    return none(why, kNotFat);
  }
  size = uint64_t(end);
  uint8_t head[image::kSignatureBytes];
  size_t got = 0;
  if (S_ISREG(st.st_mode)) {
    ssize_t r;
    while ((r = pread(fd, head, std::min(sizeof head, size_t(size)), 0)) < 0 && errno == EINTR) {
    }
    got = r > 0 ? size_t(r) : 0;
  }
  if (const char* name = image::unread_format(head, got)) {
    close(fd);
    return none(why, std::string(name) + ", which is not read");
  }
  if (!image::looks_decodable(head, got, size)) return Image::raw;

  if (size > image::kMaxDecoded) {
    close(fd);
    return none(why, too_large());
  }
  std::vector<uint8_t> file;
  if (!read_whole(fd, size, file, why)) {
    close(fd);
    return Image::none;
  }
  image::Result r = image::decode_image(file.data(), file.size(), disk, holds_fat_volume);
  file = {};
  // A signature without the format behind it: a raw image after all.
  if (r == image::Result::not_mine) return Image::raw;
  close(fd);
  if (r == image::Result::too_large) return none(why, too_large());
  if (r == image::Result::damaged && image::archive_load_error())
    return none(why, std::string("unpacking it needs libarchive, which cannot be loaded (") +
                         image::archive_load_error() + ")");
  if (r == image::Result::damaged && image::zlib_load_error())
    return none(why, std::string("reading it needs zlib, which cannot be loaded (") + image::zlib_load_error() + ")");
  if (r == image::Result::unread) {
    const char* name = image::format_name(head, got, size);
    return none(why, std::string(name ? name : "an image") + " of a kind which is not read");
  }
  return r == image::Result::decoded ? Image::decoded : none(why, kNotFat);
}

}  // namespace

std::unique_ptr<Drive> open_fat_image(const char* path, std::string* why) {
  int fd;
  uint64_t size;
  image::Raw disk;
  switch (open_image(path, fd, size, disk, why)) {
    case Image::raw:
      return open_source(std::make_unique<FileSource>(fd, size), why);
    case Image::decoded:
      if (auto d = open_fat_disk(std::move(disk))) return d;
      return refuse(why, kNotFat);
    case Image::none:
      break;
  }
  return nullptr;
}

bool read_disk(const char* path, image::Raw& out, std::string* why) {
  int fd;
  uint64_t size;
  out = image::Raw{};
  switch (open_image(path, fd, size, out, why)) {
    case Image::raw: {
      bool fits = size <= image::kMaxDecoded;
      if (!fits && why) *why = too_large();
      bool read = fits && read_whole(fd, size, out.bytes, why);
      close(fd);
      return read;
    }
    case Image::decoded:
      return true;
    case Image::none:
      break;
  }
  return false;
}

bool holds_fat_volume(const image::Raw& disk) {
  fat::MemorySource src(disk.bytes.data(), disk.bytes.size());
  fat::Layout l;
  if (fat::find_volume(src, l)) return true;
  image::Raw cut;
  if (!cut_to_fat_id(disk, cut)) return false;
  fat::MemorySource shaped(cut.bytes.data(), cut.bytes.size());
  return fat::find_volume(shaped, l);
}

std::unique_ptr<Drive> open_fat_memory(const uint8_t* data, size_t n) {
  return open_source(std::make_unique<fat::MemorySource>(data, n));
}

std::unique_ptr<Drive> open_fat_disk(image::Raw disk) {
  image::Raw cut;
  bool shaped = cut_to_fat_id(disk, cut);
  if (auto d = open_source(std::make_unique<DecodedSource>(std::move(disk)))) return d;
  return shaped ? open_source(std::make_unique<DecodedSource>(std::move(cut))) : nullptr;
}

}  // namespace dos
