// Archival floppy images decoded in memory into the raw disk they record:
// the sectors in cylinder, head, sector order, as a raw image holds them.
// The types only: each decoder has its own header and source.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace dos::image {

// No image decodes to more than this; a larger one is refused.
constexpr uint64_t kMaxDecoded = uint64_t(256) << 20;

// The most track records a decoder reads of an image: a disk has no more
// than 256 cylinders of two sides, and an image records each once; the
// records past these are no part of a disk.
constexpr unsigned kMaxTrackRecords = 4 * 256 * 2;

struct Raw {
  std::vector<uint8_t> bytes;
  // Byte ranges [first, second) the image lacks (sectors it did not record,
  // or recorded as unreadable): they read as read errors.
  std::vector<std::pair<uint64_t, uint64_t>> holes;
  // The disk's shape where the image records one (all 0 when it does not):
  // cylinders, heads, sectors a track from `first` on, each `sector` bytes.
  unsigned cylinders = 0, heads = 0, sectors = 0, first = 1, sector = 0;
  // Where a side numbers its sectors on from another (a disk whose side 1
  // holds sectors 10 to 19): each head's first number; empty when every
  // head's is `first`.
  std::vector<unsigned> head_firsts;
  unsigned first_of(unsigned head) const { return head < head_firsts.size() ? head_firsts[head] : first; }
  // Each sector behind a hole, in disk order, with why it is one.
  struct Missing {
    unsigned cylinder, head, number;
    const char* why;  // "sector not found", "data CRC error", ...
  };
  std::vector<Missing> missing;
  // What the disk was read from, as a catalogue names it: "ImageDisk",
  // "SCP flux, 3 revolutions", "KryoFlux streams in zip", "raw in gzip";
  // decode_image names it, the drives name what they read as it lies.
  std::string format;
};

// The sectors of a shaped disk on cylinders [0, cylinders), heads [0, heads)
// and numbers [first, first + sectors): a smaller disk cut from a larger one,
// holes and missing sectors with it. False when the disk has no shape, its
// sectors are not 512 bytes, or it is smaller than asked.
bool cut_disk(const Raw& disk, unsigned cylinders, unsigned heads, unsigned sectors, Raw& out);

// What a decoder gives. Every result but decoded leaves out empty (as a
// Raw is made: no bytes, holes, shape or missing sectors), whatever it
// held before and however far the decoding got.
//
// One rule for what lies outside the file: a track, a revolution or a
// table that the image's header or track table places there, in whole or
// in part, makes the image damaged; an entry the format itself marks as
// not recorded (an offset of 0 in D88, 86F, TransCopy and SCP, MFI's size
// of 0) is a track the image does not have. The formats that are records
// one after another, with no table (ImageDisk, TeleDisk, PCE's chunks, a
// KryoFlux stream), end where the file ends: a record it cuts short ends
// the disk there.
enum class Result {
  not_mine,   // the bytes are not in this decoder's format
  decoded,    // out holds the disk
  damaged,    // this format, but too damaged to give a disk
  too_large,  // this format, but it would decode to more than kMaxDecoded
  unread,     // this format, but in a variant that is not read
  needs_libarchive,  // a container, which libarchive cannot be loaded to unpack
  needs_zlib,        // this format, whose tracks zlib cannot be loaded to inflate
  needs_liblzma,     // an xz stream or a 7z archive, which liblzma cannot be loaded to unpack
};

// A file's bytes as a decoder reads them where they lie, a part at a time:
// the n bytes at off, which lie within the file, good until the next read;
// null when they cannot be read.
using ReadAt = std::function<const uint8_t*(uint64_t off, size_t n)>;

}  // namespace dos::image
