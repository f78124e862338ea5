// Stacks, spacers, dividers, lazy stacks, lazy grids and custom layouts.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_set>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ViewHost.h"
#include "platform/ui/Views.h"
#include "platform/ui/internal/Handlers.h"
#include "platform/ui/internal/Nodes.h"
#include "platform/ui/internal/Targets.h"

namespace quillmere::platform::ui {

using namespace internal;

namespace internal {
thread_local UpdatePass* tLayoutPass = nullptr;
}

namespace {

// A large finite proposal that asks a view for its maximum size along an axis.
constexpr double kProbe = 1e7;

double mainOf(Size s, bool horizontal) { return horizontal ? s.width : s.height; }
double crossOf(Size s, bool horizontal) { return horizontal ? s.height : s.width; }
Size make(double main, double cross, bool horizontal) { return horizontal ? Size{main, cross} : Size{cross, main}; }
ProposedSize makeP(std::optional<double> main, std::optional<double> cross, bool horizontal) {
  return horizontal ? ProposedSize{main, cross} : ProposedSize{cross, main};
}

// The container of stack children: flattens its content and reconciles.
class ContainerImplBase : public ViewImpl {
 public:
  std::vector<View> content;
  std::string plainText() const override {
    std::string out;
    for (const auto& v : content) {
      const std::string t = v.impl().plainText();
      if (t.empty()) continue;
      if (!out.empty()) out += ' ';
      out += t;
    }
    return out;
  }
};

// A lazy container inside a scroll view along its axis mounts a prefix of its elements: those that
// reach through the visible part plus a margin. The rest stand as space estimated from the mounted
// elements' mean, and are mounted as scrolling (or a taller viewport) brings them within reach.
// Elements once mounted stay mounted, so nothing above the visible part changes size under the user.
// Elsewhere every element is mounted.
class LazyContainerNode : public Node {
 public:
  // How far beyond the visible part elements are mounted ahead.
  static constexpr double kMargin = 100;

  void enclosingScrollDidMove() override {
    checkReach();
    Node::enclosingScrollDidMove();
  }
  // Mounts every element (accessibility, lookups by identity); answers whether any was missing.
  bool mountAll() {
    if (built_ >= total_) return false;
    requestCount(total_);
    return true;
  }
  // Asks for more elements when its scroll view's visible part (and the margin) reaches beyond the
  // mounted ones: after the scroll view placed it, moved, or changed size. Within an update, once it has
  // settled: content above may take its size only in a later pass of it (a reader's size read, then
  // rows made for it), and what a passing layout brought within reach would stay made.
  void checkReach() {
    if (!lazy_ || built_ >= total_ || !placedOnce_) return;
    ViewHost* h = host();
    if (!h) return;
    if (checkPending_) return;
    checkPending_ = true;
    h->whenSettled([alive = h->aliveToken(), h, serial = serial()] {
      if (alive.expired()) return;
      if (auto* self = dynamic_cast<LazyContainerNode*>(h->nodeWithSerial(serial))) self->reachNow();
    });
  }

 private:
  void reachNow() {
    checkPending_ = false;
    if (!lazy_ || built_ >= total_ || !placedOnce_) return;
    const std::optional<Rect> viewport = enclosingScrollViewport(this, horizontalAxis());
    if (!viewport) return;
    const Rect mine = frameInHost();
    const double visibleEnd = horizontalAxis() ? viewport->maxX() - mine.minX() : viewport->maxY() - mine.minY();
    requestReach(visibleEnd);
  }

 protected:
  virtual bool horizontalAxis() const = 0;
  // Elements per estimated line (a grid's columns); 1 for a stack.
  virtual std::size_t perLine() const { return 1; }

  // Reconciles the mounted prefix of `elements`.
  void reconcileLazy(const ElementList& elements, const EnvironmentValues& env, UpdatePass& pass) {
    total_ = elements.size();
    if (!decided_) {
      decided_ = true;
      lazy_ = enclosingScrollViewport(this, horizontalAxis()).has_value();
      built_ = lazy_ ? std::min<std::size_t>(total_, 1) : total_;
    }
    if (!lazy_) {
      built_ = total_;
      reconcile(elements, env, pass);
      return;
    }
    // Children already mounted stay so when elements are inserted before them.
    std::size_t count = std::max(built_, wanted_);
    if (!children().empty()) {
      std::unordered_set<uint64_t> keys;
      keys.reserve(children().size());
      for (const auto& c : children())
        if (!c->isRemoving()) keys.insert(c->key());
      for (std::size_t i = elements.size(); i > count; --i)
        if (keys.count(elements[i - 1].key)) {
          count = i;
          break;
        }
    }
    built_ = std::min(count, total_);
    wanted_ = 0;
    // Elements made because they came within reach appear as if they had been there: no insertion
    // transition.
    const bool grownOnly = growing_ && view().implPointer() == lastView_;
    growing_ = false;
    lastView_ = view().implPointer();
    const bool savedDisables = pass.transaction.disablesAnimations;
    if (grownOnly) pass.transaction.disablesAnimations = true;
    reconcile(std::span<const Element>(elements.data(), built_), env, pass);
    pass.transaction.disablesAnimations = savedDisables;
  }

