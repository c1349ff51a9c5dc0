// KryoFlux stream files, one a track side ("track00.0.raw", "track00.1.raw",
// ...), as a container holds them, decoded in memory into the sector image
// their tracks record, whatever their encoding (track_codec.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/image/container/container.h"
#include "platform/image/disk_image.h"

namespace dos::image {

// True when a file's name is trackNN.H.raw (in any folder; NN up to 83, H 0
// or 1): a member to unpack and try.
bool is_kryoflux_name(const std::string& name);

// True when a member is named trackNN.H.raw (in any folder; NN up to 83,
// H 0 or 1) and opens as a stream does, with an out-of-band block.
bool is_kryoflux_member(const Member& m);

// The disk the streams among members record: not_mine when none is one.
// Each stream's revolutions run from index to index (up to 8 of them are
// read), each read from the member's bytes as it is decoded; a stream that
// ends early or is damaged gives what it holds. Of streams of one name in
// several folders, the first in members' order (name order) is the side's
// and the others are not read. When every track number is even the drive
// stepped twice a cylinder: track 2n is cylinder n.
Result decode_kryoflux_members(const std::vector<Member>& members, Raw& out);

// A stream's bytes as far as they are known, for streams unpacked only as
// far as they are read: data[0, have), which stay where they are as more
// become known; more() makes more of them known (false when none can be).
// Before it, what is known may be the stream's first bytes alone; begin()
// starts the walk along it (data then moves, and have may fall), done()
// lets go of its bytes once it has been read.
class StreamBytes {
 public:
  virtual ~StreamBytes() = default;
  virtual bool more() { return false; }
  virtual void begin() {}
  virtual void done() {}
  const uint8_t* data = nullptr;
  size_t have = 0;
};

// A stream among others, by its member's name.
struct NamedStream {
  std::string name;
  StreamBytes* bytes;
};

// As decode_kryoflux_members, of streams (in members' order, by name) each
// known as far as it is read: a side done at its first good revolution is
// unpacked little further than that revolution's end.
Result decode_kryoflux_streams(const std::vector<NamedStream>& streams, Raw& out);

// The disk a zip archive of KryoFlux streams records, as decode_image reads
// it through libarchive, each stream inflated only as far as it is read:
// not_mine unless the zip is a plain one (its directory whole and alike its
// files' headers, no member encrypted, of zip64 or stored other than as is
// or deflated, no name outside ASCII, no more than kMaxMembers, and those of
// streams' names no more than kMaxDecoded in all as the directory tells
// them) holding one stream at least, or when zlib cannot be loaded. Of a
// damaged stream (its data not inflating, or its CRC wrong), what inflates.
Result decode_kryoflux_zip(const uint8_t* data, size_t n, Raw& out);

}  // namespace dos::image
