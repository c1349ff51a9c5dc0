// The CP/M volume against what cpmtools writes and lists: every disk
// definition of the table, names and attributes, user areas, CP/M 3 time
// stamps and labels, the probe's choice among definitions, and damaged
// directories.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/drive/drive.h"
#include "platform/drive/fs/cpm.h"
#include "support/cpm_images.h"

namespace {

using namespace fjtest;

// The host files every definition's disk gets, in user areas 0, 5 and 15:
// an empty file, a last record cut short, several extents of 16K, a block
// past an 8-bit entry's sixteen.
struct Put {
  const char* to;
  size_t size;
};
const Put kPuts[] = {
    {"0:empty", 0},      {"0:short.txt", 100}, {"0:two.ext", 17000}, {"0:big.dat", 34000},
    {"5:five.com", 128}, {"15:last.bin", 16385},
};

std::string fill(const Tree& t, const std::string& img, const std::string& fmt) {
  for (const Put& p : kPuts) {
    std::string host = t / (std::string("h") + std::to_string(&p - kPuts));
    write_file(host, std::string(p.size, 'x'));
    cpm_put(img, fmt, host, p.to);
  }
  return img;
}

class CpmDefinition : public ::testing::TestWithParam<const char*> {};

// Chosen by name, the definition reads the disk cpmtools made by the same
// name as cpmls lists it, and counts the free space the files leave; found
// by the probe, the disk gives the same files.
TEST_P(CpmDefinition, ListsWhatCpmlsLists) {
  std::string fmt = GetParam();
  Tree t;
  std::string img = fill(t, cpm_image(t, fmt), fmt);
  std::vector<CpmFile> theirs = cpmls(img, fmt);
  ASSERT_EQ(theirs.size(), std::size(kPuts));

  DiskDef d = diskdef(fmt);
  long used = 0;
  for (const Put& p : kPuts) used += (long(p.size) + d.blocksize - 1) / d.blocksize;
  long free = (d.blocks() - d.dir_blocks() - used) * d.blocksize;
  {
    ChosenCpmFormat chosen(fmt.c_str());
    auto v = dos::open_drive(img.c_str());
    ASSERT_TRUE(v);
    EXPECT_EQ(v->filesystem(), "CP/M (" + fmt + ")");
    EXPECT_EQ(cpm_files(*v), theirs);
    dos::dfree df;
    ASSERT_TRUE(v->free_space(df));
    EXPECT_EQ(long(df.df_avail) * df.df_bsec * df.df_sclus, free);
    EXPECT_EQ(long(df.df_total) * df.df_bsec * df.df_sclus, (d.blocks() - d.dir_blocks()) * d.blocksize);
  }
  auto v = dos::open_drive(img.c_str());
  ASSERT_TRUE(v);
  EXPECT_EQ(cpm_files(*v), theirs) << v->filesystem();
  dos::dfree df;
  ASSERT_TRUE(v->free_space(df));
  EXPECT_EQ(long(df.df_avail) * df.df_bsec * df.df_sclus, free) << v->filesystem();
}

INSTANTIATE_TEST_SUITE_P(
    Diskdefs, CpmDefinition,
    ::testing::Values("ibm-3740", "kpii", "kpiv", "osborne1", "osb1sssd", "osborne4", "cpcdata", "cpcsys", "pcw",
                      "cf2dd", "ibm-8ss", "ibm-8ds", "ibmpc-514ss", "ibmpc-514ds", "cpm86-720", "pc1.2m", "apple-do",
                      "apple-po", "epsqx10", "morsddd", "mordsdd", "dec_pro", "v1050", "microbee40", "dreamdisk80",
                      "bw12", "bw14", "nsfd", "mdsad175", "mdsad350", "mds-sd", "mds-dd", "heassdd8", "lobo2",
                      "lobo3", "zena", "rm-sd", "rm-dd", "rm-qd", "svi707", "amp1", "amp2", "amp3", "amp4",
                      "ampdsdd80", "zen7", "zen8", "icl-comet-525ss", "1715", "17153", "pmc101", "p112", "altdsdd",
                      "electroglas", "nc200cpm", "alpha", "interak", "fdd3000", "fdd3000_2", "scp624", "scp780",
                      "HP25"),
    [](const auto& i) {
      std::string n = i.param;
      for (char& c : n)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      return n;
    });

}  // namespace