  bool isLazy() const { return lazy_; }
  std::size_t unbuilt() const { return total_ - std::min(built_, total_); }
  // Records the extent the mounted elements cover and the mean step of one line; the scroll view
  // asks for more once it has placed its content (checkReach), where this container's place in the
  // content is known.
  void noteExtent(double extent, double step) {
    builtExtent_ = extent;
    step_ = std::max(step, 1.0);
  }
  void notePlaced() { placedOnce_ = true; }

 private:
  void requestReach(double visibleEnd) {
    if (!lazy_ || built_ >= total_) return;
    const double need = visibleEnd + kMargin;
    const std::size_t per = std::max<std::size_t>(1, perLine());
    // The mounted part ends with a whole line; beyond, the lines that reach `need`.
    const std::size_t lines =
        builtExtent_ >= need ? 0 : static_cast<std::size_t>(std::ceil((need - builtExtent_) / step_));
    // Whole lines: the mounted part's last line is completed, then `lines` more.
    const std::size_t count = ((built_ + per - 1) / per + lines) * per;
    requestCount(std::min(count, total_));
  }
  void requestCount(std::size_t count) {
    if (count <= std::max(built_, wanted_)) return;
    wanted_ = count;
    growing_ = true;
    markDirty();
  }

  std::shared_ptr<const ViewImpl> lastView_;
  std::size_t total_{0};
  std::size_t built_{0};
  std::size_t wanted_{0};
  double builtExtent_{0};
  double step_{1};
  bool decided_{false};
  bool lazy_{false};
  bool growing_{false};
  bool placedOnce_{false};
  bool checkPending_{false};
};

struct StackSpec {
  bool horizontal{false};
  AlignmentID alignment;  // the cross-axis guide
  std::optional<double> spacing;
  bool lazy{false};  // fills the cross axis it is offered
};

class StackImpl final : public ContainerImplBase {
 public:
  StackSpec spec;
  const void* kind() const override { return spec.horizontal ? static_cast<const void*>(&kH) : &kV; }
  std::unique_ptr<Node> makeNode() const override;
  std::string typeName() const override {
    return std::string(spec.lazy ? "Lazy" : "") + (spec.horizontal ? "HStack" : "VStack");
  }
  static inline const char kH = 'h', kV = 'v';
};

class StackNode final : public LazyContainerNode {
 public:
  std::string debugName() const override { return view().typeName(); }
  bool rendersChildrenAsIs() const override { return true; }
  // Read once, at the mount: a node's traits are counted in and out of its ancestors alike.
  unsigned traits() const override {
    if (!lazyTrait_) lazyTrait_ = spec().lazy ? kLazyContent : 0u;
    return *lazyTrait_;
  }

 protected:
  const StackSpec& spec() const { return viewAs<StackImpl>().spec; }
  bool horizontalAxis() const override { return spec().horizontal; }
  mutable std::optional<unsigned> lazyTrait_;
  void update(UpdatePass& pass) override {
    const StackSpec& s = spec();
    const EnvironmentValues childEnv = environment().get(env::stackAxis) ==
                                               (s.horizontal ? LayoutAxis::horizontal : LayoutAxis::vertical)
                                           ? environment()
                                           : cachedEnv(s.horizontal);
    if (s.lazy) reconcileLazy(flatten(viewAs<StackImpl>().content), childEnv, pass);
    else reconcile(flatten(viewAs<StackImpl>().content), childEnv, pass);
  }

  EnvironmentValues cachedEnv(bool horizontal) {
    if (!envIn_.identical(environment())) {
      envIn_ = environment();
      envOut_ = environment().setting(env::stackAxis, horizontal ? LayoutAxis::horizontal : LayoutAxis::vertical);
    }
    return envOut_;
  }

  double spacing() const { return spec().spacing.value_or(kDefaultSpacing); }

