// Any bytes as an Atari disk: as an ATR image, decoded and then probed,
// and as a raw image. A disk or none, never a read outside the bytes, a
// crash or a loop without end; a volume's tree is walked and checked.
#include "disk_check.h"
#include "volume_check.h"
#include "platform/drive/fs/atari_dos.h"
#include "platform/drive/source.h"
#include "platform/image/sector/atr.h"

namespace {

void probe(std::unique_ptr<dos::Source> bytes) {
  dos::Medium m;
  m.bytes = std::move(bytes);
  auto v = dos::probe_atari_dos(m);
  if (!v) {
    if (!m.bytes) __builtin_trap();  // a refusal leaves the bytes
    return;
  }
  std::string fs = v->filesystem();
  if (fs != "Atari DOS 2" && fs != "MyDOS") __builtin_trap();
  fuzzcheck::check_volume(*v, {0, 0, 255, false});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dos::image::Raw raw;
  dos::image::Result r = dos::image::decode_atr(data, size, raw);
  fuzzcheck::check(r, raw);
  fuzzcheck::check_refused_empty(r, raw);
  if (r == dos::image::Result::decoded) probe(std::make_unique<dos::DecodedSource>(std::move(raw)));
  probe(std::make_unique<dos::MemorySource>(data, size));
  return 0;
}
