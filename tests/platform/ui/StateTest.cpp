// Re-evaluation: bodies run again only when what they read changed (state, environment, observed model
// properties, inputs), and state lives as long as its view's identity.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "platform/foundation/TemporaryDirectory.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Controls.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/Views.h"

namespace quillmere::platform::ui {
namespace {

struct Model {
  std::vector<std::unique_ptr<Observable<int>>> values;
  explicit Model(int n) {
    for (int i = 0; i < n; ++i) values.push_back(std::make_unique<Observable<int>>(0));
  }
};

// A row that reads one property of the model and counts its evaluations.
struct Row {
  Model* model;
  int index;
  int* evaluations;
  View body(BodyContext&) const {
    ++evaluations[index];
    return Text(std::to_string(model->values[index]->get())).accessibilityIdentifier("row" + std::to_string(index));
  }
  bool operator==(const Row&) const = default;
};

TEST(StateTest, ChangingOnePropertyReevaluatesOnlyItsReader) {
  VirtualMainLoop loop;
  Model model(5);
  int evaluations[5] = {};
  std::vector<View> rows;
  for (int i = 0; i < 5; ++i) rows.push_back(Row{&model, i, evaluations});
  ViewHarness h(loop, VStack(rows), HarnessOptions(std::nullopt));
  for (int e : evaluations) EXPECT_EQ(e, 1);
  const auto before = h.host().bodyEvaluations();
  model.values[2]->set(7);
  h.settle();
  EXPECT_EQ(h.host().bodyEvaluations() - before, 1u);
  EXPECT_EQ(evaluations[2], 2);
  EXPECT_EQ(evaluations[1], 1);
  EXPECT_EQ(h.find("row2").text(), "7");
  model.values[2]->set(7);  // equal value: nothing
  h.settle();
  EXPECT_EQ(evaluations[2], 2);
}

// A child that, while it is mounted (inside its parent's update), writes a value its parent has just
// read: as a view that posts a notification from its construction does.
struct Announcer {
  Observable<int>* value;
  View body(BodyContext&) const {
    if (value->peek() == 0) value->set(1);
    return Text("child");
  }
  bool operator==(const Announcer&) const = default;
};

struct Listener {
  Observable<int>* value;
  bool showsChild;
  View body(BodyContext&) const {
    std::vector<View> items{Text(std::to_string(value->get())).accessibilityIdentifier("value")};
    if (showsChild) items.push_back(Announcer{value});
    return VStack(std::move(items));
  }
  bool operator==(const Listener&) const = default;
};

TEST(StateTest, AChangeMadeWhileTheReaderUpdatesIsNotLost) {
  VirtualMainLoop loop;
  Observable<int> value{0};
  ViewHarness h(loop, View(Listener{&value, true}), HarnessOptions(std::nullopt));
  h.settle();
  EXPECT_EQ(h.find("value").text(), "1") << "the write during the first update is shown";
  // The reader still listens: a later change reaches it.
  value.set(5);
  h.settle();
  EXPECT_EQ(h.find("value").text(), "5");
  value.set(6);
  h.settle();
  EXPECT_EQ(h.find("value").text(), "6");
}

struct Counter {
  View body(BodyContext& ctx) const {
    auto count = ctx.state(0);
    return VStack({Text(std::to_string(count.get())).accessibilityIdentifier("count"),
                   Button("Add", [count] { count.update([](int& c) { ++c; }); })});
  }
};

TEST(StateTest, StateSurvivesUpdatesAndResetsWithANewIdentity) {
  VirtualMainLoop loop;
  ViewHarness h(loop, View(Counter{}).id(1), HarnessOptions(std::nullopt));
  h.click(h.find("Add"));
  h.click(h.find("Add"));
  EXPECT_EQ(h.find("count").text(), "2");
  h.setRoot(View(Counter{}).id(1));  // the same identity keeps its state
  EXPECT_EQ(h.find("count").text(), "2");
  h.setRoot(View(Counter{}).id(2));  // a new identity starts afresh
  EXPECT_EQ(h.find("count").text(), "0");
}

inline const EnvironmentKey<int> kAccent{"testAccent", 1};

struct EnvReader {
  int* evaluations;
  View body(BodyContext& ctx) const {
    ++*evaluations;
    return Text(std::to_string(ctx.environment(kAccent))).accessibilityIdentifier("env");
  }
  bool operator==(const EnvReader&) const = default;
};

struct NoEnv {
  int* evaluations;
  View body(BodyContext&) const {
    ++*evaluations;
    return Text("plain");
  }
  bool operator==(const NoEnv&) const = default;
};

TEST(StateTest, EnvironmentChangesReachOnlyTheirReaders) {
  VirtualMainLoop loop;
  int reader = 0, other = 0;
  ViewHarness h(loop, VStack({EnvReader{&reader}, NoEnv{&other}}), HarnessOptions(std::nullopt));
  h.setEnvironment(kAccent, 5);
  EXPECT_EQ(h.find("env").text(), "5");
  EXPECT_EQ(reader, 2);
  EXPECT_EQ(other, 1);
}

// Environment modifiers one inside another apply from the outside in: each sees what the outer ones set,
// and a change above that leaves what the innermost sets as it was re-evaluates no reader.
TEST(StateTest, ChainedEnvironmentModifiersApplyFromTheOutsideIn) {
  VirtualMainLoop loop;
  int reader = 0;
  View chain = View(EnvReader{&reader})
                   .transformEnvironmentAny([](EnvironmentValues& e) { e = e.setting(kAccent, e.get(kAccent) * 10); })
                   .environment(kAccent, 4)
                   .transformEnvironmentAny([](EnvironmentValues& e) { e = e.setting(kAccent, e.get(kAccent) + 1); });
  View added = View(EnvReader{&reader})
                   .transformEnvironmentAny([](EnvironmentValues& e) { e = e.setting(kAccent, e.get(kAccent) * 10); })
                   .transformEnvironmentAny([](EnvironmentValues& e) { e = e.setting(kAccent, e.get(kAccent) + 1); });
  ViewHarness h(loop, VStack({chain, added}), HarnessOptions(std::nullopt));
  ASSERT_EQ(h.findAll("env").size(), 2u);
  EXPECT_EQ(h.findAll("env")[0].text(), "40");
  EXPECT_EQ(h.findAll("env")[1].text(), "20");
  h.setEnvironment(kAccent, 7);
  EXPECT_EQ(h.findAll("env")[0].text(), "40");
  EXPECT_EQ(h.findAll("env")[1].text(), "80");
  EXPECT_EQ(reader, 3);
}

// A chain of settings on one view changes its own copy of the environment alone: the sibling beside it,
// and the view beside the whole stack, see the values set above them, as before the change.
TEST(StateTest, AChainOfSettingsLeavesTheEnvironmentAboveAsItWas) {
  VirtualMainLoop loop;
  int reader = 0;
  const auto times = [](int k) { return [k](EnvironmentValues& e) { e.set(kAccent, e.get(kAccent) * k); }; };
  View chained = View(EnvReader{&reader}).transformEnvironmentAny(times(3)).transformEnvironmentAny(times(5)).transformEnvironmentAny(times(7));
  View stack = VStack({chained, View(EnvReader{&reader})}).environment(kAccent, 2);
  ViewHarness h(loop, VStack({stack, View(EnvReader{&reader})}), HarnessOptions(std::nullopt));
  const auto shown = h.findAll("env");
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].text(), "210");
  EXPECT_EQ(shown[1].text(), "2");
  EXPECT_EQ(shown[2].text(), "1");
}

