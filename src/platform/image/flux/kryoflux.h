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

}  // namespace dos::image