  // The main-axis sizes of the children for a main proposal (the stack's distribution rule).
  using Sizes = internal::InlineVector<double, 16>;
  using Rects = internal::InlineVector<Rect, 16>;
  Sizes distribute(const NodeList& kids, std::optional<double> mainP, std::optional<double> crossP) {
    const bool h = spec().horizontal;
    const std::size_t n = kids.size();
    Sizes sizes(n, 0);
    if (n == 0) return sizes;
    const double totalSpacing = spacing() * static_cast<double>(n - 1);
    if (!mainP) {
      for (std::size_t i = 0; i < n; ++i) sizes[i] = mainOf(kids[i]->sizeThatFits(makeP(std::nullopt, crossP, h)), h);
      return sizes;
    }
    double available = std::max(0.0, *mainP - totalSpacing);
    // A lone child takes the whole length: its least and greatest sizes order nothing. A lazy container
    // below notes its extent at each measure, so it is probed as before.
    if (n == 1 && !kids[0]->subtreeHas(kLazyContent)) {
      sizes[0] = mainOf(kids[0]->sizeThatFits(makeP(std::isinf(*mainP) ? kProbe : available, crossP, h)), h);
      return sizes;
    }
    Sizes mins(n), maxs(n), flex(n), prio(n);
    internal::InlineVector<bool, 16> spacer(n, false), measuredLeast(n, false), measuredGreatest(n, false);
    bool lazyBelow = false;
    for (std::size_t i = 0; i < n; ++i) {
      spacer[i] = kids[i]->isSpacer();
      prio[i] = kids[i]->layoutPriority();
      lazyBelow = lazyBelow || kids[i]->subtreeHas(kLazyContent);
    }
    auto least = [&](std::size_t c) {
      if (!measuredLeast[c]) mins[c] = mainOf(kids[c]->sizeThatFits(makeP(0.0, crossP, h)), h), measuredLeast[c] = true;
      return mins[c];
    };
    auto greatest = [&](std::size_t c) {
      if (!measuredGreatest[c]) maxs[c] = mainOf(kids[c]->sizeThatFits(makeP(kProbe, crossP, h)), h), measuredGreatest[c] = true;
      return maxs[c];
    };
    // A lazy container below notes its extent at each measure: there every child is probed, as it always was.
    if (lazyBelow)
      for (std::size_t c = 0; c < n; ++c) least(c), greatest(c);
    internal::InlineVector<std::size_t, 16> order(n);
    std::iota(order.begin(), order.end(), 0);
    // Higher priority first, then the views before the spacers (a spacer takes what the views of its
    // priority leave, so that a label beside it is not cut for its sake); stable insertion sorts (a stack
    // holds few children).
    auto groupBefore = [&](std::size_t a, std::size_t b) {
      if (prio[a] != prio[b]) return prio[a] > prio[b];
      return spacer[a] != spacer[b] && !spacer[a];
    };
    auto sortBy = [&](std::size_t from, std::size_t to, auto&& before) {
      if (to - from <= 32) {
        for (std::size_t k = from + 1; k < to; ++k)
          for (std::size_t j = k; j > from && before(order[j], order[j - 1]); --j) std::swap(order[j], order[j - 1]);
      } else {
        std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(from), order.begin() + static_cast<std::ptrdiff_t>(to), before);
      }
    };
    sortBy(0, n, groupBefore);
    // Each priority group gets what is left after the lower groups' least lengths; a priority's spacers
    // are a group after its views. Within a group the least flexible go first. A child's least length is
    // measured only where that is read: a text measured at a length of nothing breaks after every
    // character. A group of one child, or one offered what each of its children asks for (each is laid
    // out at its own greatest length whatever their order), is not ordered by how far they stretch.
    std::size_t i = 0;
    while (i < n) {
      std::size_t j = i;
      while (j < n && !groupBefore(order[i], order[j])) ++j;
      double reserved = 0;
      for (std::size_t k = j; k < n; ++k) reserved += least(order[k]);
      double remaining = std::max(0.0, available - reserved);
      double wanted = 0;
      for (std::size_t k = i; k < j; ++k) wanted += greatest(order[k]);
      if (lazyBelow || (j - i > 1 && wanted > remaining)) {
        for (std::size_t k = i; k < j; ++k) flex[order[k]] = greatest(order[k]) - least(order[k]);
        sortBy(i, j, [&](std::size_t a, std::size_t b) { return flex[a] < flex[b]; });
      }
      std::size_t count = j - i;
      double laterMax = 0;
      for (std::size_t k = i + 1; k < j; ++k) laterMax += maxs[order[k]];
      for (std::size_t k = i; k < j; ++k, --count) {
        const std::size_t c = order[k];
        // An even share, or more when the children after it want less than theirs: a stack offered the
        // width it asked for lays every child out at the width that child asked for.
        const double share = std::max(remaining / static_cast<double>(count), remaining - laterMax);
        if (k + 1 < j) laterMax -= maxs[order[k + 1]];
        const double got = mainOf(kids[c]->sizeThatFits(makeP(std::isinf(*mainP) ? kProbe : share, crossP, h)), h);
        sizes[c] = got;
        remaining = std::max(0.0, remaining - got);
      }
      for (std::size_t k = i; k < j; ++k) available -= sizes[order[k]];
      available = std::max(0.0, available);
      i = j;
    }
    return sizes;
  }

