// What lies at a drive's host path: a directory, a raw image or a device
// read where it lies, or an archival image or a container read whole and
// decoded in memory (an SCP file a revolution at a time).
#include "platform/drive/disk_file.h"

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
#include "platform/image/container/lzma_loader.h"
#include "platform/image/container/zlib_loader.h"
#include "platform/image/image_file.h"

namespace dos {
namespace {

bool refuse(NoDisk* why, NoDisk::Kind kind, std::string text) {
  if (why) *why = NoDisk{kind, std::move(text)};
  return false;
}

bool too_large(NoDisk* why) {
  return refuse(why, NoDisk::too_large,
                "the disk would be larger than " + std::to_string(image::kMaxDecoded >> 20) + " MiB");
}

// Reads n bytes of a file at off; false, with the reason in *why, when they
// cannot be read in full.
bool read_at(int fd, uint64_t off, uint8_t* out, size_t n, NoDisk* why) {
  size_t done = 0;
  while (done < n) {
    ssize_t r = pread(fd, out + done, n - done, off_t(off + done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0)  // an error, or cut short while it was read
      return refuse(why, NoDisk::host, r < 0 ? strerror(errno) : "cannot be read in full");
    done += size_t(r);
  }
  return true;
}

// Reads a whole file of the given size into memory, as read_at.
bool read_whole(int fd, uint64_t size, std::vector<uint8_t>& out, NoDisk* why) {
  out.resize(size_t(size));
  return read_at(fd, 0, out.data(), out.size(), why);
}

enum class Image { none, raw, device, decoded };

// Opens an image file or block device. A raw image or a device is left
// open at fd (of the given size), to be read where it lies; an archival
// image or a container is read (whole, or as decode_in_place reads it) and
// decoded into disk. none when the path holds no disk, with *why set to the
// reason.
Image open_image(const char* path, int& fd, uint64_t& size, image::Raw& disk, NoDisk* why) {
  // O_NONBLOCK: a FIFO put in the image's place must not stall the open.
  fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  // A drive that has no disk in it may say so as it is opened.
  if (fd < 0) return refuse(why, errno == ENOMEDIUM ? NoDisk::empty : NoDisk::host, strerror(errno)), Image::none;
  struct stat st;
  off_t end = -1;
  if (fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)))
    end = S_ISREG(st.st_mode) ? st.st_size : lseek(fd, 0, SEEK_END);
  if (end <= 0) {
    close(fd);
    return refuse(why, NoDisk::empty, "holds no disk"), Image::none;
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
    return refuse(why, NoDisk::unread, std::string(name) + ", which is not read"), Image::none;
  }
  if (!image::looks_decodable(head, got, size)) return S_ISBLK(st.st_mode) ? Image::device : Image::raw;

