// Any bytes as flux: the first four the revolution's length in ticks, the
// rest 16-bit intervals. The loop gives no more than kMaxTrackCells cells,
// each 0 or 1, the same whether a long revolution is read in parts or in
// turn, and the sector decoder reads them without crashing or hanging.
#include <vector>

#include "base/bytes.h"
#include "platform/image/codec/mfm.h"
#include "platform/image/codec/pll.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  std::vector<uint32_t> flux;
  for (size_t i = 4; i + 1 < size; i += 2) flux.push_back(dos::le16(data + i));
  std::vector<uint8_t> cells;
  dos::image::flux_to_cells(flux.data(), flux.size(), dos::le32(data), cells);
  if (cells.size() > dos::image::kMaxTrackCells) __builtin_trap();
  for (uint8_t c : cells)
    if (c > 1) __builtin_trap();
  std::vector<uint8_t> in_turn;
  dos::image::flux_to_cells_in_turn(flux.data(), flux.size(), dos::le32(data), in_turn);
  if (in_turn != cells) __builtin_trap();
  dos::image::SectorMap map;
  dos::image::read_mfm_track(cells, 0, 0, map);
  return 0;
}