  Size measure(const ProposedSize& p) override {
    const bool h = spec().horizontal;
    auto kids = layoutChildren();
    const std::optional<double> mainP = h ? p.width : p.height;
    const std::optional<double> crossP = h ? p.height : p.width;
    const Sizes sizes = distribute(kids, mainP, crossP);
    double main = 0;
    for (double s : sizes) main += s;
    if (!kids.empty()) main += spacing() * static_cast<double>(kids.size() - 1);
    if (isLazy() && !kids.empty()) {
      const double step = (main + spacing()) / static_cast<double>(kids.size());
      noteExtent(main, step);
      main += static_cast<double>(unbuilt()) * step;
    }
    const auto rects = arrange(kids, sizes, crossP);
    double cross = 0;
    for (const Rect& r : rects) cross = std::max(cross, h ? r.maxY() : r.maxX());
    if (spec().lazy && crossP && std::isfinite(*crossP)) cross = std::max(cross, *crossP);
    return make(main, cross, h);
  }

  // Child rectangles for main sizes, aligned on the cross axis.
  Rects arrange(const NodeList& kids, const Sizes& sizes, std::optional<double> crossP) {
    const bool h = spec().horizontal;
    Rects rects(kids.size());
    Sizes guides(kids.size());
    double pos = 0;
    for (std::size_t i = 0; i < kids.size(); ++i) {
      const Size s = kids[i]->sizeThatFits(makeP(sizes[i], crossP, h));
      const ViewDimensions d(kids[i], s);
      const AlignmentID a = spec().alignment;
      guides[i] = d.explicitValue(a).value_or(a.defaultValue(s));
      rects[i] = h ? Rect{pos, 0, sizes[i], s.height} : Rect{0, pos, s.width, sizes[i]};
      pos += sizes[i] + spacing();
    }
    double line = 0;
    for (double g : guides) line = std::max(line, g);
    for (std::size_t i = 0; i < kids.size(); ++i) {
      if (h) rects[i].origin.y = line - guides[i];
      else rects[i].origin.x = line - guides[i];
    }
    // No child above or before the stack's edge.
    double minCross = 0;
    for (const Rect& r : rects) minCross = std::min(minCross, h ? r.minY() : r.minX());
    for (Rect& r : rects) (h ? r.origin.y : r.origin.x) -= minCross;
    return rects;
  }

  void layoutContents(Size size, UpdatePass* pass) override {
    const bool h = spec().horizontal;
    auto kids = layoutChildren();
    const double mainP = mainOf(size, h), crossP = crossOf(size, h);
    const Sizes sizes = distribute(kids, mainP, crossP);
    Rects rects = arrange(kids, sizes, crossP);
    double extent = 0;
    for (const Rect& r : rects) extent = std::max(extent, h ? r.maxY() : r.maxX());
    // A stack placed in more room than it asked for centres its content along the cross axis as its
    // alignment says.
    const double slack = crossP - extent;
    if (slack > 0) {
      const AlignmentID a = spec().alignment;
      const double f = a.defaultValue(Size{1, 1});
      const double frac = (a.id == VerticalAlignment::firstTextBaseline().key.id ||
                           a.id == VerticalAlignment::lastTextBaseline().key.id)
                              ? 0
                              : std::clamp(f, 0.0, 1.0);
      for (Rect& r : rects) (h ? r.origin.y : r.origin.x) += slack * frac;
    }
    for (std::size_t i = 0; i < kids.size(); ++i) kids[i]->place(rects[i], pass);
    if (isLazy()) notePlaced();
  }

  std::optional<double> explicitAlignment(AlignmentID id, Size size) override {
    const bool h = spec().horizontal;
    auto kids = layoutChildren();
    if (kids.empty()) return std::nullopt;
    const Sizes sizes = distribute(kids, mainOf(size, h), crossOf(size, h));
    const Rects rects = arrange(kids, sizes, crossOf(size, h));
    const bool last = id == VerticalAlignment::lastTextBaseline().key;
    for (std::size_t k = 0; k < kids.size(); ++k) {
      const std::size_t i = last ? kids.size() - 1 - k : k;
      if (auto v = kids[i]->alignmentGuide(id, rects[i].size))
        return *v + (id.vertical ? rects[i].minY() : rects[i].minX());
    }
    return std::nullopt;
  }

