// The plot on paper and in picture files: PostScript, HPGL, BMP and the
// printed page, each from the main window's retained list.
#pragma once

#include <string>
#include <vector>

#include "platform/kit/kit.h"

namespace tarquil::tqr_export {

// Names of the last files written, proposed again by the next dialog.
inline std::string postscript_file_name, hpgl_file_name, bmp_file_name, print_file_name;

// Where the plot goes on a page of page_w x page_h points: the area's left,
// top, width and height as fractions of the page.
struct page_area {
  int page_w = 1, page_h = 1;
  double left = 0, top = 0, width = 1, height = 1;
};

// Each asks its file name, writes the current plot and starts the viewer
// of its kind. The PostScript page is landscape when orientation_paysage is
// set, else the upper half of a portrait page; HPGL is always landscape.
void create_postscript_file();
void create_hpgl_file();
void create_bmp_file();
// Print: "! No data on screen!" without patterns; else the printing
// system's dialog and the page (a script names the PDF standing for the
// printer). True when a page was printed.
bool print_plot();

}  // namespace tarquil::tqr_export
