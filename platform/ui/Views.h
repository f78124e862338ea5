// The built-in views: lists (Group, ForEach, conditional content), stacks and spacers, scroll views,
// lazy stacks and grids, geometry readers, custom layouts, text, images and symbols, shapes, colours,
// canvases, timelines and forms. Controls are in Controls.h.
//
//   VStack({
//       Text("Title").font(Font::headline()),
//       HStack({Image::system("info.circle.fill"), Spacer(), Text("42").monospacedDigit()}),
//   }, HorizontalAlignment::leading(), 6)
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Bitmap.h"
#include "platform/ui/LayoutTypes.h"
#include "platform/ui/View.h"

namespace quillmere::platform::ui {

class GraphicsContext;
class Node;

// ---- Lists ---------------------------------------------------------------------------------------------

View Group(std::vector<View> content);
View EmptyView();
// `then` when the condition holds, else `otherwise`; the two branches are different identities.
View ViewIf(bool condition, View then, View otherwise = View());

namespace detail {
View makeForEach(std::vector<std::pair<Identity, View>> items);
}

// One element per item, identified by `id(item)`: elements keep their state when items move.
template <class Items, class IdFn, class ContentFn>
View ForEach(const Items& items, IdFn id, ContentFn content) {
  std::vector<std::pair<Identity, View>> out;
  for (const auto& item : items) out.emplace_back(makeIdentity(id(item)), View(content(item)));
  return detail::makeForEach(std::move(out));
}
// Items identified by themselves (numbers, texts).
template <class Items, class ContentFn>
View ForEach(const Items& items, ContentFn content) {
  return ForEach(items, [](const auto& item) { return item; }, std::move(content));
}

// ---- Stacks ----------------------------------------------------------------------------------------

inline constexpr double kDefaultSpacing = 8;

// Spacing none: the default spacing (8 points).
View VStack(std::vector<View> content, HorizontalAlignment alignment = HorizontalAlignment::center(),
            std::optional<double> spacing = std::nullopt);
View HStack(std::vector<View> content, VerticalAlignment alignment = VerticalAlignment::center(),
            std::optional<double> spacing = std::nullopt);
inline View VStack(std::vector<View> content, double spacing) {
  return VStack(std::move(content), HorizontalAlignment::center(), spacing);
}
inline View HStack(std::vector<View> content, double spacing) {
  return HStack(std::move(content), VerticalAlignment::center(), spacing);
}
View ZStack(std::vector<View> content, Alignment alignment = {});
// Lazy stacks fill the width (height) they are offered; in a scroll view, elements are made as they come near.
View LazyVStack(std::vector<View> content, HorizontalAlignment alignment = HorizontalAlignment::center(),
                std::optional<double> spacing = std::nullopt);
View LazyHStack(std::vector<View> content, VerticalAlignment alignment = VerticalAlignment::center(),
                std::optional<double> spacing = std::nullopt);
// Flexible space along the axis of the stack it is in (both axes elsewhere).
View Spacer(std::optional<double> minLength = std::nullopt);
// A one-point line across the stack it is in (horizontal elsewhere).
View Divider();

struct GridItem {
  enum class Kind : uint8_t { fixed, flexible, adaptive };
  Kind kind{Kind::flexible};
  double minimum{10};
  double maximum{kInfinity};
  std::optional<double> spacing;
  HorizontalAlignment alignment{HorizontalAlignment::center()};
  static GridItem fixed(double size) { return {Kind::fixed, size, size, std::nullopt, HorizontalAlignment::center()}; }
  static GridItem flexible(double minimum = 10, double maximum = kInfinity) {
    return {Kind::flexible, minimum, maximum, std::nullopt, HorizontalAlignment::center()};
  }
  static GridItem adaptive(double minimum, double maximum = kInfinity) {
    return {Kind::adaptive, minimum, maximum, std::nullopt, HorizontalAlignment::center()};
  }
};
// `spacing` is between rows.
View LazyVGrid(std::vector<GridItem> columns, std::vector<View> content,
               HorizontalAlignment alignment = HorizontalAlignment::center(), std::optional<double> spacing = std::nullopt);

// ---- Custom layouts --------------------------------------------------------------------------------

// A subview as a layout sees it.
class LayoutSubview {
 public:
  explicit LayoutSubview(Node* node) : node_(node) {}
  Size sizeThatFits(const ProposedSize& proposal) const;
  ViewDimensions dimensions(const ProposedSize& proposal) const;
  // Places the subview with its `anchor` point at `point` (the layout's bounds coordinates), sized for
  // `proposal`.
  void place(Point point, UnitPoint anchor = UnitPoint::topLeading(),
             ProposedSize proposal = ProposedSize::unspecified()) const;
  double priority() const;
  template <class T>
  T operator[](const LayoutValueKey<T>& key) const {
    const std::any* v = layoutValue(key.id());
    return v ? std::any_cast<T>(*v) : key.defaultValue();
  }
  // Whether the subview is leaving with a removal transition.
  bool isRemoving() const;
  Node* node() const { return node_; }