 private:
  EnvironmentValues envIn_, envOut_;
};

std::unique_ptr<Node> StackImpl::makeNode() const { return std::make_unique<StackNode>(); }

// ---- ZStack ------------------------------------------------------------------------------------------

class ZStackImpl final : public ContainerImplBase {
 public:
  Alignment alignment;
  const void* kind() const override { return &typeid(ZStackImpl); }
  std::unique_ptr<Node> makeNode() const override;
  std::string typeName() const override { return "ZStack"; }
};

class ZStackNode final : public Node {
 protected:
  bool drawsOnlyChildren() const override { return true; }
  bool rendersChildrenAsIs() const override { return true; }
  void update(UpdatePass& pass) override {
    EnvironmentValues e = environment();
    if (e.get(env::stackAxis) != LayoutAxis::none) e = e.setting(env::stackAxis, LayoutAxis::none);
    reconcile(flatten(viewAs<ZStackImpl>().content), e, pass);
  }
  internal::InlineVector<Rect, 16> arrange(const NodeList& kids, const ProposedSize& p) {
    const Alignment& a = viewAs<ZStackImpl>().alignment;
    internal::InlineVector<Rect, 16> rects(kids.size());
    double lineX = 0, lineY = 0;
    internal::InlineVector<Point, 16> guides(kids.size());
    for (std::size_t i = 0; i < kids.size(); ++i) {
      const Size s = kids[i]->sizeThatFits(p);
      const ViewDimensions d(kids[i], s);
      guides[i] = {d[a.horizontal], d[a.vertical]};
      rects[i] = Rect{0, 0, s.width, s.height};
      lineX = std::max(lineX, guides[i].x);
      lineY = std::max(lineY, guides[i].y);
    }
    double minX = 0, minY = 0;
    for (std::size_t i = 0; i < kids.size(); ++i) {
      rects[i].origin = {lineX - guides[i].x, lineY - guides[i].y};
      minX = std::min(minX, rects[i].minX());
      minY = std::min(minY, rects[i].minY());
    }
    for (Rect& r : rects) r.origin = {r.minX() - minX, r.minY() - minY};
    return rects;
  }
  Size measure(const ProposedSize& p) override {
    auto kids = layoutChildren();
    Size out{};
    for (const Rect& r : arrange(kids, p)) out = {std::max(out.width, r.maxX()), std::max(out.height, r.maxY())};
    return out;
  }
  void layoutContents(Size size, UpdatePass* pass) override {
    auto kids = layoutChildren();
    auto rects = arrange(kids, size);
    double w = 0, hgt = 0;
    for (const Rect& r : rects) w = std::max(w, r.maxX()), hgt = std::max(hgt, r.maxY());
    const Alignment& a = viewAs<ZStackImpl>().alignment;
    const double fx = std::clamp(a.horizontal.key.defaultValue(Size{1, 1}), 0.0, 1.0);
    const double fy = std::clamp(a.vertical.key.defaultValue(Size{1, 1}), 0.0, 1.0);
    for (std::size_t i = 0; i < kids.size(); ++i)
      kids[i]->place(rects[i].offsetBy((size.width - w) * fx, (size.height - hgt) * fy), pass);
  }
};

std::unique_ptr<Node> ZStackImpl::makeNode() const { return std::make_unique<ZStackNode>(); }

// ---- Spacer and Divider ------------------------------------------------------------------------------

class SpacerImpl final : public ViewImpl {
 public:
  std::optional<double> minLength;
  const void* kind() const override { return &typeid(SpacerImpl); }
  std::unique_ptr<Node> makeNode() const override;
  std::string typeName() const override { return "Spacer"; }
};

class SpacerNode final : public Node {
 public:
  unsigned traits() const override { return kSpacer; }
  bool isSpacer() const override { return true; }

