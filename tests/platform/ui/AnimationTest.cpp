// Animations on the run loop's clock: curves and springs, transactions, removal transitions that keep
// the view until they end, timelines with custom schedules and a paused state.
#include <gtest/gtest.h>

#include "platform/ui/BodyContext.h"
#include "platform/ui/Controls.h"
#include "platform/ui/KeptLayerCache.h"
#include "platform/ui/StillDrawing.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/Views.h"
#include "tests/support/CountedFill.h"

namespace quillmere::platform::ui {
namespace {

TEST(AnimationValues, CurvesAndSprings) {
  EXPECT_DOUBLE_EQ(Animation::linear(1).progress(0.25), 0.25);
  EXPECT_NEAR(Animation::easeOut(1).progress(0.5), UnitCurve::easeOut().value(0.5), 1e-9);
  EXPECT_GT(Animation::easeOut(1).progress(0.5), 0.5);
  EXPECT_LT(Animation::easeIn(1).progress(0.5), 0.5);
  EXPECT_EQ(Animation::timingCurve(0.23, 1, 0.32, 1, 0.2).progress(0.2), 1);
  // A critically damped spring never overshoots; an underdamped one does.
  const Animation smooth = Animation::spring(0.3, 1.0), snappy = Animation::spring(0.3, 0.6);
  double maxSmooth = 0, maxSnappy = 0;
  for (double t = 0; t < 1; t += 0.005) {
    maxSmooth = std::max(maxSmooth, smooth.progress(t));
    maxSnappy = std::max(maxSnappy, snappy.progress(t));
  }
  EXPECT_LE(maxSmooth, 1.0 + 1e-9);
  EXPECT_GT(maxSnappy, 1.05);
  EXPECT_GT(smooth.settlingDuration(), 0.3);
  EXPECT_LT(smooth.settlingDuration(), 1.0);
  EXPECT_DOUBLE_EQ(Animation::linear(1).delay(0.5).progress(1.0), 0.5);
}

TEST(AnimationTest, WithAnimationMovesFramesOverTime) {
  VirtualMainLoop loop;
  State<bool> wide(false);
  View root = View::component("Root", [wide](BodyContext&) {
    return HStack({ColorView(Color::black()).frame(wide.get() ? 100 : 20, 10).accessibilityIdentifier("bar"), Spacer(0)});
  });
  ViewHarness h(loop, root, HarnessOptions(Size{200, 10}));
  withAnimation(Animation::linear(1.0), [&] { wide.set(true); });
  h.settle();
  EXPECT_EQ(h.find("bar").frame().width(), 100);             // the model value is the new one at once
  EXPECT_EQ(h.find("bar").presentedFrame().width(), 20);     // drawn from where it was
  h.advance(0.5);
  EXPECT_NEAR(h.find("bar").presentedFrame().width(), 60, 1);
  h.finishAnimations();
  EXPECT_EQ(h.find("bar").presentedFrame().width(), 100);
  withTransaction(Transaction::none(), [&] { wide.set(false); });
  h.settle();
  EXPECT_EQ(h.find("bar").presentedFrame().width(), 20);
}

TEST(AnimationTest, AnimationModifierAnimatesWhenItsValueChanges) {
  VirtualMainLoop loop;
  State<bool> faded(false);
  View root = View::component("Root", [faded](BodyContext&) {
    return Text("x").opacity(faded.get() ? 0 : 1).animation(Animation::easeOut(0.15), faded.get()).accessibilityIdentifier("x");
  });
  ViewHarness h(loop, root, HarnessOptions(std::nullopt));
  faded.set(true);
  h.settle();
  EXPECT_GT(h.find("x").presentedOpacity(), 0.9);
  h.advance(0.15);
  EXPECT_EQ(h.find("x").presentedOpacity(), 0);
}

TEST(AnimationTest, RemovedViewStaysUntilItsTransitionEnds) {
  VirtualMainLoop loop;
  State<int> presentation(1);
  const Animation panelIn = Animation::timingCurve(0.23, 1, 0.32, 1, 0.2);
  const Animation panelOut = Animation::timingCurve(0.23, 1, 0.32, 1, 0.15);
  View root = View::component("Toast", [=](BodyContext&) {
    return ZStack({ForEach(std::vector<int>{presentation.get()}, [=](int id) {
      return Text("toast " + std::to_string(id))
          .transition(Transition::asymmetric(Transition::opacity().animation(panelIn), Transition::opacity().animation(panelOut)));
    })});
  });
  ViewHarness h(loop, root, HarnessOptions(Size{200, 50}));
  presentation.set(2);
  h.settle();
  EXPECT_TRUE(h.findText("toast 1").exists());
  EXPECT_TRUE(h.findText("toast 2").exists());
  EXPECT_LT(h.findText("toast 2").presentedOpacity(), 0.05);
  h.advance(0.1);
  EXPECT_TRUE(h.findText("toast 1").exists());
  h.advance(0.06);
  EXPECT_FALSE(h.findText("toast 1").exists());
  h.advance(0.05);
  EXPECT_EQ(h.findText("toast 2").presentedOpacity(), 1);
}

// Removals deep in a tree and inside one another each end with their own transition, and views that stay
// are kept.
TEST(AnimationTest, NestedRemovalsEachEndWithTheirTransition) {
  VirtualMainLoop loop;
  State<int> step(0);
  auto leaving = [](const std::string& name, double duration) {
    return Text(name).transition(Transition::opacity().animation(Animation::linear(duration)));
  };
  View root = View::component("Tree", [=](BodyContext&) {
    const int s = step.get();
    std::vector<View> deep;
    if (s < 1) deep.push_back(leaving("deep", 0.3));
    deep.push_back(Text("stays"));
    View nested = VStack({ZStack({VStack(std::move(deep))})});
    std::vector<View> outer{nested.id(Identity("nested"))};
    // A view that leaves and holds one leaving sooner inside it.
    if (s < 2) outer.push_back(VStack({s < 1 ? leaving("inner", 0.1) : View(EmptyView()), Text("outer body")})
                                   .transition(Transition::opacity().animation(Animation::linear(0.5)))
                                   .id(Identity("outer")));
    return HStack(std::move(outer));
  });
  ViewHarness h(loop, root, HarnessOptions(Size{400, 100}));
  step.set(1);
  h.settle();
  EXPECT_TRUE(h.findText("deep").exists());
  EXPECT_TRUE(h.findText("inner").exists());
  h.advance(0.05);
  step.set(2);
  h.settle();
  h.advance(0.07);
  EXPECT_FALSE(h.findText("inner").exists());
  EXPECT_TRUE(h.findText("deep").exists());
  EXPECT_TRUE(h.findText("outer body").exists());
  h.advance(0.2);
  EXPECT_FALSE(h.findText("deep").exists());
  EXPECT_TRUE(h.findText("outer body").exists());
  h.advance(0.3);
  EXPECT_FALSE(h.findText("outer body").exists());
  EXPECT_TRUE(h.findText("stays").exists());
}

// A fading view draws its content where that content is placed, also outside its own frame: a shape
// placed by an offset, as an overlay places its shapes over a whole display, fades out whole by a removal
// transition or an animated opacity instead of being cut off at the edge of its frame.
TEST(AnimationTest, FadingContentPlacedOutsideItsFrameFadesWhole) {
  auto square = [] { return ColorView(Color::sRGB(1, 0, 0)).frame(40, 40).offset(200, 100); };
  struct Case {
    const char* what;
    std::function<View(bool shown)> content;
  };
  const Case cases[] = {
      {"removal transition", [&](bool shown) { return shown ? square().transition(Transition::opacity()) : EmptyView(); }},
      {"animated opacity", [&](bool shown) { return square().opacity(shown ? 1 : 0); }},
      {"opacity over a group", [&](bool shown) { return ZStack({square()}, Alignment::topLeading()).compositingGroup().opacity(shown ? 1 : 0); }},
  };
  for (const auto& c : cases) {
    VirtualMainLoop loop;
    State<bool> shown(true);
    auto content = c.content;
    View root = View::component("Overlay", [shown, content](BodyContext&) {
      return ZStack({ColorView(Color::white()), ZStack({content(shown.get())}, Alignment::topLeading())}, Alignment::topLeading());
    });
    ViewHarness h(loop, root, HarnessOptions(Size{300, 200}, 1));
    const Point inside{220, 120};
    EXPECT_GT(h.render().colorAt(inside).red, 0.99) << c.what;
    EXPECT_LT(h.render().colorAt(inside).green, 0.01) << c.what;
    withAnimation(Animation::linear(1.0), [&] { shown.set(false); });
    h.settle();
    h.advance(0.5);
    const RGBA half = h.render().colorAt(inside);
    EXPECT_GT(half.red, 0.99) << c.what;
    EXPECT_NEAR(half.green, 0.5, 0.05) << c.what << ": half way, the square is drawn half transparent";
    h.advance(0.6);
    EXPECT_GT(h.render().colorAt(inside).green, 0.99) << c.what << ": gone at the end";
  }
}

// A view drawn as another while still: the still view is drawn in its place until an animation first
// runs inside it, and the view itself from then on, after the animation too, the still one let go with
// its kept layer; only the view itself is read by assistive technology.
// A white swatch in a layer of its own; a value, so that its layer is found kept.
struct StillSwatch {
  View body(BodyContext&) const { return ColorView(Color::white()).compositingGroup().accessibilityIdentifier("still"); }
  friend bool operator==(const StillSwatch&, const StillSwatch&) = default;
};

TEST(AnimationTest, TheStillViewIsDrawnUntilTheViewFirstAnimates) {
  VirtualMainLoop loop;
  State<bool> faded(false);
  View root = View::component("Root", [faded](BodyContext&) {
    View moving = ColorView(Color::black()).opacity(faded.get() ? 0.5 : 1).animation(Animation::linear(1), faded.get()).accessibilityIdentifier("view");
    return drawnStillUntilAnimated(moving, StillSwatch{}).frame(20, 10);
  });
  ViewHarness h(loop, root, HarnessOptions(Size{20, 10}));
  struct Case {
    const char* when;
    double red, alpha;
  };
  auto expect = [&](const Case& k) {
    const RGBA p = h.render().pixel(20, 10);
    EXPECT_NEAR(p.red, k.red, 0.01) << k.when;
    EXPECT_NEAR(p.alpha, k.alpha, 0.01) << k.when;
  };
  KeptLayerCache& cache = KeptLayerCache::current();
  cache.removeAll();
  expect({"at rest", 1, 1});
  // The still view's layer is kept, and found again.
  ASSERT_EQ(cache.count(), 1u);
  expect({"at rest again", 1, 1});
  ASSERT_EQ(cache.count(), 1u);
  const AXElement tree = h.accessibility();
  EXPECT_TRUE(tree.find("view"));
  EXPECT_FALSE(tree.find("still"));
  faded.set(true);
  h.settle();
  // Let go, its kept layer goes with it.
  EXPECT_EQ(cache.count(), 0u);
  h.advance(0.5);
  expect({"while it fades", 0, 0.75});
  h.finishAnimations();
  expect({"after its fade", 0, 0.5});
  // Let go once the view has animated.
  EXPECT_FALSE(h.has("still"));
}

// A view that comes in with a transition of its own is drawn once for its fade: each frame composes the
// layer kept at the first with that frame's alpha.
TEST(AnimationTest, AViewFadingInWithItsTransitionIsDrawnOnce) {
  VirtualMainLoop loop;
  KeptLayerCache::current().removeAll();
  int draws = 0;
  State<bool> shown(false);
  View root = View::component("Root", [shown, &draws](BodyContext&) {
    const std::vector<int> ids = shown.get() ? std::vector<int>{1} : std::vector<int>{};
    // The clear view holds the stack's size, so that the swatch fades in place.
    return ZStack({ColorView(Color::clear()).frame(40, 20),
                   ForEach(ids, [&draws](int) { return View(testing::CountedFill{&draws}).transition(Transition::opacity()); })});
  });
  ViewHarness h(loop, root, HarnessOptions(Size{40, 20}));
  h.render();
  withAnimation(Animation::linear(1), [&] { shown.set(true); });
  h.settle();
  double alpha = 0;
  for (double at : {0.25, 0.5, 0.75}) {
    h.advance(0.25);
    const RGBA p = h.render().pixel(40, 20);
    EXPECT_NEAR(p.alpha, at, 0.02) << at;
    EXPECT_GT(p.alpha, alpha);
    alpha = p.alpha;
  }
  EXPECT_EQ(draws, 1) << "the later frames compose the kept layer";
  KeptLayerCache::current().removeAll();
}

// A view fading in by its transition is drawn whole at every frame: content cut to its own bounds off the
// pixel grid keeps its smoothed edges, and a stroke wider than its frame keeps what lies outside it.
TEST(AnimationTest, AViewFadingInKeepsAllItDrawsBeyondItsBounds) {
  struct Case {
    const char* what;
    View content;
    Point outside;  // a point drawn beyond the content's frame, or on its smoothed edge
  };
  const Case cases[] = {
      {"clipped off the pixel grid", ColorView(Color::white()).frame(12.5, 8.5).clipped().offset(4.5, 3.5), Point{4.2, 6}},
      {"two clipped pieces placed far apart",
       ZStack({ColorView(Color::white()).frame(6, 6).clipped().offset(2.5, 2.5), ColorView(Color::white()).frame(6, 6).clipped().offset(30.5, 14.5)},
              Alignment::topLeading()),
       Point{30.2, 17}},
      {"a stroke past its frame",
       Stroke(Shape::rectangle(), Color::white(), StrokeStyle(6)).frame(10, 10).offset(15, 6),
       Point{13, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VirtualMainLoop loop;
    State<bool> shown(false);
    const View content = c.content;
    View root = View::component("Root", [shown, content](BodyContext&) {
      const std::vector<int> ids = shown.get() ? std::vector<int>{1} : std::vector<int>{};
      return ZStack({ColorView(Color::clear()).frame(40, 24), ForEach(ids, [content](int) { return content.transition(Transition::opacity()); })},
                    Alignment::topLeading());
    });
    ViewHarness h(loop, root, HarnessOptions(Size{40, 24}, 1));
    h.render();
    withAnimation(Animation::linear(1), [&] { shown.set(true); });
    h.settle();
    h.advance(0.5);
    const Bitmap half = h.render();
    h.finishAnimations();
    const Bitmap whole = h.render();
    ASSERT_GT(whole.colorAt(c.outside).alpha, 0.3);
    // Every pixel at half the strength it ends with.
    for (int y = 0; y < whole.pixelHeight(); ++y)
      for (int x = 0; x < whole.pixelWidth(); ++x) ASSERT_NEAR(half.pixel(x, y).alpha, whole.pixel(x, y).alpha / 2, 0.02) << x << ", " << y;
  }
}

TEST(AnimationTest, TimelineFollowsItsScheduleAndStopsWhenPaused) {
  VirtualMainLoop loop;
  State<bool> paused(false);
  int builds = 0;
  View root = View::component("Demo", [&, paused](BodyContext&) {
    return TimelineView(paused.get() ? TimelineSchedule::animation(seconds(0.5), true)
                                     : TimelineSchedule::custom([](Duration after) -> std::optional<Duration> {
                                         return after + seconds(0.5);
                                       }),
                        [&](const TimelineContext& c) {
                          ++builds;
                          return Text(std::to_string(static_cast<int>(toSeconds(c.uptime) * 10))).accessibilityIdentifier("t");
                        });
  });
  ViewHarness h(loop, root, HarnessOptions(std::nullopt));
  h.advance(1.0);
  EXPECT_EQ(h.find("t").text(), "10");
  paused.set(true);
  h.settle();
  const int frozen = builds;
  h.advance(2.0);
  EXPECT_EQ(builds, frozen);
  EXPECT_EQ(h.find("t").text(), "10");
}

TEST(AnimationTest, CompletionRunsAfterTheAnimationsItStarted) {
  VirtualMainLoop loop;
  State<double> x(0);
  bool done = false;
  ViewHarness h(loop, View::component("R", [x](BodyContext&) { return Text("x").offset(x.get(), 0); }), HarnessOptions(std::nullopt));
  withAnimation(Animation::linear(0.4), [&] { x.set(50); }, [&] { done = true; });
  h.advance(0.3);
  EXPECT_FALSE(done);
  h.advance(0.2);
  EXPECT_TRUE(done);
}

}  // namespace
}  // namespace quillmere::platform::ui