 private:
  const std::any* layoutValue(uint32_t id) const;
  Node* node_;
};
using LayoutSubviews = std::vector<LayoutSubview>;

class Layout {
 public:
  virtual ~Layout() = default;
  virtual Size sizeThatFits(const ProposedSize& proposal, const LayoutSubviews& subviews) const = 0;
  // `bounds` is the layout's own rectangle in the coordinates of LayoutSubview::place.
  virtual void placeSubviews(const Rect& bounds, const ProposedSize& proposal, const LayoutSubviews& subviews) const = 0;
  // Whether subviews being removed take part (default: they keep their last place and take no room).
  virtual bool includesRemovingSubviews() const { return false; }
};

View CustomLayout(std::shared_ptr<const Layout> layout, std::vector<View> content);

// ---- Scroll views ------------------------------------------------------------------------------------

enum ScrollAxes : unsigned { kScrollVertical = 1, kScrollHorizontal = 2 };

View ScrollView(View content, unsigned axes = kScrollVertical, bool showsIndicators = true);

// Scrolls the enclosing scroll views so that the view with that identity (.id(_:) or a ForEach id) is
// visible, aligned at `anchor` (none: the least movement that shows it).
class ScrollViewProxy {
 public:
  explicit ScrollViewProxy(Node* reader) : reader_(reader) {}
  void scrollTo(const Identity& id, std::optional<UnitPoint> anchor = std::nullopt) const;

 private:
  Node* reader_;
};
View ScrollViewReader(std::function<View(const ScrollViewProxy&)> content);

// ---- Geometry --------------------------------------------------------------------------------------

class GeometryProxy {
 public:
  GeometryProxy(Node* node, Size size) : node_(node), size_(size) {}
  Size size() const { return size_; }
  Rect frame(const CoordinateSpace& space) const;

 private:
  Node* node_;
  Size size_;
};
// Takes all the space offered (10 × 10 when a dimension is unspecified) and builds its content for
// that size, placed at its top-leading corner.
View GeometryReader(std::function<View(const GeometryProxy&)> content);

// ---- Text --------------------------------------------------------------------------------------------

View Text(std::string text);
// Text with its own font (as .font on it), kept for readability of call sites.
View Text(std::string text, Font font);
View Label(std::string title, std::string systemImage);

// ---- Images ------------------------------------------------------------------------------------------

struct ImageOptions {
  bool resizable{false};
  std::optional<double> pointSize;  // symbols: the size they draw at (else the font's)
  ImageOptions(bool resizable_ = false, std::optional<double> pointSize_ = std::nullopt)  // NOLINT
      : resizable(resizable_), pointSize(pointSize_) {}
  static ImageOptions resizableImage() { return ImageOptions(true); }
};

class ImageSource {
 public:
  enum class Kind : uint8_t { symbol, asset, bitmap, applicationIcon, fileIcon };
  Kind kind{Kind::symbol};
  std::string name;  // symbol or asset name, bundle identifier, file path
  Bitmap bitmap;
  // A template bitmap draws its alpha in the foreground colour.
  bool isTemplate{false};
  friend bool operator==(const ImageSource& a, const ImageSource& b) {
    return a.kind == b.kind && a.name == b.name && a.bitmap.surface() == b.bitmap.surface() && a.isTemplate == b.isTemplate;
  }
};

class Image {
 public:
  // One of the built-in vector symbols ("info.circle.fill", "chevron.right", ...).
  static View system(std::string name, ImageOptions options = {});
  // An image from the asset registry (registerAsset) or the resources folder's "images/<name>.png".
  static View named(std::string name, ImageOptions options = {});
  static View bitmap(Bitmap bitmap, ImageOptions options = {});
  // A bitmap as a template: its alpha drawn in the foreground colour.
  static View templateBitmap(Bitmap bitmap, ImageOptions options = {});
  // The (simulated) icon of an application, by bundle identifier, and of a file by its path.
  static View applicationIcon(std::string bundleIdentifier, ImageOptions options = {});
  static View fileIcon(std::string path, ImageOptions options = {});

