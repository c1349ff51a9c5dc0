// Acorn DFS discs of the BBC Micro: the file system's probe.
#pragma once
#include <memory>

#include "platform/drive/volume.h"

namespace dos {

// The probe: a read-only volume over the disc when the catalogue in its
// first two sectors holds up. A raw image is one side (.ssd) or two with
// their tracks interleaved (.dsd: by that name, or when the image is larger
// than its first side and a second catalogue holds up at track 0 of side
// 1); a decoded image of 10 sectors of 256 bytes a track is as many sides
// as it has heads.
std::unique_ptr<Volume> probe_acorn_dfs(Medium& m);

}  // namespace dos
