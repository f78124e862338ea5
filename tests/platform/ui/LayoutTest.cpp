// Layout by numbers: proposals, stacks, frames, padding, alignment, grids and custom layouts, measured with
// the deterministic text metrics (a 13-point lowercase letter is 6.5 points wide, a line 15.6 high).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/ui/Controls.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/Views.h"

namespace quillmere::platform::ui {
namespace {

class LayoutTest : public ::testing::Test {
 protected:
  VirtualMainLoop loop;
  std::unique_ptr<ViewHarness> mount(View v, std::optional<Size> size = (Size{300, 200})) {
    return std::make_unique<ViewHarness>(loop, std::move(v), HarnessOptions(size));
  }
};

TEST_F(LayoutTest, TextIdealSizeFromTheMetricsTable) {
  auto h = mount(Text("abcd").accessibilityIdentifier("t"), std::nullopt);
  // 4 × 6.5 = 26 wide, one line of 1.2 em = 15.6, up to device pixels at scale 2.
  EXPECT_EQ(h->find("t").frame(), Rect(0, 0, 26, 16));
  EXPECT_EQ(h->size(), (Size{26, 16}));
}

TEST_F(LayoutTest, LineSpacingSeparatesWrappedLinesOnly) {
  auto plain = mount(Text("abcd abcd").accessibilityIdentifier("t").frame(30, std::nullopt), std::nullopt);
  auto spaced = mount(Text("abcd abcd").lineSpacing(4).accessibilityIdentifier("t").frame(30, std::nullopt), std::nullopt);
  auto single = mount(Text("abcd").lineSpacing(4).accessibilityIdentifier("t"), std::nullopt);
  EXPECT_EQ(plain->find("t").frame().height(), 31.5);  // two lines of 15.6, up to device pixels
  EXPECT_EQ(spaced->find("t").frame().height() - plain->find("t").frame().height(), 4);
  EXPECT_EQ(single->find("t").frame().height(), 16);  // no space after the last line
}

TEST_F(LayoutTest, VStackCentresAndSpaces) {
  auto h = mount(VStack({Text("ab").accessibilityIdentifier("a"), Text("abcd").accessibilityIdentifier("b")}), std::nullopt);
  // Width 26 (the widest); the short one centred; default spacing 8.
  EXPECT_EQ(h->find("a").frame(), Rect(6.5, 0, 13, 16));
  EXPECT_EQ(h->find("b").frame(), Rect(0, 24, 26, 16));
}

TEST_F(LayoutTest, HStackSpacerTakesTheRest) {
  auto h = mount(HStack({Text("ab").accessibilityIdentifier("a"), Spacer(), Text("ab").accessibilityIdentifier("b")})
                     .accessibilityIdentifier("row"),
                 (Size{200, 50}));
  EXPECT_EQ(h->find("row").frame().width(), 200);
  EXPECT_EQ(h->find("a").frame().minX(), 0);
  EXPECT_EQ(h->find("b").frame().maxX(), 200);
}

// Modifiers answer for what they wrap, also once an update brings it: a spacer under modifiers takes the
// rest of its stack, a z-index under modifiers raises its view for a click, and a text that grows under
// modifiers is measured at its new width.
TEST_F(LayoutTest, ModifiersAnswerForASpacerAZIndexAndASizeAnUpdateBrings) {
  State<bool> later(false);
  std::string tapped;
  View root = View::component("Row", [later, &tapped](BodyContext&) {
    const bool on = later.get();
    const View raised = ColorView(Color::black()).frame(40, 40).onTapGesture([&tapped] { tapped = "raised"; });
    const View cover = ColorView(Color::white()).frame(40, 40).onTapGesture([&tapped] { tapped = "cover"; });
    return VStack({HStack({Text(on ? "abcd" : "ab").padding(2).opacity(0.9).accessibilityIdentifier("a"),
                           ViewIf(on, Spacer().padding(0).opacity(1)), Text("ab").accessibilityIdentifier("b")}),
                   ZStack({on ? raised.zIndex(1).padding(0).opacity(1) : raised.padding(0), cover})},
                  HorizontalAlignment::leading(), 0);
  });
  auto h = mount(root, (Size{200, 100}));
  EXPECT_EQ(h->find("a").frame().width(), 17);
  EXPECT_LT(h->find("b").frame().maxX(), 200);
  h->click(Point{20, 36});
  EXPECT_EQ(tapped, "cover");
  later.set(true);
  h->settle();
  EXPECT_EQ(h->find("a").frame().width(), 30);
  EXPECT_EQ(h->find("b").frame().maxX(), 200);
  h->click(Point{20, 36});
  EXPECT_EQ(tapped, "raised");
}

// A stack laid out at the width it asked for keeps every child whole, even one that is less flexible than
// its neighbour but wider than an even share: a short one-line text beside a mark of text and a glyph.
TEST_F(LayoutTest, HStackAtItsOwnWidthKeepsEveryChildWhole) {
  const View mark = HStack({Text("·"), ColorView(Color::black()).frame(12, 12), Text("In Use")}, VerticalAlignment::center(), 4)
                        .accessibilityElement(AccessibilityChildBehavior::combine)
                        .accessibilityIdentifier("mark");
  const View row = HStack({Text("1 window").lineLimit(1).accessibilityIdentifier("count"), mark}, VerticalAlignment::center(), 6)
                       .accessibilityIdentifier("row");
  const auto alone = mount(mark, std::nullopt);
  const auto count = mount(Text("1 window").accessibilityIdentifier("count"), std::nullopt);
  struct Case {
    const char* what;
    std::optional<Size> size;
  };
  for (const Case& c : {Case{"its ideal size", std::nullopt}, Case{"a wide row", Size{400, 40}}}) {
    SCOPED_TRACE(c.what);
    auto h = mount(VStack({row}, HorizontalAlignment::leading(), 0), c.size);
    EXPECT_EQ(h->find("mark").frame().width(), alone->find("mark").frame().width());
    EXPECT_EQ(h->find("mark").frame().height(), alone->find("mark").frame().height());  // one line, not wrapped
    EXPECT_EQ(h->find("count").frame().width(), count->find("count").frame().width());
  }
}

TEST_F(LayoutTest, UnspecifiedProposalAsksForTheIdealSize) {
  auto h = mount(ColorView(Color::black()).accessibilityIdentifier("c"), std::nullopt);
  // Shapes and colours are 10 × 10 when asked for their ideal size; they take what they are offered.
  EXPECT_EQ(h->find("c").frame(), Rect(0, 0, 10, 10));
  h->setSize({120, 40});
  EXPECT_EQ(h->find("c").frame(), Rect(0, 0, 120, 40));
}

TEST_F(LayoutTest, FlexibleFrames) {
  struct Case {
    const char* name;
    FlexibleFrame frame;
    Size proposal;
    double width;
  };
  const Case cases[] = {
      {"max infinity fills", FlexibleFrame().maxWidth(kInfinity), {300, 100}, 300},
      {"max caps", FlexibleFrame().maxWidth(100), {300, 100}, 100},
      {"min grows a small child", FlexibleFrame().minWidth(100), {300, 100}, 100},
      {"min over the proposal", FlexibleFrame().minWidth(400), {300, 100}, 400},
  };
  for (const auto& c : cases) {
    auto h = mount(Text("ab").frame(c.frame).accessibilityIdentifier("f").fixedSize(false, true), c.proposal);
    EXPECT_EQ(h->find("f").frame().width(), c.width) << c.name;
  }
}

TEST_F(LayoutTest, FrameAlignmentAndPadding) {
  auto h = mount(Text("ab").accessibilityIdentifier("t").padding(EdgeInsets(1, 2, 3, 4)).frame(100, 50, Alignment::bottomTrailing()),
                 std::nullopt);
  // The padded text (13 + 6 by 16 + 4) sits in the bottom-trailing corner of 100 × 50.
  EXPECT_EQ(h->find("t").frame(), Rect(100 - 4 - 13, 50 - 3 - 16, 13, 16));
}

TEST_F(LayoutTest, NegativePaddingShrinks) {
  auto h = mount(ColorView(Color::black()).frame(40, 40).padding(-5).accessibilityIdentifier("p"), std::nullopt);
  EXPECT_EQ(h->find("p").frame().size, (Size{30, 30}));
}

TEST_F(LayoutTest, PlacementSnapsEdgesToDevicePixelsHalvesAwayFromZero) {
  // At scale 2 each edge goes to the nearest half point; an edge exactly between two goes away from zero.
  // The padded view has its own edges snapped first, and the 10-point view is given what it leaves.
  struct Case {
    double padding, x, width;
  };
  for (const Case& c : {Case{0.2, 0, 10.5}, Case{0.25, 0.5, 10}, Case{0.3, 0.5, 9.5}, Case{1.25, 1.5, 10},
                        Case{-0.25, -0.5, 10.5}, Case{-0.2, 0, 9.5}, Case{-1.25, -1.5, 10.5}}) {
    auto h = mount(ColorView(Color::black()).frame(10, 10).accessibilityIdentifier("c").padding(c.padding), std::nullopt);
    const Rect f = h->find("c").frame();
    EXPECT_EQ(f.minX(), c.x) << c.padding;
    EXPECT_EQ(f.minY(), c.x) << c.padding;
    EXPECT_EQ(f.width(), c.width) << c.padding;
  }
}

TEST_F(LayoutTest, FirstTextBaselineAlignsDifferentFonts) {
  auto h = mount(HStack({Text("ab", Font::system(26)).accessibilityIdentifier("big"),
                         Text("ab", Font::system(13)).accessibilityIdentifier("small")},
                        VerticalAlignment::firstTextBaseline()),
                 std::nullopt);
  const Rect big = h->find("big").frame(), small = h->find("small").frame();
  // Baselines at 0.95 em from each text's top.
  EXPECT_NEAR(big.minY() + 0.95 * 26, small.minY() + 0.95 * 13, 0.5);
}

TEST_F(LayoutTest, AspectRatioFits) {
  auto h = mount(ColorView(Color::black()).aspectRatio(1.6).accessibilityIdentifier("r"), (Size{160, 200}));
  EXPECT_EQ(h->find("r").frame().size, (Size{160, 100}));
}

TEST_F(LayoutTest, AdaptiveGridColumns) {
  std::vector<View> cells;
  for (int i = 0; i < 7; ++i) cells.push_back(ColorView(Color::black()).frame(std::nullopt, 20).accessibilityIdentifier("c" + std::to_string(i)));
  auto h = mount(LazyVGrid({GridItem::adaptive(50)}, cells, HorizontalAlignment::center(), 4), (Size{230, 200}));
  // (230 + 8) / (50 + 8) = 4 columns of (230 - 24) / 4 = 51.5.
  EXPECT_EQ(h->find("c0").frame().minX(), 0);
  EXPECT_EQ(h->find("c3").frame().maxX(), 230);
  EXPECT_EQ(h->find("c4").frame().minY(), 24);
}

// A guide or a priority set deep inside a subtree counts exactly while the view that sets it is there:
// added later, taken away and added again.
TEST_F(LayoutTest, GuidesAndPrioritiesCountOnlyWhileTheirViewsAreThere) {
  const auto row = [](bool guide, bool priority) {
    View square = ColorView(Color::black()).frame(20, 20);
    if (guide) {
      square = square.alignmentGuide(VerticalAlignment::center(), [](const ViewDimensions& d) { return d.height(); });
    }
    View first = Text("abcdefghij").lineLimit(1);
    View second = Text("abcdefghij").lineLimit(1);
    if (priority) second = second.layoutPriority(1);
    return HStack({square.padding(2).background(Color::clear()).accessibilityIdentifier("square"),
                   ColorView(Color::black()).frame(10, 40).accessibilityIdentifier("bar"),
                   first.padding(0).accessibilityIdentifier("first"),
                   second.padding(0).accessibilityIdentifier("second")},
                  VerticalAlignment::center(), 0)
        .frame(110, 60, Alignment::topLeading());
  };
  auto h = mount(row(false, false), (Size{110, 60}));
  const double evenWidth = h->find("second").frame().width();
  struct Step {
    bool guide, priority;
  };
  for (const Step step : {Step{true, true}, Step{false, false}, Step{true, false}, Step{false, true}, Step{false, false}}) {
    SCOPED_TRACE(testing::Message() << "guide " << step.guide << ", priority " << step.priority);
    h->setRoot(row(step.guide, step.priority));
    // The bar's centre meets the square's guide: its centre, or with the guide its bottom edge (inside
    // 2 points of padding).
    EXPECT_EQ(h->find("square").frame().minY() + (step.guide ? 22 : 12), h->find("bar").frame().midY());
    // The prioritised text takes its whole width (65 points) before the other is offered any.
    if (step.priority) {
      EXPECT_EQ(h->find("second").frame().width(), 65);
    } else {
      EXPECT_EQ(h->find("second").frame().width(), evenWidth);
    }
  }
}

// A layout that puts its subviews on a diagonal, each at its ideal size.
class Diagonal final : public Layout {
 public:
  Size sizeThatFits(const ProposedSize&, const LayoutSubviews& subviews) const override {
    Size s{};
    for (const auto& v : subviews) {
      const Size one = v.sizeThatFits(ProposedSize::unspecified());
      s.width += one.width;
      s.height += one.height;
    }
    return s;
  }
  void placeSubviews(const Rect& bounds, const ProposedSize&, const LayoutSubviews& subviews) const override {
    Point p = bounds.origin;
    for (const auto& v : subviews) {
      const Size one = v.sizeThatFits(ProposedSize::unspecified());
      v.place(p, UnitPoint::topLeading(), one);
      p.x += one.width;
      p.y += one.height;
    }
  }
};

TEST_F(LayoutTest, CustomLayoutPlacesSubviews) {
  auto h = mount(CustomLayout(std::make_shared<Diagonal>(),
                              {ColorView(Color::black()).frame(10, 20).accessibilityIdentifier("a"),
                               ColorView(Color::black()).frame(30, 5).accessibilityIdentifier("b")}),
                 std::nullopt);
  EXPECT_EQ(h->size(), (Size{40, 25}));
  EXPECT_EQ(h->find("b").frame(), Rect(10, 20, 30, 5));
}

// Asks its one subview for its height at twelve widths, more than a node keeps in itself, and stacks the
// answers.
class TwelveWidths final : public Layout {
 public:
  Size sizeThatFits(const ProposedSize&, const LayoutSubviews& subviews) const override {
    double height = 0;
    for (int w = 10; w <= 120; w += 10) height += subviews[0].sizeThatFits(ProposedSize{double(w), std::nullopt}).height;
    return {120, height};
  }
  void placeSubviews(const Rect& bounds, const ProposedSize&, const LayoutSubviews& subviews) const override {
    subviews[0].place(bounds.origin);
  }
};

// A layout that notes each proposal it is asked for and takes what it is offered, or a size of its own.
class Recording final : public Layout {
 public:
  explicit Recording(std::shared_ptr<std::vector<ProposedSize>> asked, std::optional<Size> own = std::nullopt)
      : asked_(std::move(asked)), own_(own) {}
  Size sizeThatFits(const ProposedSize& proposal, const LayoutSubviews&) const override {
    asked_->push_back(proposal);
    return own_ ? *own_ : proposal.replacingUnspecified({10, 10});
  }
  void placeSubviews(const Rect&, const ProposedSize&, const LayoutSubviews&) const override {}

