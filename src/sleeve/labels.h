// Sheets of stick-on disk labels, one label a disk, filled in order across
// each sheet and on to the next.
#pragma once
#include <string>

struct ShelfDisk;

// A sheet of labels as its maker publishes it, in millimetres from the
// sheet's top left corner.
struct LabelTemplate {
  const char* name;
  double width, height;   // one label
  int across, down;       // labels a row, rows a sheet
  double left, top;       // the first label's top left corner
  double pitch_x, pitch_y;  // from one label's corner to the next one's
  const char* sheet;      // the paper it comes on, as libpaper names it
  double sheet_width, sheet_height;
  int pcl_page_size;      // the sheet's PCL page size (ESC & l # A)
};

// The template of that name, in any case; null for none.
const LabelTemplate* find_label_template(const char* name);
// The names of every template, for messages: "avery-5096, avery-5196, ...".
std::string label_template_names();

// Starts a run of labels on sheets of the template.
void labels_begin(const LabelTemplate& t);
// The next label, the disk's, into prn_choice.
void label_for(const ShelfDisk& disk);
// Ends the last sheet.
void labels_end();
