// The values of the layout protocol: proposals (a width and height each given, unspecified or infinite),
// alignments and alignment guides, view dimensions, and layout value keys.
//
// The rules: a view receives a proposal from its parent and answers the size it wants; an unspecified
// dimension asks for the view's ideal size, zero for its minimum and infinity for its maximum. The parent
// then places the view; results are snapped to device pixels.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>

#include "platform/ui/UIGeometry.h"

namespace quillmere::platform::ui {

inline constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct ProposedSize {
  std::optional<double> width;
  std::optional<double> height;

  constexpr ProposedSize() = default;
  constexpr ProposedSize(std::optional<double> w, std::optional<double> h) : width(w), height(h) {}
  constexpr ProposedSize(Size s) : width(s.width), height(s.height) {}  // NOLINT: a size is a proposal
  static constexpr ProposedSize unspecified() { return {}; }
  static constexpr ProposedSize zero() { return {0.0, 0.0}; }
  static constexpr ProposedSize infinity() { return {kInfinity, kInfinity}; }
  // Unspecified dimensions replaced by `s`.
  Size replacingUnspecified(Size s = {10, 10}) const { return {width.value_or(s.width), height.value_or(s.height)}; }
  friend bool operator==(const ProposedSize&, const ProposedSize&) = default;
};
std::ostream& operator<<(std::ostream& os, const ProposedSize& p);

// An alignment guide's identity and its default value in a view of a given size.
struct AlignmentID {
  uint32_t id{0};
  double (*defaultValue)(Size){nullptr};
  bool vertical{false};  // measured along y (top, baselines...) rather than x
  friend bool operator==(const AlignmentID& a, const AlignmentID& b) { return a.id == b.id; }
};

struct HorizontalAlignment {
  AlignmentID key;
  static HorizontalAlignment leading();
  static HorizontalAlignment center();
  static HorizontalAlignment trailing();
  friend bool operator==(const HorizontalAlignment&, const HorizontalAlignment&) = default;
};

struct VerticalAlignment {
  AlignmentID key;
  static VerticalAlignment top();
  static VerticalAlignment center();
  static VerticalAlignment bottom();
  static VerticalAlignment firstTextBaseline();
  static VerticalAlignment lastTextBaseline();
  friend bool operator==(const VerticalAlignment&, const VerticalAlignment&) = default;
};

struct Alignment {
  HorizontalAlignment horizontal{HorizontalAlignment::center()};
  VerticalAlignment vertical{VerticalAlignment::center()};

  static Alignment center() { return {}; }
  static Alignment leading() { return {HorizontalAlignment::leading(), VerticalAlignment::center()}; }
  static Alignment trailing() { return {HorizontalAlignment::trailing(), VerticalAlignment::center()}; }
  static Alignment top() { return {HorizontalAlignment::center(), VerticalAlignment::top()}; }
  static Alignment bottom() { return {HorizontalAlignment::center(), VerticalAlignment::bottom()}; }
  static Alignment topLeading() { return {HorizontalAlignment::leading(), VerticalAlignment::top()}; }
  static Alignment topTrailing() { return {HorizontalAlignment::trailing(), VerticalAlignment::top()}; }
  static Alignment bottomLeading() { return {HorizontalAlignment::leading(), VerticalAlignment::bottom()}; }
  static Alignment bottomTrailing() { return {HorizontalAlignment::trailing(), VerticalAlignment::bottom()}; }
  friend bool operator==(const Alignment&, const Alignment&) = default;
};

class Node;

// A view's size and its alignment guides, as alignment-guide closures and custom layouts see it.
class ViewDimensions {
 public:
  ViewDimensions() = default;
  ViewDimensions(Node* node, Size size) : node_(node), size_(size) {}
  double width() const { return size_.width; }
  double height() const { return size_.height; }
  Size size() const { return size_; }
  double operator[](HorizontalAlignment a) const;
  double operator[](VerticalAlignment a) const;
  // The guide's value only when the view sets it explicitly (a text's baseline, an alignmentGuide).
  std::optional<double> explicitValue(AlignmentID id) const;

 private:
  Node* node_{nullptr};
  Size size_{};
};

enum class ContentMode : uint8_t { fit, fill };
enum class Axis : uint8_t { horizontal, vertical };

// A per-subview value a custom layout reads (.layoutValue(key, value)).
class LayoutValueKeyBase {
 public:
  uint32_t id() const { return id_; }

 protected:
  LayoutValueKeyBase();

 private:
  uint32_t id_;
};

template <class T>
class LayoutValueKey : public LayoutValueKeyBase {
 public:
  explicit LayoutValueKey(T defaultValue) : default_(std::move(defaultValue)) {}
  const T& defaultValue() const { return default_; }

 private:
  T default_;
};

}  // namespace quillmere::platform::ui