 protected:
  void update(UpdatePass&) override {}
  Size measure(const ProposedSize& p) override {
    const double minLength = viewAs<SpacerImpl>().minLength.value_or(kDefaultSpacing);
    auto along = [&](std::optional<double> v) { return v ? std::max(minLength, std::isinf(*v) ? minLength : *v) : minLength; };
    switch (environment().get(env::stackAxis)) {
      case LayoutAxis::horizontal: return {along(p.width), 0};
      case LayoutAxis::vertical: return {0, along(p.height)};
      case LayoutAxis::none: return {along(p.width), along(p.height)};
    }
    return {};
  }
};

std::unique_ptr<Node> SpacerImpl::makeNode() const { return std::make_unique<SpacerNode>(); }

class DividerImpl final : public ViewImpl {
 public:
  const void* kind() const override { return &typeid(DividerImpl); }
  std::unique_ptr<Node> makeNode() const override;
  std::string typeName() const override { return "Divider"; }
};

class DividerNode final : public Node {
 protected:
  void update(UpdatePass&) override {}
  bool vertical() const { return environment().get(env::stackAxis) == LayoutAxis::horizontal; }
  Size measure(const ProposedSize& p) override {
    if (vertical()) return {1, p.height && std::isfinite(*p.height) ? *p.height : 0};
    return {p.width && std::isfinite(*p.width) ? *p.width : 0, 1};
  }
  void draw(GraphicsContext& ctx, Size size) override {
    ctx.fill(Rect{0, 0, size.width, size.height}, Color::separator().resolve(appearanceOf(environment())));
  }
};

std::unique_ptr<Node> DividerImpl::makeNode() const { return std::make_unique<DividerNode>(); }

// ---- Lazy grid ---------------------------------------------------------------------------------------

class GridImpl final : public ContainerImplBase {
 public:
  std::vector<GridItem> columns;
  HorizontalAlignment alignment{HorizontalAlignment::center()};
  std::optional<double> spacing;
  const void* kind() const override { return &typeid(GridImpl); }
  std::unique_ptr<Node> makeNode() const override;
  std::string typeName() const override { return "LazyVGrid"; }
};

class GridNode final : public LazyContainerNode {
 public:
  unsigned traits() const override { return kLazyContent; }

 protected:
  const GridImpl& grid() const { return viewAs<GridImpl>(); }
  bool horizontalAxis() const override { return false; }
  std::size_t perLine() const override { return columnCount_; }
  void update(UpdatePass& pass) override {
    EnvironmentValues e = environment();
    if (e.get(env::stackAxis) != LayoutAxis::none) e = e.setting(env::stackAxis, LayoutAxis::none);
    reconcileLazy(flatten(grid().content), e, pass);
  }
  struct Column {
    double width;
    double spacingAfter;
    HorizontalAlignment alignment;
  };
  std::vector<Column> columnsFor(double width) const {
    std::vector<Column> cols;
    double fixed = 0, flexibleCount = 0;
    const auto& items = grid().columns;
    for (const auto& it : items) {
      if (it.kind == GridItem::Kind::fixed) fixed += it.minimum;
      if (it.kind != GridItem::Kind::fixed) flexibleCount += 1;
    }
    double spacingTotal = 0;
    for (std::size_t i = 0; i + 1 < items.size(); ++i) spacingTotal += items[i].spacing.value_or(kDefaultSpacing);
    double remaining = std::max(0.0, width - fixed - spacingTotal);
    for (std::size_t i = 0; i < items.size(); ++i) {
      const GridItem& it = items[i];
      const double sp = it.spacing.value_or(kDefaultSpacing);
      if (it.kind == GridItem::Kind::fixed) {
        cols.push_back({it.minimum, sp, it.alignment});
      } else if (it.kind == GridItem::Kind::flexible) {
        const double share = flexibleCount > 0 ? remaining / flexibleCount : 0;
        cols.push_back({std::clamp(share, it.minimum, std::max(it.minimum, it.maximum)), sp, it.alignment});
      } else {
        // As many columns of at least `minimum` as fit the share.
        const double share = flexibleCount > 0 ? remaining / flexibleCount : remaining;
        const int count = std::max(1, static_cast<int>(std::floor((share + sp) / (it.minimum + sp) + 1e-9)));
        const double w = std::clamp((share - sp * (count - 1)) / count, it.minimum, std::max(it.minimum, it.maximum));
        for (int k = 0; k < count; ++k) cols.push_back({w, sp, it.alignment});
      }
    }
    return cols;
  }
  double contentWidth(const std::vector<Column>& cols) const {
    double w = 0;
    for (std::size_t i = 0; i < cols.size(); ++i) w += cols[i].width + (i + 1 < cols.size() ? cols[i].spacingAfter : 0);
    return w;
  }
  std::vector<Rect> arrange(double width, const NodeList& kids) {
    const auto cols = columnsFor(width);
    std::vector<Rect> rects(kids.size());
    if (cols.empty()) return rects;
    const double rowSpacing = grid().spacing.value_or(kDefaultSpacing);
    const double cw = contentWidth(cols);
    const double x0 = std::max(0.0, (width - cw) / 2);
    double y = 0;
    for (std::size_t start = 0; start < kids.size(); start += cols.size()) {
      double rowH = 0;
      std::vector<Size> sizes;
      for (std::size_t c = 0; c < cols.size() && start + c < kids.size(); ++c) {
        const Size s = kids[start + c]->sizeThatFits({cols[c].width, std::nullopt});
        sizes.push_back(s);
        rowH = std::max(rowH, s.height);
      }
      double x = x0;
      for (std::size_t c = 0; c < sizes.size(); ++c) {
        // Offered the row's height, a cell that grows takes it: the cards of a row keep one top and
        // one height when one of them is taller (a title on two lines).
        Size s = sizes[c];
        if (s.height < rowH) s = kids[start + c]->sizeThatFits({cols[c].width, rowH});
        s.height = std::min(s.height, rowH);
        const double fx = std::clamp(cols[c].alignment.key.defaultValue(Size{1, 1}), 0.0, 1.0);
        rects[start + c] = Rect{x + (cols[c].width - s.width) * fx, y + (rowH - s.height) / 2, s.width, s.height};
        x += cols[c].width + cols[c].spacingAfter;
      }
      y += rowH + rowSpacing;
    }
    return rects;
  }
  Size measure(const ProposedSize& p) override {
    auto kids = layoutChildren();
    double width;
    if (p.width && std::isfinite(*p.width)) {
      width = *p.width;
    } else {
      // Ideal: every column at its minimum.
      width = 0;
      for (const auto& it : grid().columns) width += it.minimum + it.spacing.value_or(kDefaultSpacing);
      if (!grid().columns.empty()) width -= grid().columns.back().spacing.value_or(kDefaultSpacing);
    }
    double h = 0;
    for (const Rect& r : arrange(width, kids)) h = std::max(h, r.maxY());
    if (isLazy() && !kids.empty()) {
      const std::size_t cols = std::max<std::size_t>(1, columnsFor(width).size());
      columnCount_ = cols;
      const std::size_t rows = (kids.size() + cols - 1) / cols;
      const double step = (h + grid().spacing.value_or(kDefaultSpacing)) / static_cast<double>(rows);
      noteExtent(h, step);
      h += static_cast<double>((unbuilt() + cols - 1) / cols) * step;
    }
    return {width, h};
  }
  void layoutContents(Size size, UpdatePass* pass) override {
    auto kids = layoutChildren();
    auto rects = arrange(size.width, kids);
    for (std::size_t i = 0; i < kids.size(); ++i) kids[i]->place(rects[i], pass);
    if (isLazy()) notePlaced();
  }

