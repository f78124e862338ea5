// A laid-out text's glyphs composed straight onto a context's target pixels: each glyph's coverage as
// cairo's compositor lays it down, kept per font, scale and glyph, the text's glyphs added into one mask
// and composed with the source colour in one pass. The same bytes as pango and cairo draw, without
// cairo's compositing of every glyph through the pixel library.
#pragma once

typedef struct _cairo cairo_t;
typedef struct _PangoLayout PangoLayout;

namespace quillmere::platform::ui {

// pango_cairo_show_layout(cr, layout) at the current point with a solid source, byte for byte. False,
// and nothing drawn, where that is not sure: a clip other than whole-pixel rectangles, a transform other
// than a scale and a translation, a glyph's place half way between two pixels, glyphs of colours, lines,
// boxes or shapes the layout draws, or a processor without the wide steps.
bool showLayoutOnPixels(cairo_t* cr, PangoLayout* layout);

// Makes the masks of the glyphs `layout` shows at the scale of `cr`, drawing nothing: the glyphs the
// fonts loaded at the start commonly show are made then, not by the first texts drawn.
void prepareLayoutGlyphs(cairo_t* cr, PangoLayout* layout);

}  // namespace quillmere::platform::ui
