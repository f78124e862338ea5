/*
 * Supplies the built-in alignments and resolves them against a view. Each alignment pairs a fixed
 * id with a function that derives a default position from the view's size. The ViewDimensions
 * subscripts first ask the node for a guide set explicitly and use that function only when there
 * is none.
 */
#include "platform/ui/LayoutTypes.h"

#include "platform/ui/Node.h"

#include <atomic>

namespace quillmere::platform::ui {

std::ostream& operator<<(std::ostream& os, const ProposedSize& p) {
  auto one = [&](const std::optional<double>& v) {
    if (v) os << *v;
    else os << "nil";
  };
  os << '(';
  one(p.width);
  os << " x ";
  one(p.height);
  return os << ')';
}

namespace {
double zero(Size) { return 0; }
double midW(Size s) { return s.width / 2; }
double fullW(Size s) { return s.width; }
double midH(Size s) { return s.height / 2; }
double fullH(Size s) { return s.height; }
}  // namespace

HorizontalAlignment HorizontalAlignment::leading() { return {AlignmentID{1, zero}}; }
HorizontalAlignment HorizontalAlignment::center() { return {AlignmentID{2, midW}}; }
HorizontalAlignment HorizontalAlignment::trailing() { return {AlignmentID{3, fullW}}; }
// AlignmentID equality compares the id alone, so ids must stay distinct across both axes: 1 to 3
// horizontal, 11 to 15 vertical.
VerticalAlignment VerticalAlignment::top() { return {AlignmentID{11, zero, true}}; }
VerticalAlignment VerticalAlignment::center() { return {AlignmentID{12, midH, true}}; }
VerticalAlignment VerticalAlignment::bottom() { return {AlignmentID{13, fullH, true}}; }
// Without an explicit guide a baseline is the full height: 20 in a view 20 high, the same as
// bottom.
VerticalAlignment VerticalAlignment::firstTextBaseline() { return {AlignmentID{14, fullH, true}}; }
VerticalAlignment VerticalAlignment::lastTextBaseline() { return {AlignmentID{15, fullH, true}}; }

std::optional<double> ViewDimensions::explicitValue(AlignmentID id) const {
  return node_ ? node_->alignmentGuide(id, size_) : std::nullopt;
}

double ViewDimensions::operator[](HorizontalAlignment a) const {
  if (auto v = explicitValue(a.key)) return *v;
  return a.key.defaultValue(size_);
}

double ViewDimensions::operator[](VerticalAlignment a) const {
  if (auto v = explicitValue(a.key)) return *v;
  return a.key.defaultValue(size_);
}

LayoutValueKeyBase::LayoutValueKeyBase() {
  // Atomic, so keys constructed on different threads still get distinct ids.
  static std::atomic<uint32_t> next{1};
  id_ = next.fetch_add(1);
}

}  // namespace quillmere::platform::ui