// Items shown by a ForEach, or as a list of views each given its item's id, are identified by it: moved,
// each keeps its state; a place whose view takes another id shows a view made anew.
TEST(StateTest, ViewsIdentifiedByTheirItemsKeepTheirStateWhereverTheyMove) {
  using Rows = std::function<View(const std::vector<int>&)>;
  const auto counter = [](int i) { return View(Counter{}).accessibilityIdentifier("c" + std::to_string(i)); };
  const std::pair<const char*, Rows> ways[] = {
      {"a ForEach", [=](const std::vector<int>& items) { return VStack({ForEach(items, counter)}); }},
      {"views given ids",
       [=](const std::vector<int>& items) {
         std::vector<View> rows;
         for (int i : items) rows.push_back(counter(i).id(i));
         return VStack(std::move(rows));
       }},
  };
  for (const auto& [name, rows] : ways) {
    VirtualMainLoop loop;
    auto items = std::make_shared<Observable<std::vector<int>>>(std::vector<int>{1, 2, 3});
    View root = View::component("List", [items, rows = rows](BodyContext&) { return rows(items->get()); });
    ViewHarness h(loop, root, HarnessOptions(std::nullopt));
    h.click(h.findAll("Add")[2]);  // item 3
    ASSERT_EQ(h.find("c3").text(), "1") << name << "\n" << h.dumpTree();
    items->set({3, 1, 2});
    h.settle();
    EXPECT_EQ(h.find("c3").text(), "1") << name;
    EXPECT_EQ(h.find("c1").text(), "0") << name;
    EXPECT_LT(h.find("c3").frame().minY(), h.find("c1").frame().minY()) << name;
    // Item 3 leaves; item 4 takes the first place.
    items->set({4, 1, 2});
    h.settle();
    EXPECT_EQ(h.find("c4").text(), "0") << name;
  }
}