  if (size > image::kMaxDecoded) {
    close(fd);
    return too_large(why), Image::none;
  }
  // An image the decoders read where it lies (SCP), a part at a time; any
  // other whole.
  std::vector<uint8_t> file;
  bool failed = false;
  image::Result r = image::decode_in_place(head, got, size, [&](uint64_t off, size_t n) -> const uint8_t* {
    file.resize(n);
    failed = !read_at(fd, off, file.data(), n, why);
    return failed ? nullptr : file.data();
  }, disk);
  if (r == image::Result::not_mine && !failed) {
    if (!read_whole(fd, size, file, why)) failed = true;
    else r = image::decode_image(file.data(), file.size(), disk, holds_volume);
  }
  file = {};
  if (failed) {
    disk = image::Raw{};
    close(fd);
    return Image::none;
  }
  // A signature without the format behind it: a raw image after all.
  if (r == image::Result::not_mine) return Image::raw;
  close(fd);
  switch (r) {
    case image::Result::decoded:
      return Image::decoded;
    case image::Result::too_large:
      return too_large(why), Image::none;
    case image::Result::needs_libarchive:
      return refuse(why, NoDisk::needs_library,
                    std::string("unpacking it needs libarchive, which cannot be loaded (") +
                        image::archive_load_error() + ")"),
             Image::none;
    case image::Result::needs_liblzma:
      return refuse(why, NoDisk::needs_library,
                    std::string("unpacking it needs liblzma, which cannot be loaded (") + image::lzma_load_error() +
                        ")"),
             Image::none;
    case image::Result::needs_zlib:
      return refuse(why, NoDisk::needs_library,
                    std::string("reading it needs zlib, which cannot be loaded (") + image::zlib_load_error() + ")"),
             Image::none;
    case image::Result::unread: {
      const char* name = image::format_name(head, got, size);
      return refuse(why, NoDisk::unread, std::string(name ? name : "an image") + " of a kind which is not read"),
             Image::none;
    }
    case image::Result::not_mine:
    case image::Result::damaged:
      break;
  }
  const char* name = image::format_name(head, got, size);
  return refuse(why, NoDisk::damaged, std::string(name ? name : "an image") + " too damaged to give a disk"),
         Image::none;
}

// The floppies of the usual sizes, as PC, Atari and Amiga drives format
// them: 512-byte sectors.
struct Floppy {
  uint64_t size;
  unsigned cylinders, heads, sectors;
};
constexpr Floppy kFloppies[] = {
    {163840, 40, 1, 8},   {184320, 40, 1, 9},   {327680, 40, 2, 8},    {368640, 40, 2, 9},
    {737280, 80, 2, 9},   {901120, 80, 2, 11},  {1228800, 80, 2, 15},  {1474560, 80, 2, 18},
    {1720320, 80, 2, 21}, {1763328, 82, 2, 21}, {2949120, 80, 2, 36},
};

bool usual_floppy(uint64_t size, unsigned& cylinders, unsigned& heads, unsigned& sectors) {
  for (const Floppy& f : kFloppies)
    if (f.size == size) {
      cylinders = f.cylinders, heads = f.heads, sectors = f.sectors;
      return true;
    }
  return false;
}

// What was read of a disk no file system was found on: the shape its image
// recorded ("40x1x16x256"), else its size.
std::string what_was_read(const Source& bytes) {
  if (const image::Raw* d = bytes.decoded(); d && d->cylinders && d->sector)
    return std::to_string(d->cylinders) + "x" + std::to_string(d->heads) + "x" + std::to_string(d->sectors) + "x" +
           std::to_string(d->sector);
  return std::to_string(bytes.size()) + " bytes";
}

// The medium at path, which stat found as st, or refused with stat_error;
// false when it holds no disk, with *why set.
bool open_medium(const char* path, int stat_error, const struct stat& st, Medium& out, NoDisk* why) {
  out = Medium{};
  out.path = path;
  if (stat_error) return refuse(why, NoDisk::host, strerror(stat_error));
  if (S_ISDIR(st.st_mode)) {
    out.directory = true;
    return true;
  }
  int fd;
  uint64_t size;
  image::Raw disk;
  switch (open_image(path, fd, size, disk, why)) {
    case Image::raw:
    case Image::device:
      out.bytes = std::make_unique<FileSource>(fd, size);
      return true;
    case Image::decoded:
      out.bytes = std::make_unique<DecodedSource>(std::move(disk));
      return true;
    case Image::none:
      break;
  }
  return false;
}

// True when a disk of this many bytes has a floppy's geometry: cylinders,
// sides, sectors a track and bytes a sector that some floppy drive wrote
// (with or without an extra track or two a copier read).
bool floppy_size(uint64_t size) {
  for (unsigned cyls : {35, 36, 40, 41, 42, 77, 80, 81, 82, 83, 84})
    for (unsigned heads : {1, 2})
      for (unsigned spt : {5, 8, 9, 10, 11, 15, 16, 17, 18, 19, 20, 21, 22, 26, 36})
        for (unsigned bytes : {128, 256, 512, 1024})
          if (uint64_t(cyls) * heads * spt * bytes == size) return true;
  return false;
}

}  // namespace

std::unique_ptr<Volume> open_disk(const char* path, int stat_error, const struct stat& st, NoDisk* why) {
  Medium m;
  if (!open_medium(path, stat_error, st, m, why)) return nullptr;
  if (auto v = open_volume(m)) return v;
  refuse(why, NoDisk::no_file_system,
         (m.bytes ? what_was_read(*m.bytes) : std::string("nothing")) + " read, but no file system known on it");
  return nullptr;
}

bool is_disk_image(const char* path) {
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  uint8_t head[image::kSignatureBytes];
  struct stat st;
  ssize_t got;
  while ((got = pread(fd, head, sizeof head, 0)) < 0 && errno == EINTR) {
  }
  bool known = fstat(fd, &st) == 0 && got > 0 &&
               (image::looks_decodable(head, size_t(got), uint64_t(st.st_size)) || image::unread_format(head, size_t(got)));
  close(fd);
  return known || open_drive(path) != nullptr;
}