 private:
  std::size_t columnCount_{1};
};

std::unique_ptr<Node> GridImpl::makeNode() const { return std::make_unique<GridNode>(); }

// ---- Custom layouts ----------------------------------------------------------------------------------

class CustomLayoutImpl final : public ContainerImplBase {
 public:
  std::shared_ptr<const Layout> layout;
  const void* kind() const override { return &typeid(CustomLayoutImpl); }
  std::unique_ptr<Node> makeNode() const override;
  std::string typeName() const override { return "Layout"; }
};

class CustomLayoutNode final : public Node {
 protected:
  const Layout& layout() const { return *viewAs<CustomLayoutImpl>().layout; }
  void update(UpdatePass& pass) override {
    EnvironmentValues e = environment();
    if (e.get(env::stackAxis) != LayoutAxis::none) e = e.setting(env::stackAxis, LayoutAxis::none);
    reconcile(flatten(viewAs<CustomLayoutImpl>().content), e, pass);
  }
  LayoutSubviews subviews() const {
    LayoutSubviews out;
    for (Node* n : layoutChildren(layout().includesRemovingSubviews())) out.emplace_back(n);
    return out;
  }
  Size measure(const ProposedSize& p) override { return layout().sizeThatFits(p, subviews()); }
  void layoutContents(Size size, UpdatePass* pass) override {
    UpdatePass* saved = tLayoutPass;
    tLayoutPass = pass;
    // The subviews are placed with the proposal the layout's size came from, not its bounds, so that a
    // child the size does not follow (a state leaving a state stack) keeps the size it asks for there.
    ProposedSize proposal(size);
    if (lastProposal_) {
      const Size* answer = sizeCache_.find(*lastProposal_);
      if (answer && std::abs(answer->width - size.width) < 1 && std::abs(answer->height - size.height) < 1)
        proposal = *lastProposal_;
    }
    layout().placeSubviews(Rect{0, 0, size.width, size.height}, proposal, subviews());
    tLayoutPass = saved;
  }
};

std::unique_ptr<Node> CustomLayoutImpl::makeNode() const { return std::make_unique<CustomLayoutNode>(); }

template <class Impl>
View container(std::vector<View> content, const std::function<void(Impl&)>& set) {
  auto impl = std::make_shared<Impl>();
  impl->content = std::move(content);
  set(*impl);
  return View(std::move(impl));
}

}  // namespace