TEST(StateTest, LifecycleAppearDisappearAndChange) {
  VirtualMainLoop loop;
  State<bool> shown(true);
  State<int> value(0);
  std::vector<std::string> log;
  View root = View::component("Root", [&, shown, value](BodyContext&) {
    return VStack({ViewIf(shown.get(), Text("x").onAppear([&] { log.push_back("appear"); }).onDisappear([&] {
                     log.push_back("disappear");
                   })),
                   Text("v").onChange(value.get(), std::function<void(const int&, const int&)>([&](const int& a, const int& b) {
                                        log.push_back("change " + std::to_string(a) + "->" + std::to_string(b));
                                      }))});
  });
  ViewHarness h(loop, root, HarnessOptions(std::nullopt));
  value.set(3);
  h.settle();
  shown.set(false);
  h.settle();
  EXPECT_EQ(log, (std::vector<std::string>{"appear", "change 0->3", "disappear"}));
}

TEST(StateTest, TaskRunsTiedToItsIdentityAndIsCancelledOnDisappear) {
  VirtualMainLoop loop;
  State<bool> shown(true);
  int ticks = 0;
  View root = View::component("Root", [&, shown](BodyContext&) {
    return ViewIf(shown.get(), Text("t").task([&]() -> Task<void> {
      for (;;) {
        const bool slept = co_await platform::sleep(loop, seconds(1), OnCancel::Return);
        if (!slept) co_return;
        ++ticks;
      }
    }));
  });
  ViewHarness h(loop, root, HarnessOptions(std::nullopt));
  h.advance(3.5);
  EXPECT_EQ(ticks, 3);
  shown.set(false);
  h.settle();
  h.advance(3);
  EXPECT_EQ(ticks, 3);
}

inline const PreferenceKey<double> kMaxWidth{0.0, [](double& a, const double& b) { a = std::max(a, b); }};

TEST(StateTest, PreferencesReduceUpTheTree) {
  VirtualMainLoop loop;
  double seen = -1;
  ViewHarness h(loop,
                VStack({Text("a").preference(kMaxWidth, 10.0), Text("b").preference(kMaxWidth, 30.0),
                        Text("c").preference(kMaxWidth, 20.0)})
                    .onPreferenceChange(kMaxWidth, std::function<void(const double&)>([&](const double& v) { seen = v; })),
                HarnessOptions(std::nullopt));
  EXPECT_EQ(seen, 30.0);
}