bool read_disk(const char* path, image::Raw& out, NoDisk* why, ReadProgress progress, AsItLies* lies) {
  int fd;
  uint64_t size;
  out = image::Raw{};
  if (lies) *lies = AsItLies{};
  switch (open_image(path, fd, size, out, why)) {
    case Image::raw: {
      // A file that is no known format, of no floppy's size, holding no
      // known file system, is no disk; a device is one, whatever it holds.
      struct stat st;
      NoDisk no;
      if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && !floppy_size(size) && !open_drive(path, &no)) {
        close(fd);
        if (why) *why = no;
        return false;
      }
      out.format = "raw";
      if (lies && size <= image::kMaxDecoded) {
        *lies = AsItLies{fd, size};
        return true;
      }
      bool read = size <= image::kMaxDecoded ? read_whole(fd, size, out.bytes, why) : too_large(why);
      close(fd);
      return read;
    }
    case Image::device: {
      FileSource device(fd, size);
      bool read = size <= image::kMaxDecoded ? read_cylinders(device, out, why, progress) : too_large(why);
      out.format = "device";
      return read;
    }
    case Image::decoded:
      return true;
    case Image::none:
      break;
  }
  return false;
}

namespace {

// True when some sector of the first n bytes can be read.
bool readable_sector(Source& src, uint64_t n) {
  uint8_t sector[512];
  for (uint64_t s = 0; s < n; s += 512)
    if (src.read(s, sector, size_t(std::min<uint64_t>(512, n - s)))) return true;
  return false;
}

}  // namespace

bool read_cylinders(Source& src, image::Raw& out, NoDisk* why, ReadProgress progress) {
  out = image::Raw{};
  const uint64_t size = src.size();
  unsigned cylinders, heads, sectors;
  bool floppy = usual_floppy(size, cylinders, heads, sectors);
  if (!floppy) heads = 1, sectors = 64, cylinders = unsigned((size + 64 * 512 - 1) / (64 * 512));
  if (floppy) out.cylinders = cylinders, out.heads = heads, out.sectors = sectors, out.sector = 512;
  out.bytes.assign(size_t(size), 0);
  const uint64_t track = uint64_t(sectors) * 512, cylinder = track * heads;
  unsigned failed = 0;
  for (unsigned c = 0; c < cylinders; ++c) {
    if (progress && !progress(c, cylinders, failed)) {
      out = image::Raw{};
      return refuse(why, NoDisk::host, "the read was stopped");
    }
    uint64_t at = c * cylinder, n = std::min(cylinder, size - at);
    if (src.read(at, out.bytes.data() + at, size_t(n))) continue;
    // A floppy drive without a disk knows its size but reads nothing: no
    // sector of the first cylinder at all is no disk.
    if (c == 0 && !readable_sector(src, n)) {
      out = image::Raw{};
      return refuse(why, NoDisk::empty, "holds no disk that can be read");
    }
    for (uint64_t s = at; s < at + n; s += 512) {
      size_t k = size_t(std::min<uint64_t>(512, at + n - s));
      if (src.read(s, out.bytes.data() + s, k)) continue;
      std::fill_n(out.bytes.begin() + ptrdiff_t(s), k, uint8_t(0));
      ++failed;
      if (!out.holes.empty() && out.holes.back().second == s) out.holes.back().second += k;
      else out.holes.emplace_back(s, s + k);
      if (floppy)
        out.missing.push_back({c, unsigned((s - at) / track), unsigned((s - at) % track / 512 + 1), "read error"});
    }
  }
  if (progress) progress(cylinders, cylinders, failed);
  return true;
}

std::unique_ptr<Volume> open_read_disk(image::Raw disk, NoDisk* why) {
  Medium m;
  m.bytes = std::make_unique<DecodedSource>(std::move(disk));
  if (auto v = open_volume(m)) return v;
  refuse(why, NoDisk::no_file_system, what_was_read(*m.bytes) + " read, but no file system known on it");
  return nullptr;
}

std::string disk_geometry(const image::Raw& disk) {
  unsigned c = disk.cylinders, h = disk.heads, s = disk.sectors, b = disk.sector;
  const std::vector<uint8_t>& d = disk.bytes;
  bool known = c && h && s && b;
  if (!known && d.size() >= 512) known = fat::bpb_geometry(d.data(), d.size(), c, h, s, b);
  if (!known && d.size() >= 515 && d[513] == 0xFF && d[514] == 0xFF && fat::media_geometry(d[512], c, h, s)) {
    b = 512;
    known = uint64_t(c) * h * s * b <= d.size();
  }
  if (!known && (known = usual_floppy(d.size(), c, h, s))) b = 512;
  if (!known) return "";
  return std::to_string(c) + "x" + std::to_string(h) + "x" + std::to_string(s) + "x" + std::to_string(b);
}

uint64_t missing_sectors(const image::Raw& disk) {
  if (!disk.missing.empty()) return disk.missing.size();
  uint64_t bytes = 0;
  for (auto [from, to] : disk.holes) bytes += to - from;
  uint64_t sector = disk.sector ? disk.sector : 512;
  return (bytes + sector - 1) / sector;
}

}  // namespace dos
