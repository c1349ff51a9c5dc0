// The shelf page: its fixed head and foot (the style and the search's
// script), a section of two tables' worth for each disk, a row for each
// entry. Each disk's section is a table of its own with the page's column
// widths, so that the browser lays out only the sections in view.
#include "catalogue/shelf_page.h"

#include <cstdint>

#include "catalogue/listing.h"

namespace {

// The columns: a disk's row has title, label, format, file system, free,
// missing and the disk it is the same as; an entry's row path (over two),
// long name (over two), size, attributes and date.
const char kColumns[] =
    "<colgroup><col style=\"width:21%\"><col style=\"width:13%\"><col style=\"width:14%\"><col style=\"width:10%\">"
    "<col style=\"width:10%\"><col style=\"width:8%\"><col style=\"width:24%\"></colgroup>";

const char kHead[] = R"html(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="generator" content="floppyjacket">
<title>Shelf</title>
<style>
:root { color-scheme: light dark; font: 14px/1.4 system-ui, sans-serif; }
body { margin: 0; }
header { position: sticky; top: 0; z-index: 1; display: flex; flex-wrap: wrap; gap: .4em 1em; align-items: center;
  padding: .6em 1em; background: Canvas; border-bottom: 1px solid #8886; }
h1 { font-size: 1.25em; margin: 0; }
#find { font: inherit; padding: .3em .6em; width: 26em; max-width: 70vw; }
#found { opacity: .7; }
main { padding: 0 1em 2em; }
table { width: 100%; border-collapse: collapse; table-layout: fixed; }
th, td { padding: .15em .5em; text-align: left; vertical-align: top; overflow-wrap: anywhere; }
thead th { font-weight: 600; border-bottom: 1px solid #8886; }
thead tr.sub th { font-weight: normal; opacity: .7; }
section.disk { content-visibility: auto; contain-intrinsic-size: auto 12em; margin-top: .8em; }
tr.disk { background: #3d6fb51f; border-top: 2px solid #3d6fb5; }
tr.disk th small { display: block; font-weight: normal; opacity: .65; }
tr.entry td.path { font-family: ui-monospace, monospace; padding-left: 1.5em; }
tr.entry td.path b { font-weight: 600; }
.n { text-align: right; font-variant-numeric: tabular-nums; }
.lost { color: #c0392b; font-weight: 600; }
.same { color: #b9770e; }
.none { opacity: .45; }
[hidden] { display: none !important; }
</style>
</head>
<body>
<header><h1>Shelf</h1><input id="find" type="search" placeholder="Find entries by name: PRIME.EXE, *.BAS"
 aria-label="Find entries by name" autocomplete="off" spellcheck="false" autofocus><span id="found"></span></header>
<main>
<table>)html";

const char kHeadings[] =
    "<thead><tr><th>Title</th><th>Label</th><th>Format</th><th>File system</th><th class=\"n\">Free</th>"
    "<th class=\"n\">Missing</th><th>Same disk as</th></tr>\n"
    "<tr class=\"sub\"><th colspan=\"2\">Path</th><th colspan=\"2\">Long name</th><th class=\"n\">Size</th>"
    "<th>Attributes</th><th>Date</th></tr></thead></table>\n";

// The search: each entry's name and long name, lower-cased, read once; at
// every change of the box (or of the address's "#NAME"), each row that does
// not match is hidden, and each disk left with none. A name with * or ? in
// it is a DOS wildcard over the whole name; any other is looked for within.
const char kFoot[] = R"js(</main>
<script>
"use strict";
(() => {
  const find = document.getElementById("find"), found = document.getElementById("found");
  const disks = Array.from(document.querySelectorAll("section.disk"));
  const rows = [], names = [], owner = [];
  disks.forEach((d, i) => {
    for (const r of d.querySelectorAll("tr.entry")) {
      rows.push(r);
      names.push([r.cells[0].lastChild.textContent.toLowerCase(), r.cells[1].textContent.toLowerCase()]);
      owner.push(i);
    }
  });
  function matcher(q) {
    if (!/[*?]/.test(q)) return s => s.includes(q);
    const re = new RegExp("^" + q.replace(/[.+^${}()|[\]\\]/g, "\\$&").replace(/\*/g, ".*").replace(/\?/g, ".") + "$");
    return s => re.test(s);
  }
  function show(text) {
    const q = text.trim().toLowerCase(), match = q ? matcher(q) : null;
    const hits = new Uint32Array(disks.length);
    let n = 0, on = 0;
    for (let k = 0; k < rows.length; k++) {
      const m = !match || match(names[k][0]) || (names[k][1] !== "" && match(names[k][1]));
      if (m) hits[owner[k]]++, n++;
      if (rows[k].hidden === m) rows[k].hidden = !m;
    }
    disks.forEach((d, i) => {
      const fold = match !== null && hits[i] === 0;
      if (!fold) on++;
      if (d.hidden !== fold) d.hidden = fold;
    });
    found.textContent = match ? `${n} of ${rows.length} entries, on ${on} of ${disks.length} disks`
                              : `${rows.length} entries on ${disks.length} disks`;
  }
  function fromAddress() {
    let q = location.hash.slice(1);
    try { q = decodeURIComponent(q); } catch (e) {}
    find.value = q;
    show(q);
  }
  find.addEventListener("input", () => {
    history.replaceState(null, "", find.value ? "#" + encodeURIComponent(find.value) : location.pathname + location.search);
    show(find.value);
  });
  addEventListener("hashchange", fromAddress);
  fromAddress();
})();
</script>
</body>
</html>
)js";

// Text as HTML shows it: its markup characters escaped, a control
// character (C0, DEL, C1) as "_", as the CSV shows it.
void html_text(std::string& out, const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '"') out += "&quot;";
    else if (c < 0x20 || c == 0x7F) out += '_';
    else if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) < 0xA0) out += '_', ++i;
    else out += static_cast<char>(c);
  }
}