// A preference set deep inside the tree counts exactly while its view is there: added later, removed
// (at once and through a removal transition) and added again.
TEST(StateTest, PreferencesFollowTheViewsThatSetThemInAndOut) {
  VirtualMainLoop loop;
  double seen = -1;
  const auto tree = [&seen](std::optional<double> deep) {
    View leaf = Text("leaf");
    if (deep) leaf = leaf.preference(kMaxWidth, *deep);
    return VStack({Text("top").padding(4), HStack({Text("left"), VStack({leaf.padding(2)}).frame(80, 40)})})
        .onPreferenceChange(kMaxWidth, std::function<void(const double&)>([&seen](const double& v) { seen = v; }));
  };
  ViewHarness h(loop, tree(std::nullopt), HarnessOptions(std::nullopt));
  EXPECT_EQ(seen, 0.0);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    h.setRoot(tree(40.0 + round));
    EXPECT_EQ(seen, 40.0 + round);
    if (round == 1) {
      withAnimation(Animation::linear(0.5), [&] { h.host().setRootView(tree(std::nullopt)); });
      h.settle();
    } else {
      h.setRoot(tree(std::nullopt));
    }
    EXPECT_EQ(seen, 0.0);
    h.finishAnimations();
    EXPECT_EQ(seen, 0.0);
  }
}

TEST(StateTest, AppStorageFollowsOutsideWrites) {
  VirtualMainLoop loop;
  TemporaryDirectory dir;
  UserDefaultsSystem defaults({dir.path() / "Preferences", &loop, nullptr, nullptr});
  UserDefaults& suite = defaults.standard();
  struct Reader {
    UserDefaults* suite;
    View body(BodyContext& ctx) const {
      auto on = ctx.appStorage<bool>("showBadge", false, suite);
      return Toggle("Badge", on.binding()).accessibilityIdentifier("toggle");
    }
  };
  ViewHarness h(loop, Reader{&suite}, HarnessOptions(std::nullopt));
  EXPECT_EQ(h.accessibility().find("toggle")->value, "0");
  suite.set("showBadge", true);
  h.settle();
  EXPECT_EQ(h.accessibility().find("toggle")->value, "1");
  h.click(h.find("toggle"));
  EXPECT_FALSE(suite.boolForKey("showBadge"));
}

// The defaults' notice of a change comes a turn after the write: a view that already shows the value (its
// own write, or one made before it was first built) is not built again for it.
TEST(StateTest, AppStorageBuildsOnceForEachValueItShows) {
  VirtualMainLoop loop;
  TemporaryDirectory dir;
  UserDefaultsSystem defaults({dir.path() / "Preferences", &loop, nullptr, nullptr});
  UserDefaults& suite = defaults.standard();
  auto bodies = std::make_shared<int>(0);
  struct Reader {
    UserDefaults* suite;
    std::shared_ptr<int> bodies;
    View body(BodyContext& ctx) const {
      ++*bodies;
      auto on = ctx.appStorage<bool>("showBadge", false, suite);
      return Toggle(on.get() ? "Badge shown" : "Badge", on.binding()).accessibilityIdentifier("toggle");
    }
  };
  suite.set("showBadge", true);
  ViewHarness h(loop, Reader{&suite, bodies}, HarnessOptions(std::nullopt));
  h.settle();
  EXPECT_EQ(*bodies, 1) << "written before the first build, whose notice came after it";
  EXPECT_EQ(h.accessibility().find("toggle")->value, "1");
  h.click(h.find("toggle"));
  h.settle();
  EXPECT_EQ(*bodies, 2) << "its own write, shown at once";
  EXPECT_EQ(h.accessibility().find("toggle")->value, "0");
  suite.set("showBadge", true);
  h.settle();
  EXPECT_EQ(*bodies, 3) << "a write from outside";
  EXPECT_EQ(h.accessibility().find("toggle")->value, "1");
}

}  // namespace
}  // namespace quillmere::platform::ui
