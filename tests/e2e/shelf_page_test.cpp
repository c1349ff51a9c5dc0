// The shelf page (--list=html) in a real browser: Chromium's headless shell
// opens it from the file system and gives back the page as its script left
// it (--dump-dom), with no query, with a name in its address, a DOS
// wildcard, and a non-ASCII long name; the page fetches nothing, and names
// that look like markup stay text.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/fat_images.h"
#include "support/run.h"

namespace {

using fjtest::q;
using fjtest::Result;
using fjtest::Tree;

// The headless browser Debian packages, or "" when neither is installed.
std::string browser() {
  for (const char* b : {"chromium-headless-shell", "chromium"}) {
    Result r = fjtest::shell(std::string("command -v ") + b);
    if (r.status == 0) return r.out.substr(0, r.out.find('\n'));
  }
  return "";
}

// The page at url as the browser's DOM has it once its script has run.
std::string dom(const std::string& chrome, const Tree& profile, const std::string& url) {
  fjtest::Command c;
  c.argv = {chrome, "--headless", "--no-sandbox", "--disable-gpu", "--user-data-dir=" + (profile / "profile"),
            "--dump-dom", url};
  c.env = {{"HOME", profile.path()}};
  Result r = fjtest::run(c);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

// What the page shows: each disk (its section's path) with whether it is
// folded away, and the names of its entries that are not hidden.
struct Shown {
  std::map<std::string, bool> folded;                      // by disk
  std::map<std::string, std::vector<std::string>> visible;  // by disk
  std::string found;
};

std::string between(const std::string& s, size_t from, const std::string& open, const std::string& close) {
  size_t a = s.find(open, from);
  if (a == std::string::npos) return "";
  a += open.size();
  return s.substr(a, s.find(close, a) - a);
}

Shown shown(const std::string& page) {
  Shown out;
  out.found = between(page, 0, "<span id=\"found\">", "</span>");
  for (size_t at = 0; (at = page.find("<section class=\"disk\"", at)) != std::string::npos;) {
    size_t end = page.find("</section>", at);
    std::string section = page.substr(at, end - at);
    std::string disk = between(section, 0, "<small>", "</small>");
    out.folded[disk] = section.find("<section class=\"disk\" hidden") == 0;
    std::vector<std::string>& names = out.visible[disk];
    for (size_t r = 0; (r = section.find("<tr class=\"entry\"", r)) != std::string::npos; ++r)
      if (section.compare(r + 17, 7, " hidden") != 0) names.push_back(between(section, r, "<b>", "</b>"));
    at = end;
  }
  return out;
}

TEST(ShelfPage, FiltersEntriesByNameInARealBrowser) {
  std::string chrome = browser();
  if (chrome.empty()) GTEST_SKIP() << "no chromium-headless-shell or chromium to open the page with";
  Tree t;
  t.file("games/PRIME/PRIME.EXE", 183296);
  t.file("games/PRIME/README.TXT", 100);
  t.file("games/DOOM.EXE", 50000);
  t.file("letters/café.txt", 3);
  t.file("letters/<b>&amp;.txt", 4);
  t.file("letters/prime.exe.bak", 5);
  std::string img = fjtest::sample_image(t, "mformat -C -f 1440 -i %s ::", "sample.img");
  std::string copy = t / "copy.img";
  fjtest::save(copy, fjtest::load(img));
  std::string games = t / "games", letters = t / "letters";

  fjtest::Command c;
  c.argv = {FJ_BINARY, "--list=html", "-o", t / "shelf.html", games, letters, img, copy};
  c.env = {{"TZ", "UTC"}};
  c.unset_prefixes = {"FLOPPYJACKET_"};
  Result r = fjtest::run(c);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string page = t.read("shelf.html");
  // Nothing is fetched: no address, no resource from elsewhere.
  for (const char* outside : {"://", "src=", "href=", "<link", "@import", "url("})
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;

  std::string url = "file://" + (t / "shelf.html");
  const std::string entries = std::to_string(fjtest::count(page, "<tr class=\"entry\">")) + " entries";
  Shown all = shown(dom(chrome, t, url));
  EXPECT_EQ(all.found, entries + " on 4 disks");
  for (const auto& [disk, folded] : all.folded) EXPECT_FALSE(folded) << disk;
  EXPECT_EQ(all.visible[games], (std::vector<std::string>{"DOOM.EXE", "PRIME", "PRIME.EXE", "README.TXT"}));
  // Markup in a name is text.
  EXPECT_NE(page.find("&lt;b&gt;&amp;amp;.txt"), std::string::npos);

  struct Case {
    std::string query;
    std::map<std::string, std::vector<std::string>> visible;  // the disks not folded away
    std::string found;
  } cases[] = {
      {"#PRIME.EXE", {{games, {"PRIME.EXE"}}, {letters, {"PRIMEE~1.BAK"}}}, "2 of " + entries + ", on 2 of 4 disks"},
      {"#*.exe", {{games, {"DOOM.EXE", "PRIME.EXE"}}}, "2 of " + entries + ", on 1 of 4 disks"},
      {"#caf%C3%A9", {{letters, {"CAFÉ.TXT"}}}, "1 of " + entries + ", on 1 of 4 disks"},
      {"#hidden.sys", {{img, {"HIDDEN.SYS"}}, {copy, {"HIDDEN.SYS"}}}, "2 of " + entries + ", on 2 of 4 disks"},
      {"#nothing-like-it", {}, "0 of " + entries + ", on 0 of 4 disks"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.query);
    Shown s = shown(dom(chrome, t, url + k.query));
    EXPECT_EQ(s.found, k.found);
    for (const auto& [disk, folded] : s.folded) {
      EXPECT_EQ(folded, !k.visible.count(disk)) << disk;
      if (k.visible.count(disk)) {
        EXPECT_EQ(s.visible[disk], k.visible.at(disk)) << disk;
      }
    }
  }
  // The copy is named the same as the first.
  EXPECT_NE(page.find("<td class=\"same\">" + img + "</td>"), std::string::npos);
}

}  // namespace