// ---- Public builders ---------------------------------------------------------------------------------

View VStack(std::vector<View> content, HorizontalAlignment alignment, std::optional<double> spacing) {
  return container<StackImpl>(std::move(content), [&](StackImpl& s) { s.spec = {false, alignment.key, spacing, false}; });
}
View HStack(std::vector<View> content, VerticalAlignment alignment, std::optional<double> spacing) {
  return container<StackImpl>(std::move(content), [&](StackImpl& s) { s.spec = {true, alignment.key, spacing, false}; });
}
View LazyVStack(std::vector<View> content, HorizontalAlignment alignment, std::optional<double> spacing) {
  return container<StackImpl>(std::move(content), [&](StackImpl& s) { s.spec = {false, alignment.key, spacing, true}; });
}
View LazyHStack(std::vector<View> content, VerticalAlignment alignment, std::optional<double> spacing) {
  return container<StackImpl>(std::move(content), [&](StackImpl& s) { s.spec = {true, alignment.key, spacing, true}; });
}
View ZStack(std::vector<View> content, Alignment alignment) {
  return container<ZStackImpl>(std::move(content), [&](ZStackImpl& z) { z.alignment = alignment; });
}
View Spacer(std::optional<double> minLength) {
  auto impl = std::make_shared<SpacerImpl>();
  impl->minLength = minLength;
  return View(std::move(impl));
}
View Divider() {
  static const View divider(std::make_shared<DividerImpl>());
  return divider;
}
View LazyVGrid(std::vector<GridItem> columns, std::vector<View> content, HorizontalAlignment alignment,
               std::optional<double> spacing) {
  return container<GridImpl>(std::move(content), [&](GridImpl& g) {
    g.columns = std::move(columns);
    g.alignment = alignment;
    g.spacing = spacing;
  });
}
View CustomLayout(std::shared_ptr<const Layout> layout, std::vector<View> content) {
  return container<CustomLayoutImpl>(std::move(content), [&](CustomLayoutImpl& c) { c.layout = std::move(layout); });
}

// ---- Lazy content ------------------------------------------------------------------------------------

namespace internal {

void noteScrollViewportChanged(Node* node) {
  // Only lazy containers listen; most content holds none, and is not walked.
  if (!node || !node->subtreeHas(Node::kLazyContent)) return;
  if (auto* lazy = dynamic_cast<LazyContainerNode*>(node)) lazy->checkReach();
  for (const auto& c : node->children()) {
    // A scroll view inside looks after its own content when it is laid out.
    if (!dynamic_cast<ScrollTarget*>(c.get())) noteScrollViewportChanged(c.get());
  }
}

void buildAllLazyContent(ViewHost& host) {
  // Newly mounted elements may hold lazy containers of their own.
  for (int round = 0; round < 16; ++round) {
    bool any = false;
    std::vector<Node*> stack;
    if (host.root()) stack.push_back(host.root());
    while (!stack.empty()) {
      Node* n = stack.back();
      stack.pop_back();
      if (auto* lazy = dynamic_cast<LazyContainerNode*>(n)) any = lazy->mountAll() || any;
      for (const auto& c : n->children()) stack.push_back(c.get());
    }
    if (!any) return;
    host.updateIfNeeded();
  }
}

}  // namespace internal

// ---- LayoutSubview -----------------------------------------------------------------------------------

Size LayoutSubview::sizeThatFits(const ProposedSize& proposal) const { return node_->sizeThatFits(proposal); }
ViewDimensions LayoutSubview::dimensions(const ProposedSize& proposal) const {
  return ViewDimensions(node_, node_->sizeThatFits(proposal));
}
void LayoutSubview::place(Point point, UnitPoint anchor, ProposedSize proposal) const {
  const Size s = node_->sizeThatFits(proposal);
  node_->place(Rect{point.x - anchor.x * s.width, point.y - anchor.y * s.height, s.width, s.height}, tLayoutPass);
}
double LayoutSubview::priority() const { return node_->layoutPriority(); }
bool LayoutSubview::isRemoving() const { return node_->isRemoving(); }
const std::any* LayoutSubview::layoutValue(uint32_t id) const {
  for (Node* n = node_; n; n = n->children().size() == 1 ? n->children().front().get() : nullptr) {
    if (auto* lv = dynamic_cast<LayoutValueNode*>(n); lv && lv->params().key == id) return &lv->params().value;
  }
  return nullptr;
}

}  // namespace quillmere::platform::ui
