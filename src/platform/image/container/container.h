// Compressed and archived disk images: gzip, xz and bzip2 streams, and zip
// and 7z archives, unpacked in memory one member at a time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/image/disk_image.h"

namespace dos::image {

struct Member {
  std::string name;  // empty for a compressed stream, which has no names
  std::vector<uint8_t> bytes;
};

// True when the bytes begin with the signature of one of the containers.
bool is_container(const uint8_t* data, size_t n);
// The container's kind, as a catalogue names it ("gzip", "xz", "bzip2",
// "zip", "7z"); null for bytes that are in none.
const char* container_kind(const uint8_t* data, size_t n);

// How a member's bytes (which it may take) become a disk; *wanted when the
// disk is one to choose among several members.
using MemberDisk = std::function<Result(std::vector<uint8_t>& bytes, Raw& disk, bool* wanted)>;

// Whether an xz stream and a 7z archive are read by the containers' own
// readers (the default), which pass on to libarchive what they do not
// read, or by libarchive alone, as the tests read them to compare the two.
void use_own_readers(bool on);

// The most members of an archive looked at; the rest are passed over.
constexpr size_t kMaxMembers = 4096;

// The disk a container holds: its one member's (a compressed stream's
// only one, or an archive's only file), or of several files the first
// wanted one in name order. No member is unpacked past kMaxDecoded, and no
// more than two bounds' worth is kept at once. not_mine unless
// is_container; too_large when the one member, or every member that could
// be wanted, is larger; damaged when none is wanted or the container cannot
// be unpacked.
Result unpack_container(const uint8_t* data, size_t n, Raw& out, const MemberDisk& as_disk);

// Every file of an archive (of the first kMaxMembers) whose name `wanted`
// accepts, sorted by name, for a disk kept as many files; the others are
// not unpacked. too_large past kMaxDecoded in all, damaged when the archive
// cannot be unpacked; decoded, and out empty, when none is wanted.
Result unpack_members(const uint8_t* data, size_t n, bool (*wanted)(const std::string& name),
                      std::vector<Member>& out);

}  // namespace dos::image
