// The kit's 3-D model layer: one model of vertices, facets (closed loops of
// vertex numbers), materials, surfaces of revolution and texts, each item
// placed by its own transform; drawn through OpenGL (platform/gl, so the
// recorder sees it) from display lists compiled once per render method and
// kept until the model changes (a large model's facets per frame from vertex
// arrays, only those or the edges that reach a pixel: w3dvisiblefacets), and drawn
// by the kit's own renderer into the current retained drawing list (facets
// sorted back to front, shaded per facet or per vertex) for hard copies.
//
//   w3dmodelcreate(40000, 120000, 30);
//   w3dvertices(n, x, y, z);
//   w3dmaterial(1, rgb(160, 50, 192)); w3dcurrentmaterial(1);
//   const int quad[5] = {1, 2, 5, 4, 1};
//   w3dfacet(quad, 5);
//   w3dtransformreset(); w3dtransformrotate(3, -90); w3dtransformtranslate(0.5, 0, 1);
//   w3drevolve(radius, position, 8);
//   w3dview v; v.eye = {0, 5, 20}; v.light = {0, 10, 5}; v.method = W3DGouraud;
//   w3dshow(v);                                          // one OpenGL frame
//   w3drender(v, 0, 0, 1200, 800);                       // into the retained list
//
// A failed call (a capacity exceeded, a vertex number outside the model, no
// model) changes nothing and returns false; w3derror gives its message.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/kit/kit.h"

namespace winteracter {

// Render methods.
inline constexpr int W3DWireframe = 0, W3DHiddenLines = 1, W3DSolid = 2, W3DFlat = 3, W3DGouraud = 4, W3DPhong = 5;
// w3dinfo items.
inline constexpr int W3DVertexCount = 1, W3DFacetCount = 2, W3DMaxVertices = 3, W3DMaxFacets = 4, W3DTextCount = 5,
                     W3DMaxTexts = 6, W3DItemCount = 7;
inline constexpr int W3DMaterials = 16;  // materials 1 to 16

// A new, empty model with these capacities, in place of the current one.
bool w3dmodelcreate(int max_vertices, int max_facets, int max_texts);
// Forgets the model (its display lists are deleted in the current GL context).
void w3dmodeldestroy();
// The model's vertices: n of them, replacing any before (numbered from 1).
bool w3dvertices(int n, const float* x, const float* y, const float* z);
// The current colour (the edges of the facets added next, the wireframe).
void w3dcolour(platform::kit::colour c);
// Material n's colour; the current material (facets, surfaces, texts added next).
bool w3dmaterial(int n, platform::kit::colour c);
bool w3dcurrentmaterial(int n);
// One facet: the vertex numbers of its loop (a closing repeat of the first is
// dropped); at least three vertices.
bool w3dfacet(const int* loop, int n);
// The transform of the items added next: reset to none, then each call acts
// in the frame the calls before it made (as the OpenGL matrix calls do).
// Axis 1 x, 2 y, 3 z; angles in degrees.
void w3dtransformreset();
bool w3dtransformrotate(int axis, double degrees);
void w3dtransformscale(double sx, double sy, double sz);
void w3dtransformtranslate(double tx, double ty, double tz);
// A surface of revolution about the item's y axis: the profile's points as
// (radius, position along y), turned in `segments` steps.
bool w3drevolve(const std::vector<double>& radius, const std::vector<double>& position, int segments);
// Texts in the scene's stroke font (font 102 the kit's default): a capital
// one unit high in the item's frame, in its x-y plane. Orientation 1 centres
// the text on the item's origin, 2 ends it there, anything else starts it there.
bool w3dtextfont(int font);
bool w3dtext(const std::string& text, int orientation = 1);
// Counts and capacities (items above), 0 without a model.
int w3dinfo(int item);
// The text of the model's n-th text item (from 1), empty when there is none.
std::string w3dtextof(int n);
// The last failure's message (empty after a successful call).
const std::string& w3derror();

// ---- Drawing ----
struct w3dview {
  std::array<double, 3> eye{0, 0, 20}, light{0, 10, 10};
  int method = W3DGouraud;
  platform::kit::colour background = platform::kit::rgb(192, 192, 192);
  platform::kit::colour edges = 0;  // the current colour of the frame
  int width = 800, height = 600;    // the surface's pixels (the projection's aspect)
  double fovy = 15.0;               // degrees
};
// One OpenGL frame of the model on the current GL surface (no swap): the
// model's display list of the view's method, compiled at its first use.
void w3dshow(const w3dview& v);
// Deletes the model's display lists in the current GL context; forget drops
// them without a GL call (their context is gone).
void w3dreleaselists();
void w3dforgetlists();
// From how many facets every method on the real GL draws, per frame and
// from arrays, only the facets that cover a pixel centre and the edges that
// may colour a pixel (the same picture as the whole list, much sooner for a
// fine grid): 100000 unless set; -1 never. Otherwise the display list holds
// all the facets, as it does under the recorder.
void w3dvisiblefacets(int from);
// In how many bands of rows w3dshow draws a frame whose facets are drawn per
// frame, all at once, each on a thread and GL context of its own where the
// kit's backend has them (the bands' colour and depth then put together:
// the picture of the whole frame drawn in one): 1 the whole frame in one;
// 0, the default, half the processor's threads, up to six, for the
// wireframe and hidden lines, and one for the filled methods. Bands are used
// only where the GL rasterises on the processor; elsewhere the frame is
// drawn whole, as with 1.
void w3dbands(int n);
// The same view drawn by the kit's renderer into the current retained list,
// into the rectangle (left, bottom) - (right, top) of the current units.
void w3drender(const w3dview& v, double left, double bottom, double right, double top);

}  // namespace winteracter
