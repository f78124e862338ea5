// The byte-exact shortcuts GraphicsContext's fills and strokes may take (GraphicsContextFillShortcuts.cpp):
// each draws what cairo would, byte for byte, or answers false having drawn nothing.
#pragma once

#include "platform/ui/internal/GraphicsContextParts.h"

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace quillmere::platform::ui {

// The rectangle a path of one closed subpath of four upright edges outlines, if it is one.
std::optional<Rect> uprightRectangle(const Path& p);
// The device boxes (left, top, right, bottom) a rounded rectangle on whole device pixels covers fully;
// none for any other path or where the transform is not upright.
std::optional<std::array<std::array<int, 4>, 3>> roundedRectInterior(const Path& p, const cairo_matrix_t& m);

// An opaque colour's rounded rectangle: its interior set, its corners composed or copied from kept ones.
bool fillOpaqueAroundInterior(cairo_t* cr, const Path& path, const RGBA& color, FillRule rule, const std::function<void()>& fill);
// A small solid fill over pixels it was drawn over before: copied back from what it drew then.
bool fillKeptOverBackdrop(cairo_t* cr, const Path& path, const RGBA& color, FillRule rule, const std::function<void()>& fill);
// A translucent colour's fill whose band between its upright sides holds at least `smallestBand` pixels.
bool fillTranslucentAroundInterior(cairo_t* cr, const Path& path, const RGBA& color, FillRule rule, const std::function<void()>& fill,
                                   const std::vector<std::array<int, 4>>& covered, long smallestBand);
// A gradient's fill, its pixels covered whole written into a target that holds nothing there and composed
// over one that does, its edges filled through images of their boxes alone.
bool fillAroundInterior(cairo_t* cr, const ConcentricGradientPixels& pixels, const Path& path, FillRule rule, const std::vector<Rect>& interior,
                        cairo_surface_t* uncleared);

// How far a stroke of `path` reaches from it.
double strokeReach(const StrokeStyle& style, const Path& path);
// A large closed curved outline's stroke drawn in bands around the inside it leaves untouched.
bool strokeAroundInside(cairo_t* cr, const Path& path, double reach, bool dashed, const std::optional<Rect>& clip, const RGBA* colour,
                        const std::function<void()>& stroke);

// The fewest pixels a translucent fill's band between its sides holds for it to be composed apart, and
// the fewest for a fill kept over its backdrop drawn for the first time.
constexpr long kSmallestComposedBand = 48L * 48L;
constexpr long kSmallestKeptComposedBand = 8L * 8L;
constexpr double kSmallestKeptFillSide = 24;

}  // namespace quillmere::platform::ui