// A count of bytes with its thousands apart (a narrow no-break space).
std::string grouped(uint64_t v) {
  std::string digits = std::to_string(v), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += "\u202f";
    out += digits[i];
  }
  return out;
}

void cell(std::string& out, const char* open, const std::string& text, const char* close = "</td>") {
  out += open;
  html_text(out, text);
  out += close;
}

}  // namespace

std::string shelf_page_head() { return std::string(kHead) + kColumns + kHeadings; }

std::string shelf_page_foot() { return kFoot; }

void shelf_page_entry(std::string& rows, const std::string& path, const char* type, const std::string& size,
                      const std::string& date, const std::string& time, const std::string& long_name,
                      const std::string& attributes) {
  size_t cut = path.rfind('\\') + 1;
  rows += "<tr class=\"entry\"><td class=\"path\" colspan=\"2\">";
  html_text(rows, path.substr(0, cut));
  cell(rows, "<b>", path.substr(cut), "</b></td>");
  cell(rows, "<td colspan=\"2\">", long_name);
  std::string kind = type;  // a size, or what has none: as DIR shows a directory
  cell(rows, "<td class=\"n\">", !size.empty() ? grouped(std::stoull(size)) : kind == "dir" ? "<DIR>" : kind == "label" ? "label" : "");
  cell(rows, "<td>", attributes);
  cell(rows, "<td>", time.empty() ? date : date + " " + time);
  rows += "</tr>\n";
}

std::string shelf_page_disk(const std::string& disk, const std::string& title, const std::string& label,
                            const DiskFacts& f, const std::string& same_as, const std::string& rows) {
  // What else tells the disk apart, for the row's tooltip.
  std::string about = std::to_string(f.count) + " entries on the sleeve, capacity " + std::to_string(f.capacity) + " bytes";
  if (!f.geometry.empty()) about += ", geometry " + f.geometry;
  if (!f.serial.empty()) about += ", serial " + f.serial;
  if (!f.sha256.empty()) about += ", sha256 " + f.sha256;
  std::string out = "<section class=\"disk\"><table>";
  out += kColumns;
  cell(out, "<tbody><tr class=\"disk\" title=\"", about, "\">");
  cell(out, "<th scope=\"rowgroup\">", title, "");
  cell(out, "<small>", disk, "</small></th>");
  cell(out, "<td>", label);
  cell(out, "<td>", f.format);
  cell(out, "<td>", f.filesystem);
  cell(out, "<td class=\"n\">", grouped(f.free));
  cell(out, f.missing ? "<td class=\"n lost\">" : "<td class=\"n none\">", std::to_string(f.missing));
  cell(out, same_as.empty() ? "<td>" : "<td class=\"same\">", same_as);
  out += "</tr>\n";
  out += rows;
  out += "</tbody></table></section>\n";
  return out;
}
