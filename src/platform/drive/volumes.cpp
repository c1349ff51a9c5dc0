// The file systems a drive reads, in the order they are tried: a host
// directory first (it holds no bytes to probe), then the file systems of
// disks. A new file system is its own file and one row here.
#include <strings.h>

#include "platform/drive/drive.h"
#include "platform/drive/fat.h"
#include "platform/drive/fs/acorn_dfs.h"
#include "platform/drive/fs/amiga.h"
#include "platform/drive/fs/apple_dos.h"
#include "platform/drive/fs/atari_dos.h"
#include "platform/drive/fs/cbm.h"
#include "platform/drive/fs/cpm.h"
#include "platform/drive/fs/hfs.h"
#include "platform/drive/fs/mfs.h"
#include "platform/drive/fs/prodos.h"
#include "platform/drive/volume.h"

namespace dos {

const FileSystem kFileSystems[] = {
    {"host", probe_host_directory},
    {"fat", probe_fat},
    {"amiga", probe_amiga},
    {"cbm", probe_cbm},
    {"dos33", probe_apple_dos},
    {"prodos", probe_prodos},
    {"mfs", probe_mfs},
    {"hfs", probe_hfs},
    {"atari", probe_atari_dos},
    {"dfs", probe_acorn_dfs},
    {"cpm", probe_cpm},  // the loosest test of all: last
};
const size_t kFileSystemCount = sizeof kFileSystems / sizeof *kFileSystems;

namespace {

const FileSystem* chosen = nullptr;  // --filesystem's, or null

}  // namespace

std::unique_ptr<Volume> open_volume(Medium& m) {
  for (const FileSystem& fs : kFileSystems) {
    if (chosen && &fs != chosen && &fs != &kFileSystems[0]) continue;  // the host directory stays
    if (auto v = fs.probe(m)) return v;
  }
  return nullptr;
}

bool choose_file_system(const char* name) {
  chosen = nullptr;
  if (!name) return true;
  for (const FileSystem& fs : kFileSystems)
    if (strcasecmp(fs.name, name) == 0) chosen = &fs;
  return chosen != nullptr;
}

std::string file_system_names() {
  std::string names;
  for (const FileSystem& fs : kFileSystems) {
    if (!names.empty()) names += ", ";
    names += fs.name;
  }
  return names;
}

bool holds_volume(const image::Raw& disk) {
  Medium m;
  m.bytes = std::make_unique<DecodedSource>(&disk);
  return open_volume(m) != nullptr;
}

}  // namespace dos