 private:
  std::shared_ptr<std::vector<ProposedSize>> asked_;
  std::optional<Size> own_;
};

// A stack's lone child takes the whole length: it is offered that length, and is not first probed for its
// least and greatest sizes, which would order nothing.
TEST_F(LayoutTest, AStacksLoneChildIsOfferedTheLengthWithoutProbes) {
  auto asked = std::make_shared<std::vector<ProposedSize>>();
  auto h = mount(VStack({CustomLayout(std::make_shared<Recording>(asked), {}).accessibilityIdentifier("lone")}));
  EXPECT_EQ(h->find("lone").frame(), Rect(0, 0, 300, 200));
  ASSERT_FALSE(asked->empty());
  for (const ProposedSize& p : *asked) EXPECT_EQ(p, (ProposedSize{300.0, 200.0}));
}

// A stack measures a child at a length of nothing (where a text breaks after every character) only where
// its order reads that least length: not for a child first in its order and alone in its group (a label
// beside a spacer), nor where the stack is offered what every child asks for; children that share a
// group and must share less room than they ask for are, to be ordered by how far they can stretch.
TEST_F(LayoutTest, AStackMeasuresAChildAtNoLengthOnlyWhereItsOrderReadsIt) {
  struct Case {
    const char* name;
    std::optional<Size> labelSize;  // none: it takes what it is offered
    bool besideSpacer;
    bool askedAtNothing;
  };
  const Case cases[] = {
      {"beside a spacer", std::nullopt, true, false},
      {"offered what both ask for", Size{50, 10}, false, false},
      {"sharing less room than they ask for", std::nullopt, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto asked = std::make_shared<std::vector<ProposedSize>>();
    View other = c.besideSpacer ? View(Spacer()) : ColorView(Color::gray(0.5)).frame(40, 20);
    auto h = mount(HStack({CustomLayout(std::make_shared<Recording>(asked, c.labelSize), {}).accessibilityIdentifier("label"), other}));
    ASSERT_FALSE(asked->empty());
    EXPECT_EQ(std::any_of(asked->begin(), asked->end(), [](const ProposedSize& p) { return p.width == 0.0; }), c.askedAtNothing);
    EXPECT_EQ(h->find("label").frame().width(), c.labelSize ? 50 : c.besideSpacer ? 284 : 252);
  }
}

// A view asked for many proposals keeps every answer until what it shows changes, and then answers each
// of them anew: as a view mounted afresh with the new content does.
TEST_F(LayoutTest, AViewAskedForManyProposalsIsMeasuredAgainAtEachAfterAChange) {
  struct Case {
    const char* what;
    std::function<View(bool)> make;
  };
  const Case cases[] = {
      {"its text", [](bool on) { return Text(on ? "abcd abcd abcd abcd" : "ab ab"); }},
      {"its font", [](bool on) { return Text("ab ab ab").font(Font::system(on ? 26 : 13)); }},
      {"its padding", [](bool on) { return Text("ab ab ab").padding(on ? 6 : 2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto make = c.make;
    const auto laidOut = [](View v) { return CustomLayout(std::make_shared<TwelveWidths>(), {std::move(v)}); };
    const Size before = mount(laidOut(make(false)), std::nullopt)->size();
    const Size after = mount(laidOut(make(true)), std::nullopt)->size();
    ASSERT_NE(before, after);
    State<bool> on(false);
    auto h = mount(View::component("Widths", [on, make, laidOut](BodyContext&) { return laidOut(make(on.get())); }), std::nullopt);
    EXPECT_EQ(h->size(), before);
    on.set(true);
    h->settle();
    EXPECT_EQ(h->size(), after);
    on.set(false);
    h->settle();
    EXPECT_EQ(h->size(), before);
  }
}

TEST_F(LayoutTest, ResultsSnapToDevicePixels) {
  auto h = mount(HStack({ColorView(Color::black()).frame(10.3, 10).accessibilityIdentifier("a")}), std::nullopt);
  const Rect f = h->find("a").frame();
  EXPECT_DOUBLE_EQ(f.width() * 2, std::round(f.width() * 2));
}

TEST_F(LayoutTest, GeometryReaderSeesItsSizeAndNamedSpace) {
  State<Rect> seen(Rect{});
  auto h = mount(VStack({ColorView(Color::black()).frame(std::nullopt, 30),
                         GeometryReader([seen](const GeometryProxy& g) {
                           seen.set(g.frame(CoordinateSpace::named("stack")));
                           return Text("x");
                         }).frame(100, 40)})
                     .coordinateSpace("stack"),
                 std::nullopt);
  EXPECT_EQ(seen.peek(), Rect(0, 38, 100, 40));
}

// A geometry reader builds its content again when it is laid out at another size, and places it in the
// same layout; content that brings a baseline its stack aligns by is aligned by it.
TEST_F(LayoutTest, GeometryReaderContentBuiltInLayoutIsPlacedAndAligned) {
  const View reader = GeometryReader([](const GeometryProxy& g) {
    return Text(g.size().width > 150 ? "wide" : "narrow text").padding(g.size().width > 150 ? 0 : 4).accessibilityIdentifier("t");
  });
  auto h = mount(VStack({Text("top"), reader.frame(std::nullopt, 40)}, HorizontalAlignment::leading(), 0), Size{300, 100});
  EXPECT_EQ(h->find("t").text(), "wide");
  EXPECT_EQ(h->find("t").frame(), Rect(0, 16, 26, 16));
  h->setSize(Size{100, 100});
  EXPECT_EQ(h->find("t").text(), "narrow text");
  EXPECT_EQ(h->find("t").frame(), Rect(0, 16, 76.5, 24));  // 65 + 3.25 up to device pixels, and the padding
  h->setSize(Size{300, 100});
  EXPECT_EQ(h->find("t").frame(), Rect(0, 16, 26, 16));

  // Built first at no size, its content gains a text once it is laid out, or the text moves down: the
  // row aligns by where the text is.
  struct Case {
    const char* what;
    View (*content)(bool sized);
  };
  const Case cases[] = {
      {"a text comes",
       [](bool sized) {
         return VStack({ColorView(Color::clear()).frame(1, 1), sized ? Text("ab").accessibilityIdentifier("small") : EmptyView()},
                       HorizontalAlignment::leading(), 0);
       }},
      {"a text moves", [](bool sized) { return Text("ab").accessibilityIdentifier("small").padding(sized ? 8 : 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto content = c.content;
    auto row = mount(HStack({Text("ab", Font::system(26)).accessibilityIdentifier("big"),
                             GeometryReader([content](const GeometryProxy& g) { return content(g.size().width > 0); }).frame(40, 40)},
                            VerticalAlignment::firstTextBaseline()),
                     std::nullopt);
    const Rect big = row->find("big").frame(), small = row->find("small").frame();
    EXPECT_NEAR(big.minY() + 0.95 * 26, small.minY() + 0.95 * 13, 0.5);
  }
}

// A geometry reader's content is made for the size it is laid out at, once: not first for no size at
// its mount, so that what appears in it sees that size, in a window's content as in a fitting one.
TEST_F(LayoutTest, GeometryReaderContentIsMadeOnceForItsLaidOutSize) {
  const std::optional<Size> hosts[] = {Size{300, 200}, std::nullopt};
  for (const std::optional<Size>& host : hosts) {
    SCOPED_TRACE(host ? "in a sized host" : "in a fitting host");
    auto made = std::make_shared<std::vector<double>>();
    auto appeared = std::make_shared<std::vector<double>>();
    auto h = mount(VStack({Text("ab"), GeometryReader([made, appeared](const GeometryProxy& g) {
                                          const double width = g.size().width;
                                          made->push_back(width);
                                          return ColorView(Color::clear()).onAppear([appeared, width] { appeared->push_back(width); });
                                        }).frame(120, 40)}),
                   host);
    EXPECT_EQ(*made, std::vector<double>{120});
    EXPECT_EQ(*appeared, std::vector<double>{120});
  }
}

// A text keeps what it reads from its environment between measures: a change of font, line limit or
// tracking there reaches its size.
TEST_F(LayoutTest, TextSizeFollowsItsEnvironment) {
  struct Case {
    const char* what;
    std::function<View(View, bool)> apply;
    Size before, after;
  };
  const Case cases[] = {
      {"font", [](View v, bool on) { return v.font(Font::system(on ? 26 : 13)); }, Size{26, 16}, Size{52, 31.5}},
      {"line limit", [](View v, bool on) { return v.frame(30, std::nullopt).lineLimit(on ? std::optional<int>(1) : std::nullopt); },
       Size{30, 31.5}, Size{30, 16}},
      {"tracking", [](View v, bool on) { return v.tracking(on ? 2 : 0); }, Size{26, 16}, Size{34, 16}},  // 2 after each letter
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    State<bool> on(false);
    const auto apply = c.apply;
    const std::string text = std::string(c.what) == "line limit" ? "abcd abcd" : "abcd";
    auto h = mount(View::component("Label", [on, apply, text](BodyContext&) {
                     return VStack({apply(Text(text).accessibilityIdentifier("t"), on.get())});
                   }),
                   std::nullopt);
    EXPECT_EQ(h->size(), c.before);
    on.set(true);
    h->settle();
    EXPECT_EQ(h->size(), c.after);
  }
}

}  // namespace
}  // namespace quillmere::platform::ui
