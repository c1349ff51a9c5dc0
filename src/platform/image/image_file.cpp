// The recogniser: each decoder in turn, then the containers.
#include "platform/image/image_file.h"

#include <cstring>
#include <string>

#include "platform/image/sector/atr.h"
#include "platform/image/bitcell/f86.h"
#include "platform/image/container/container.h"
#include "platform/image/sector/copyqm.h"
#include "platform/image/sector/d88.h"
#include "platform/image/bitcell/g64.h"
#include "platform/image/sector/diskcopy.h"
#include "platform/image/sector/dsk.h"
#include "platform/image/bitcell/hfe.h"
#include "platform/image/bitcell/hxc_mfm.h"
#include "platform/image/sector/imd.h"
#include "platform/image/flux/kryoflux.h"
#include "platform/image/flux/mfi.h"
#include "platform/image/sector/msa.h"
#include "platform/image/bitcell/pri.h"
#include "platform/image/sector/psi.h"
#include "platform/image/flux/scp.h"
#include "platform/image/sector/teledisk.h"
#include "platform/image/sector/twomg.h"
#include "platform/image/bitcell/transcopy.h"
#include "platform/image/bitcell/woz.h"

namespace dos::image {
namespace {

using Decoder = Result (*)(const uint8_t*, size_t, Raw&);

struct Format {
  const char* signature;
  size_t length;
  Decoder decode;
  const char* name;   // with its article
  const char* brief;  // as a catalogue names it (Raw::format)
};

const Format kFormats[] = {
    {"IMD ", 4, decode_imd, "an ImageDisk image", "ImageDisk"},
    {"TD", 2, decode_teledisk, "a Teledisk image", "TeleDisk"},  // normal
    {"td", 2, decode_teledisk, "a Teledisk image", "TeleDisk"},  // advanced compression
    {"CQ\x14", 3, decode_copyqm, "a CopyQM image", "CopyQM"},
    {"HXCPICFE", 8, decode_hfe, "an HFE image", "HFE"},  // version 1
    {"HXCHFEV3", 8, decode_hfe, "an HFE image", "HFE"},
    {"86BF", 4, decode_86f, "an 86F image", "86F"},
    {"HXCMFM", 7, decode_hxc_mfm, "an HxC MFM image", "HxC MFM"},  // with its NUL
    {"PRI ", 4, decode_pri, "a PRI image", "PCE PRI"},
    {"PSI ", 4, decode_psi, "a PSI image", "PCE PSI"},
    {"\x5A\xA5", 2, decode_transcopy, "a TransCopy image", "TransCopy"},
    {"\x0E\x0F", 2, decode_msa, "an MSA image", "MSA"},
    {"SCP", 3, decode_scp, "an SCP image", "SCP flux"},
    {"MAMEFLOPPYIMAGE", 16, decode_mfi, "an MFI image", "MFI flux"},  // with its NUL
    {"MESSFLOPPYIMAGE", 16, decode_mfi, "an MFI image", "MFI flux"},
    {"2IMG", 4, decode_twomg, "a 2IMG image", "2IMG"},
    {"\x96\x02", 2, decode_atr, "an ATR image", "ATR"},
    {"MV - CPC", 8, decode_dsk, "a DSK image", "DSK"},
    {"EXTENDED CPC DSK", 16, decode_dsk, "an extended DSK image", "extended DSK"},
    {"GCR-1541", 8, decode_g64, "a G64 image", "G64"},
    {"WOZ1", 4, decode_woz, "a WOZ image", "WOZ"},
    {"WOZ2", 4, decode_woz, "a WOZ image", "WOZ"},
};

// Formats recognised by their signature that no decoder reads.
const Format kUnread[] = {
    {"CAPS", 4, nullptr, "an IPF image", nullptr},
    {"RSY\0", 4, nullptr, "an STX image", nullptr},
    {"A2R2", 4, nullptr, "an A2R image", nullptr},
    {"A2R3", 4, nullptr, "an A2R image", nullptr},
    {"PFI ", 4, nullptr, "a PFI image", nullptr},
    {"conectix", 8, nullptr, "a VHD image", nullptr},  // a dynamic disk: its footer's copy leads
};

const Format* signed_as(const Format* table, size_t count, const uint8_t* data, size_t n) {
  for (size_t i = 0; i < count; i++)
    if (n >= table[i].length && memcmp(data, table[i].signature, table[i].length) == 0) return &table[i];
  return nullptr;
}

const Format* archival_format(const uint8_t* data, size_t n) {
  return signed_as(kFormats, sizeof kFormats / sizeof *kFormats, data, n);
}

bool is_archival(const uint8_t* data, size_t n, uint64_t file_size) {
  uint64_t size = file_size ? file_size : n;
  return archival_format(data, n) || looks_d88(data, n, size) || looks_diskcopy(data, n, size);
}

// The archival format of bytes the decoders took, as Raw::format names it:
// a flux image with the revolutions its file records of each track.
std::string brief_name(const uint8_t* data, size_t n) {
  const Format* f = archival_format(data, n);
  if (!f) return looks_diskcopy(data, n, n) ? "DiskCopy 4.2" : "D88";
  std::string name = f->brief;
  if (f->decode == decode_scp && n > 5)
    name += ", " + std::to_string(data[5]) + (data[5] == 1 ? " revolution" : " revolutions");
  return name;
}

// Tries each archival format on bytes that are no container.
Result decode_archival(const uint8_t* data, size_t n, Raw& out) {
  const Format* f = archival_format(data, n);
  Result r = f ? f->decode(data, n, out) : looks_diskcopy(data, n, n) ? decode_diskcopy(data, n, out)
                                                                      : decode_d88(data, n, out);
  if (r == Result::decoded) out.format = brief_name(data, n);
  return r;
}

// A member as a disk: decoded if archival (then *archival is set), else
// taken as raw.
Result member_disk(std::vector<uint8_t>& bytes, Raw& out, bool* archival) {
  Result r = decode_archival(bytes.data(), bytes.size(), out);
  *archival = r != Result::not_mine;
  if (r != Result::not_mine) return r;
  out = Raw{};
  out.bytes = std::move(bytes);
  out.format = "raw";
  return Result::decoded;
}

}  // namespace

bool looks_decodable(const uint8_t* head, size_t n, uint64_t file_size) {
  return is_archival(head, n, file_size) || is_container(head, n);
}

const char* unread_format(const uint8_t* head, size_t n) {
  const Format* f = signed_as(kUnread, sizeof kUnread / sizeof *kUnread, head, n);
  return f ? f->name : nullptr;
}

const char* format_name(const uint8_t* head, size_t n, uint64_t file_size) {
  if (const Format* f = archival_format(head, n)) return f->name;
  uint64_t size = file_size ? file_size : n;
  if (looks_diskcopy(head, n, size)) return "a DiskCopy image";
  return looks_d88(head, n, size) ? "a D88 image" : nullptr;
}

Result decode_in_place(const uint8_t* head, size_t n, uint64_t size, const ReadAt& read, Raw& out) {
  const Format* f = archival_format(head, n);
  if (!f || f->decode != decode_scp) return Result::not_mine;
  Result r = decode_scp_at(size, read, out);
  if (r == Result::decoded) out.format = brief_name(head, n);
  return r;
}

Result decode_image(const uint8_t* data, size_t n, Raw& out, DiskTest holds_disk) {
  if (!is_container(data, n)) return decode_archival(data, n, out);
  // KryoFlux streams: a disk kept as a file a track side; of a plain zip,
  // each inflated only as far as it is read.
  std::string in = std::string(" in ") + container_kind(data, n);
  Result r = decode_kryoflux_zip(data, n, out);
  if (r != Result::not_mine) {
    if (r == Result::decoded) out.format = "KryoFlux streams" + in;
    return r;
  }
  std::vector<Member> streams;
  r = unpack_members(data, n, is_kryoflux_name, streams);
  if (r != Result::decoded) return r;
  if ((r = decode_kryoflux_members(streams, out)) != Result::not_mine) {
    if (r == Result::decoded) out.format = "KryoFlux streams" + in;
    return r;
  }
  streams.clear();
  r = unpack_container(data, n, out, [holds_disk](std::vector<uint8_t>& bytes, Raw& disk, bool* wanted) {
    bool archival;
    Result r = member_disk(bytes, disk, &archival);
    *wanted = r == Result::decoded && (archival || (holds_disk && holds_disk(disk)));
    return r;
  });
  if (r == Result::decoded) out.format += in;
  return r;
}

}  // namespace dos::image