  // Whether a symbol name has a drawing of its own; every name the program uses has one.
  static bool hasSymbol(const std::string& name);
  static std::vector<std::string> symbolNames();
  // The symbol names the program asked for (made, measured or drew) that have no drawing, in the order
  // first asked, since the last clear; the runs and tests that draw the program's surfaces fail on any.
  static std::vector<std::string> missingSymbolNames();
  static void clearMissingSymbolNames();
  // The bitmap of an asset (registered, or in the resources' images); empty when there is none.
  static Bitmap asset(const std::string& name);
  // Registers a bitmap under an asset name (tests, or code that draws its assets).
  static void registerAsset(std::string name, Bitmap bitmap);
  // Draws an image source into `rect` (the icon renderers the desktop and windows share).
  static void drawSource(GraphicsContext& ctx, const ImageSource& source, const Rect& rect, const RGBA& tint);
  // The natural size of an image source (symbols: at `pointSize`).
  static Size naturalSize(const ImageSource& source, double pointSize);
};

// ---- Shapes and colours ----------------------------------------------------------------------------

// A shape filled with a style (the foreground style when none).
View Fill(Shape shape, std::optional<ShapeStyle> style = std::nullopt, FillRule rule = FillRule::nonZero);
// A shape's outline stroked centred on its path.
View Stroke(Shape shape, ShapeStyle style, StrokeStyle stroke = StrokeStyle(1));
// A shape's outline stroked inside its bounds (the shape inset by half the line width).
View StrokeBorder(Shape shape, ShapeStyle style, StrokeStyle stroke = StrokeStyle(1));
// A colour as a view: fills the space offered.
View ColorView(Color color);
// A style as a view (materials, gradients): fills the space offered.
View StyleView(ShapeStyle style);

// ---- Canvas and timelines ----------------------------------------------------------------------------

// Draws with a graphics context into the space offered; drawn again when what `draw` read changes.
View Canvas(std::function<void(GraphicsContext&, Size)> draw);

struct TimelineContext {
  WallTime date;
  Duration uptime{0};
};

// When a timeline's content is built again.
class TimelineSchedule {
 public:
  // Every `interval` from `start` (uptime).
  static TimelineSchedule periodic(Duration start, Duration interval);
  // Each frame of an animation, at most every `minimumInterval`; a paused schedule stays on its last date.
  static TimelineSchedule animation(Duration minimumInterval = seconds(1.0 / 60), bool paused = false);
  static TimelineSchedule everyMinute();
  // A custom schedule: the next entry's uptime after `after` (none: no more entries).
  static TimelineSchedule custom(std::function<std::optional<Duration>(Duration after)> next);

  std::optional<Duration> nextAfter(Duration t) const;
  bool isPaused() const { return paused_; }

 private:
  std::function<std::optional<Duration>(Duration)> next_;
  bool paused_{false};
};
View TimelineView(TimelineSchedule schedule, std::function<View(const TimelineContext&)> content);

// ---- Forms -------------------------------------------------------------------------------------------

View Form(std::vector<View> content);
View Section(std::vector<View> content, std::optional<View> header = std::nullopt,
             std::optional<View> footer = std::nullopt);
inline View Section(std::string header, std::vector<View> content) { return Section(std::move(content), Text(std::move(header))); }

// One subview of decomposed content, with the container values set on it.
struct Subview {
  View view;
  Identity id;
  uint64_t key{0};
  ContainerValues containerValues;
};
// One section of decomposed content (content outside any section forms a section of its own).
struct SectionConfiguration {
  std::vector<Subview> header;
  std::vector<Subview> content;
  std::vector<Subview> footer;
  ContainerValues containerValues;
  Identity id;
};
// The subviews of content (lists flattened, container values collected).
std::vector<Subview> subviewsOf(const View& content);
std::vector<SectionConfiguration> sectionsOf(const View& content);

struct FormStyleConfiguration {
  View content;
};
class FormStyle {
 public:
  virtual ~FormStyle() = default;
  virtual View makeBody(const FormStyleConfiguration& configuration) const = 0;
};
// The layer's grouped form: sections as rounded cards of rows, in a scroll view.
std::shared_ptr<const FormStyle> groupedFormStyle();

}  // namespace quillmere::platform::ui
