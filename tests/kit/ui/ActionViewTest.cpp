// Action pictures: which descriptor and picture each action gets, the configurations, the medallions, the
// cycle picture's modes, and the action view's texts, frame and a few key pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <unordered_set>

#include "core/appearance/DesignTokensColor.h"
#include "kit/library/store/LibraryRuntimeSnapshot.h"
#include "kit/ui/ActionMedallion.h"
#include "kit/ui/ActionView.h"
#include "kit/ui/AddActionTile.h"
#include "kit/ui/CycleExtentsThumbnail.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/ui/KeptLayerCache.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/Views.h"
#include "tests/support/BitmapBytes.h"

namespace quillmere {
namespace {

namespace ui = platform::ui;
using K = ActionViewContent::Kind;
using Picture = ActionView::Picture;

Action move(MovePosition p) { return Action(LayoutAction(MoveAction(p))); }
Action nudge(NudgeDirection d) { return Action(LayoutAction(MoveAction(d))); }
// The helper takes the bare id; the resulting action carries it behind a prefix, so "A1" later
// shows up as "layout.place.custom.A1".
Action custom(std::string id, std::string name, GridRect rect) {
  return Action(PlacementSpec(CustomPlacement{std::move(id), std::move(name), rect}));
}

// Makes one slot per entry of `apps`, in the order given and with repeats kept, which is what lets
// the count tests tell slots from distinct applications.
WorkspaceContent workspaceOf(std::vector<std::string> apps, int displays) {
  WorkspaceContent content;
  for (auto& app : apps) {
    WorkspaceSlot slot;
    slot.app.bundleID = app;
    content.slots.push_back(slot);
  }
  // With 0 displays the topology stays unset rather than becoming an empty one. The descriptor
  // words that case as "1 display", the same as a topology holding one.
  if (displays > 0) {
    DisplayTopology topology;
    // The displays are left default-made, since the tests built on this helper look at their
    // number and not at their frames.
    topology.displays.resize(static_cast<std::size_t>(displays));
    content.displayTopology = topology;
  }
  return content;
}

// Runs one action of each kind through the descriptor and the choice of picture. The snapshot is
// empty, so the titles must come from the actions themselves: the custom layout and the cycle give
// back the names they were built with.
TEST(ActionViewDescriptorTest, EachActionGetsItsContentAndTitle) {
  struct Case {
    Action action;
    K kind;
    std::string title;
    Picture picture;
  } cases[] = {
      {Action(PresetLayout::leftHalf), K::layout, Action(PresetLayout::leftHalf).localizedTitle(), Picture::layout},
      {custom("A1", "My Column", GridRect(0, 0, 3, 12)), K::layout, "My Column", Picture::layout},
      {move(MovePosition::topLeft), K::movePosition, "Top Left", Picture::movePosition},
      {nudge(NudgeDirection::left), K::nudge, "Nudge Left", Picture::symbol},
      {Action(LayoutAction(MoveAction::macOSCenter())), K::macOSCenter, "macOS Center", Picture::movePosition},
      {Action(LayoutAction(ResizeAction::larger)), K::resize, "Make Larger", Picture::symbol},
      {Action(WindowControlAction::minimize), K::windowControl, "Minimize", Picture::windowControl},
      {Action(ScreenAction::left), K::screen, "Left Display", Picture::symbol},
      {Action(RestoreAction::undo), K::restore, "Undo Last Action", Picture::symbol},
      {Action(FocusAction::nextInStack), K::focus, "Focus Next in Stack", Picture::symbol},
      {Action(QuickAction::quitApp), K::quick, "Quit App", Picture::symbol},
      {Action(WorkspaceAction{"W1", workspaceOf({"com.a"}, 0)}), K::workspace, "Workspace", Picture::workspace},
      {Action(CycleAction{"halves", "Halves"}), K::cycle, "Halves", Picture::cycle},
  };
  for (const auto& c : cases) {
    const auto d = ActionViewDescriptor::make(c.action, LibraryRuntimeSnapshot::empty());
    // Must stop the test here on failure, because the lines below dereference the optional.
    ASSERT_TRUE(d) << c.action.description();
    EXPECT_EQ(d->content.kind(), c.kind) << c.action.description();
    EXPECT_EQ(d->title, c.title) << c.action.description();
    EXPECT_EQ(d->accessibilityLabel, d->title) << c.action.description();
    EXPECT_EQ(d->actionID, c.action.actionID()) << c.action.description();
    // Kind and picture are checked apart because they don't map one to one: macOS Center has a
    // kind of its own but shares the move position picture, and nudge, resize, screen, restore,
    // focus and quick all draw as a symbol.
    EXPECT_EQ(ActionView::pictureFor(d->content), c.picture) << c.action.description();
    // Among these actions only the workspace has a subtitle, so a subtitle on another kind fails
    // here as surely as one missing from the workspace.
    EXPECT_EQ(d->subtitle.has_value(), c.kind == K::workspace) << c.action.description();
  }
  // An inline placement has no picture.
  EXPECT_FALSE(ActionViewDescriptor::make(Action(PlacementSpec::inlineGrid(GridRect(0, 0, 6, 12)))));
  // The view's factory gives nothing for the same action, so a caller has to test its result
  // before drawing.
  EXPECT_FALSE(ActionView::make(Action(PlacementSpec::inlineGrid(GridRect(0, 0, 6, 12)))));
  // A custom layout's content carries the whole action id.
  const auto d = ActionViewDescriptor::make(custom("A1", "My Column", GridRect(0, 0, 3, 12)));
  // The helper was handed only "A1". Code that compares this id with a bare custom id would not
  // find a match.
  EXPECT_EQ(d->content.get<LayoutPreviewContent>()->customLayout()->id, "layout.place.custom.A1");
  // Placeholders stand for no action and are drawn as the add tile.
  EXPECT_FALSE(ActionViewDescriptor::placeholder().actionID);
  EXPECT_EQ(ActionView::pictureFor(ActionViewDescriptor::placeholder().content), Picture::addTile);
  EXPECT_EQ(ActionView::pictureFor(ActionViewContent::OpenApplication{}), Picture::symbol);
}

// The subtitle counts slots while the preview's identifiers count distinct applications. For
// com.a, com.b, com.a on one display the subtitle says "3 apps" but two identifiers are kept. The
// singular is used for exactly one, so none reads "0 apps".
TEST(ActionViewDescriptorTest, WorkspaceCounts) {
  struct Case {
    std::vector<std::string> apps;
    int displays;
    std::string subtitle;
    std::size_t distinctApps;
  } cases[] = {
      {{"com.a"}, 0, "1 app \u00B7 1 display", 1},
      {{}, 0, "0 apps \u00B7 1 display", 0},
      {{"com.a", "com.a"}, 0, "2 apps \u00B7 1 display", 1},
      {{"com.a", "com.b", "com.a"}, 1, "3 apps \u00B7 1 display", 2},
      {{"com.a", "com.b", "com.c"}, 2, "3 apps \u00B7 2 displays", 3},
  };
  for (const auto& c : cases) {
    const auto d = ActionViewDescriptor::make(Action(WorkspaceAction{"W", workspaceOf(c.apps, c.displays)}));
    EXPECT_EQ(d->subtitle, c.subtitle);
    EXPECT_EQ(d->content.get<WorkspacePreviewContent>()->bundleIdentifiers.size(), c.distinctApps);
  }
  // Repeats are dropped at their second appearance and the order of first appearance stays: b, a,
  // b gives b, a. Sorting the identifiers would break this.
  const auto ordered = ActionViewDescriptor::workspacePreview(workspaceOf({"com.b", "com.a", "com.b"}, 0));
  EXPECT_EQ(ordered.bundleIdentifiers, (std::vector<std::string>{"com.b", "com.a"}));
}

// A cycle action holds an id and a name but no members; these are looked up in the snapshot under
// the action's whole id, here "layout.cycle.mixed" for the id "mixed".
TEST(ActionViewDescriptorTest, CycleMembersComeFromTheSnapshot) {
  LibraryRuntimeSnapshot snapshot;
  LibraryRuntimeSnapshot::CycleEntry cycle;
  cycle.name = "Mixed";
  // Six ids come down to two members. The second left half is a repeat, the nudge is no layout,
  // GONE has no entry among the custom layouts and noSuchPreset names no preset. What remains
  // keeps its order, and the bad ids are skipped without failing the whole cycle.
  cycle.memberIDs = {ActionID("layout.place.preset.leftHalf"), ActionID("layout.place.preset.leftHalf"),
                     nudge(NudgeDirection::up).actionID(), ActionID("layout.place.custom.GONE"),
                     ActionID("layout.place.preset.noSuchPreset"), ActionID("layout.place.custom.KEPT")};
  snapshot.cycles[ActionID("layout.cycle.mixed")] = cycle;
  // The member's name and rectangle come from this entry, as its id alone holds neither.
  snapshot.customLayouts[ActionID("layout.place.custom.KEPT")] =
      LibraryRuntimeSnapshot::CustomLayout{"Kept", GridRect(0, 0, 4, 12), 0, 0};
  const auto d = ActionViewDescriptor::make(Action(CycleAction{"mixed", "Mixed"}), snapshot);
  const auto& members = d->content.get<ActionViewContent::Cycle>()->members;
  // Stops the test before the two indexed reads below if the filter let too few through.
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[0], LayoutPreviewContent(PresetLayout::leftHalf));
  EXPECT_EQ(members[1], LayoutPreviewContent::custom("KEPT", "Kept", GridRect(0, 0, 4, 12)));

  // A cycle that is not in the snapshot still has a descriptor, without members.
  const auto missing = ActionViewDescriptor::make(Action(CycleAction{"other", "Other"}), snapshot);
  ASSERT_TRUE(missing);
  EXPECT_TRUE(missing->content.get<ActionViewContent::Cycle>()->members.empty());
  // The title falls back on the name in the action, as there is no entry to read one from.
  EXPECT_EQ(missing->title, "Other");
}

TEST(ActionViewDescriptorTest, EqualityHashingAndTruncation) {
  const auto a = ActionViewDescriptor::make(Action(PresetLayout::leftHalf));
  const auto b = ActionViewDescriptor::make(Action(PresetLayout::leftHalf));
  EXPECT_EQ(*a, *b);
  // Equal descriptors have to hash alike, or a hashed container would fail to find one by an equal
  // key. The two are made separately so that the comparison rests on their values.
  EXPECT_EQ(std::hash<ActionViewDescriptor>()(*a), std::hash<ActionViewDescriptor>()(*b));
  auto c = *a;
  c.subtitle = "other";
  // The subtitle takes part in equality, so a descriptor whose counts changed no longer equals the
  // former one.
  EXPECT_NE(*a, c);

  // The limit includes the ellipsis: 20 letters at 18 become 17 letters and the ellipsis. A limit
  // of 0 acts like 1, so "Left" shrinks to the ellipsis alone while "L" fits and stays. Length is
  // counted in characters as a reader sees them: two flags, made of four code points, and the
  // ellipsis make 3.
  struct Case {
    std::string title;
    int limit;
    std::string expected;
  } cases[] = {
      {"Left Half", 18, "Left Half"},
      {"ABCDEFGHIJKLMNOPQRST", 18, "ABCDEFGHIJKLMNOPQ\u2026"},
      {"Left", 1, "\u2026"},
      {"Left", 0, "\u2026"},
      {"L", 0, "L"},
      {"\u00C9cran \u00E0 gauche", 6, "\u00C9cran\u2026"},  // characters, not bytes
      {"E\u0301cran \u00E0 gauche", 6, "E\u0301cran\u2026"},  // a combining accent is part of its letter
      {"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7 flags", 3, "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7\u2026"},
  };
  for (const auto& k : cases) {
    ActionViewDescriptor d;
    d.title = k.title;
    EXPECT_EQ(d.truncatedTitle(k.limit), k.expected) << k.title << " " << k.limit;
  }
}

TEST(ActionViewConfigurationTest, StandardAndCursorOverlay) {
  const auto& standard = ActionViewConfiguration::standard();
  // The same address both times: the standard configuration is one shared object handed out by
  // reference. The tests that change settings work on a copy.
  EXPECT_EQ(&standard, &ActionViewConfiguration::standard());
  EXPECT_EQ(standard.displayContext(), ActionViewDisplayContext::standard);
  EXPECT_EQ(standard.cardSize, (platform::Size{88, 55}));
  EXPECT_EQ(standard.style, ActionViewStyle::card);
  EXPECT_EQ(standard.contentPadding, 9);
  EXPECT_EQ(standard.maximumTitleLength, 18);
  EXPECT_EQ(standard.selectedScale, 1.01);
  EXPECT_EQ(standard.hoverScale, 1.0);
  EXPECT_EQ(standard.selectedBorder, ActionBorderConfiguration::selectedAccent());
  EXPECT_EQ(standard.baseShadow, ActionShadowConfiguration::card());
  EXPECT_EQ(ActionShadowConfiguration::card().keyRadius, 6);
  EXPECT_EQ(standard.layoutConfiguration.style, LayoutViewStyle::standard);
  EXPECT_FALSE(standard.showsTitle || standard.showsSubtitle || standard.showsNameTooltip);

  // The first argument picks between following the mouse and the centred overlay, the content
  // picks between card and plain style, and the last two become the card size. This call and the
  // one further down take opposite choices on both.
  const auto layoutLike = ActionViewConfiguration::cursorOverlay(false, MovePosition(MovePosition::top), 120, 75);
  EXPECT_EQ(layoutLike.displayContext(), ActionViewDisplayContext::cursorOverlayFollowMouse);
  EXPECT_EQ(layoutLike.style, ActionViewStyle::card);
  EXPECT_EQ(layoutLike.contentPadding, 4);
  EXPECT_EQ(layoutLike.cardSize, (platform::Size{120, 75}));
  EXPECT_EQ(layoutLike.baseBorder, ActionBorderConfiguration::separator());
  EXPECT_EQ(layoutLike.layoutConfiguration.style, LayoutViewStyle::glass);
  EXPECT_TRUE(layoutLike.layoutConfiguration.showBorder);
  EXPECT_EQ(layoutLike.selectedScale, 1);
  // This predicate tells the two families apart: macOS Center counts as layout-like although it is
  // no layout, and a workspace does not.
  EXPECT_TRUE(ActionViewConfiguration::isLayoutLike(ActionViewContent::MacOSCenter{}));

  // Content that is not layout-like loses the card around it: no padding, background, border or
  // shadow, so that only the picture itself is left.
  const auto other = ActionViewConfiguration::cursorOverlay(true, ResizeAction(ResizeAction::larger), 60, 40);
  EXPECT_EQ(other.displayContext(), ActionViewDisplayContext::cursorOverlayCentered);
  EXPECT_EQ(other.style, ActionViewStyle::plain);
  EXPECT_EQ(other.contentPadding, 0);
  EXPECT_EQ(other.baseBackgroundStyle, ActionBackgroundStyle::clear());
  EXPECT_EQ(other.baseBorder, ActionBorderConfiguration::none());
  EXPECT_EQ(other.selectedShadow, ActionShadowConfiguration::none());
  EXPECT_FALSE(other.layoutConfiguration.showBorder);
  EXPECT_FALSE(other.layoutConfiguration.showShadow);
  EXPECT_FALSE(ActionViewConfiguration::isLayoutLike(WorkspacePreviewContent{}));
}

// In card style the diameter is 22 times the smaller of width/88 and height/55, held between 10
// and 22: a 44 by 55 card gives 11, a 30 by 30 card would give 7.5 and is raised to 10, and a 176
// by 110 card stays at 22. In plain style it is 0.7 of the shorter available side, held between 10
// and 48: 40 by 100 gives 28, 10 by 10 is raised from 7, and 100 by 100 is cut from 70.
TEST(ActionViewConfigurationTest, MedallionMetricsAndZoomGlyph) {
  struct Case {
    ActionViewStyle style;
    platform::Size card, available;
    double diameter;
  } cases[] = {
      {ActionViewStyle::card, {88, 55}, {0, 0}, 22},    {ActionViewStyle::card, {44, 55}, {0, 0}, 11},
      {ActionViewStyle::card, {30, 30}, {0, 0}, 10},    {ActionViewStyle::card, {176, 110}, {0, 0}, 22},
      {ActionViewStyle::plain, {0, 0}, {40, 100}, 28},  {ActionViewStyle::plain, {0, 0}, {10, 10}, 10},
      {ActionViewStyle::plain, {0, 0}, {100, 100}, 48}, {ActionViewStyle::plain, {0, 0}, {60, 40}, 28},
  };
  for (const auto& c : cases) {
    ActionViewConfiguration config = ActionViewConfiguration::standard();
    config.style = c.style;
    config.cardSize = c.card;
    const auto m = config.medallionMetrics(c.available);
    EXPECT_NEAR(m.diameter, c.diameter, 1e-12) << c.card.width << "x" << c.card.height;
    // The scale is measured against the full diameter of 22, so an 11 point medallion has scale
    // 0.5 and a plain one of 48 goes above 2.
    EXPECT_NEAR(m.scale, c.diameter / 22, 1e-12);
  }
  // The glyph fills a centred square whose side is the shorter one of the rectangle: in 20 by 40
  // that is 20 by 20, starting at (40 - 20) / 2 = 10 from the top.
  const platform::Rect glyph = zoomTrianglesGlyph(platform::Rect(0, 0, 20, 40)).boundingRect();
  EXPECT_NEAR(glyph.minX(), 0, 1e-9);
  EXPECT_NEAR(glyph.minY(), 10, 1e-9);
  EXPECT_NEAR(glyph.width(), 20, 1e-9);
  EXPECT_NEAR(glyph.height(), 20, 1e-9);
}

TEST(ActionMedallionTest, SymbolsColoursAndBadges) {
  // The title is handed in separately from the content and comes back unchanged, as the check for
  // "T" below shows.
  auto presentation = [](ActionViewContent content) { return SymbolActionPresentation::make(content, "T"); };
  // Walks the type's own list of cases, so a screen action added later is held to the same rules
  // without a new line here.
  for (ScreenAction::Value s : ScreenAction::allCases) {
    const auto p = presentation(ScreenAction(s));
    EXPECT_EQ(p->primarySymbolName, "display");
    EXPECT_TRUE(p->secondarySymbolName);
    EXPECT_EQ(p->accentColor, ui::Color::system(ui::SystemColor::systemBlue));
  }
  for (FocusAction::Value f : FocusAction::allCases)
    EXPECT_EQ(presentation(FocusAction(f))->secondarySymbolName.has_value(), f != FocusAction::nextInStack);
  EXPECT_EQ(presentation(ResizeAction(ResizeAction::scaleUp))->primarySymbolName, "plus.magnifyingglass");
  EXPECT_EQ(presentation(RestoreAction(RestoreAction::undo))->accentColor, ui::Color::system(ui::SystemColor::systemOrange));
  EXPECT_EQ(presentation(ActionViewContent::OpenApplication{})->primarySymbolName, "macwindow");
  // This local hides the helper function of the same name for the rest of the test, so a nudge
  // action can't be built with the helper below it.
  const auto nudge = presentation(NudgeDirection(NudgeDirection::down));
  EXPECT_EQ(nudge->primarySymbolName, "arrow.down");
  EXPECT_EQ(nudge->primarySymbolColor, ui::Color::white());
  EXPECT_EQ(nudge->secondarySymbolColor, ui::Color::white().opacity(0.74));
  EXPECT_EQ(nudge->title, "T");
  // Layout-like contents, workspaces and placeholders have no medallion.
  for (const ActionViewContent& c :
       {ActionViewContent(LayoutPreviewContent(PresetLayout::fill)), ActionViewContent(MovePosition(MovePosition::top)),
        ActionViewContent(ActionViewContent::MacOSCenter{}), ActionViewContent(WorkspacePreviewContent{}),
        ActionViewContent(ActionViewContent::Cycle{}), ActionViewContent()}) {
    // The two answers must agree: where a presentation can't be made, the medallion has to be
    // denied as well, or a caller relying on the one would dereference an empty other.
    EXPECT_FALSE(presentation(c));
    EXPECT_FALSE(ActionMedallion::hasMedallion(c));
  }
  // Window controls have a picture kind of their own, apart from the symbols, yet still count as
  // having a medallion.
  EXPECT_TRUE(ActionMedallion::hasMedallion(WindowControlAction(WindowControlAction::closeWindow)));

  // Full screen has no symbol name, so whoever draws a window control must handle the empty
  // optional and can't take the name for granted.
  EXPECT_FALSE(windowControlStyle(WindowControlAction::fullScreen).symbolName);
  EXPECT_EQ(windowControlStyle(WindowControlAction::fullScreen).glyphSize, 7);
  EXPECT_EQ(windowControlStyle(WindowControlAction::minimize).symbolName, "minus");
  EXPECT_EQ(windowControlStyle(WindowControlAction::closeWindow).glyphColor, ui::Color::black().opacity(0.58));
}

// Turns presets into rectangles on the unit square in the order given. That order matters, as the
// band layout reads the cycle's direction from it.
std::vector<NormalizedRect> rectsOf(std::initializer_list<PresetLayout::Value> presets) {
  std::vector<NormalizedRect> out;
  for (auto p : presets) out.push_back(LayoutPreviewContent(PresetLayout(p)).unitRect());
  return out;
}

// Bands show a cycle as strips across the card, divided where the members meet. The checks go from
// the geometry through the strips' opacities to the mode that the canvas picks from its members
// and selection.
TEST(CycleExtentsCanvasTest, BandsPlainAndSelectedModes) {
  using P = PresetLayout;
  const auto thirds = CycleExtentsCanvas::bandLayout(rectsOf({P::leftThird, P::horizontalCenterThird, P::rightThird}));
  ASSERT_TRUE(thirds);
  EXPECT_FALSE(thirds->vertical);
  EXPECT_FALSE(thirds->reversed);
  // Dividers are the inner edges only, one fewer than the strips: three thirds give 1/3 and 2/3,
  // without 0 or 1.
  ASSERT_EQ(thirds->dividers.size(), 2u);
  EXPECT_NEAR(thirds->dividers[0], 1.0 / 3, 1e-9);
  EXPECT_NEAR(thirds->dividers[1], 2.0 / 3, 1e-9);
  // Opacity falls in even steps from 0.578 to 0.25, so the middle one of three is (0.578 + 0.25) /
  // 2 = 0.414. The reversed flag starts the run from the faint end.
  const auto opacities = CycleExtentsCanvas::bandOpacities(3, false);
  EXPECT_NEAR(opacities[1], 0.414, 1e-12);
  EXPECT_EQ(CycleExtentsCanvas::bandOpacities(3, true).front(), 0.25);
  // The same three strips listed right to left stay a band layout, with only the direction turned
  // round.
  EXPECT_TRUE(CycleExtentsCanvas::bandLayout(rectsOf({P::rightThird, P::horizontalCenterThird, P::leftThird}))->reversed);

  const auto halves = CycleExtentsCanvas::bandLayout(rectsOf({P::topHalf, P::bottomHalf}));
  ASSERT_TRUE(halves);
  EXPECT_TRUE(halves->vertical);
  EXPECT_EQ(halves->dividers, (std::vector<double>{0.5}));
  EXPECT_TRUE(CycleExtentsCanvas::bandLayout(rectsOf({P::bottomHalf, P::topHalf}))->reversed);
  EXPECT_EQ(CycleExtentsCanvas::bandOpacities(2, false), (std::vector<double>{0.578, 0.25}));
  // A single strip has no steps to divide the range into and takes the strong end.
  EXPECT_EQ(CycleExtentsCanvas::bandOpacities(1, false), (std::vector<double>{0.578}));

  // Uncovered cells, a full-card member, or a single member: no bands.
  EXPECT_FALSE(CycleExtentsCanvas::bandLayout(rectsOf({P::leftHalf, P::topRightQuarter})));
  // The two halves would do as bands by themselves; adding the member that fills the card is
  // enough to rule them out.
  EXPECT_FALSE(CycleExtentsCanvas::bandLayout(rectsOf({P::fill, P::leftHalf, P::rightHalf})));
  EXPECT_FALSE(CycleExtentsCanvas::bandLayout(rectsOf({P::leftHalf})));

  using L = LayoutPreviewContent;
  // With index 1 of three members the selection decides the mode. The top half crosses both other
  // members, yet without a selection the mode below is still bands, so overlap alone does not rule
  // bands out.
  CycleExtentsCanvas canvas{{L(P::leftHalf), L(P::rightHalf), L(P::topHalf)}, 1, {}};
  EXPECT_EQ(canvas.mode(), CycleExtentsCanvas::Mode::selected);
  // Valid indices here are 0 to 2. An index of 3 counts as no selection and must not be used to
  // read a member.
  canvas.selectedIndex = 3;
  EXPECT_EQ(canvas.mode(), CycleExtentsCanvas::Mode::bands);
  // A negative index is no selection either. The new members leave the lower right quarter
  // uncovered, so bands are not possible and the plain mode remains.
  canvas.selectedIndex = -1;
  canvas.members = {L(P::leftHalf), L(P::topRightQuarter)};
  EXPECT_EQ(canvas.mode(), CycleExtentsCanvas::Mode::plain);
}

TEST(SelectionOutlineAndAddTileTest, CornersScaleWithTheCard) {
  const StandaloneSelectionOutline ring{ActionBorderConfiguration::selectedAccent()};
  const auto r = ring.ring({44, 27.5}, 0.5);
  // The result is optional because a border of kind none has no ring at all, as the last check on
  // it shows; it has to be tested before use.
  ASSERT_TRUE(r);
  EXPECT_EQ(r->lineWidth, 1.5);
  EXPECT_EQ(r->cornerRadius, 5.5 + 0.75);  // half of 11.02 rounded to half points, plus half the line
  EXPECT_FALSE(StandaloneSelectionOutline{ActionBorderConfiguration::none()}.ring({44, 27.5}, 0.5));

  auto radiusOf = [](platform::Size size) {
    // The first element of a rounded rectangle's path starts one radius' curve along the top edge.
    const platform::Rect bounds = AddActionTileShape{}.path(platform::Rect(0, 0, size.width, size.height)).boundingRect();
    // The outline must touch all four sides of its rectangle at both card sizes, so rounding the
    // corners may neither shrink nor shift it.
    EXPECT_EQ(bounds.size, size);
    return bounds;
  };
  radiusOf({88, 55});
  radiusOf({44, 27.5});
  // Insets add up instead of replacing one another: 1 and then 0.5 make 1.5.
  EXPECT_EQ(AddActionTileShape{}.inset(1).inset(0.5).insetAmount, 1.5);
  // The inset is taken off on all four sides: 88 - 2 * 2 = 84 wide and 55 - 2 * 2 = 51 high,
  // starting at (2, 2).
  const platform::Rect inset = AddActionTileShape{2}.path(platform::Rect(0, 0, 88, 55)).boundingRect();
  EXPECT_EQ(inset, platform::Rect(2, 2, 84, 51));
}

TEST(ActionCardContainerTest, StateShadowsAndScales) {
  // The card holds its own copy of the configuration, so the changes made further down leave the
  // shared standard one as it was.
  ActionCardContainer card{false, false, ActionViewConfiguration::standard(), 0, ui::EmptyView()};
  EXPECT_EQ(card.scale(false), 1);
  card.isSelected = true;
  EXPECT_EQ(card.scale(false), 1.01);
  // Passing true holds the scale at 1 even for a selected card.
  EXPECT_EQ(card.scale(true), 1);
  // Addresses are compared, not values: the shadow is returned by reference into the card's own
  // configuration. It is therefore good only as long as the card lives.
  EXPECT_EQ(&card.shadow(), &card.configuration.selectedShadow);
  card.isSelected = false;
  card.isHovered = true;
  EXPECT_EQ(&card.shadow(), &card.configuration.baseShadow);  // no emphasis in the standard card
  // The emphasis switch decides whether hovering changes the shadow. The hover scale has to be
  // raised as well, since its standard value of 1.0 could not be told from an unscaled card.
  card.configuration.isHoverEmphasisEnabled = true;
  card.configuration.hoverScale = 1.05;
  EXPECT_EQ(&card.shadow(), &card.configuration.hoverShadow);
  EXPECT_EQ(card.scale(false), 1.05);
}

TEST(ActionViewTest, TooltipAndTitleBlock) {
  ActionViewDescriptor workspace = *ActionViewDescriptor::make(Action(WorkspaceAction{"W", workspaceOf({"com.a"}, 0)}));
  ActionViewConfiguration config = ActionViewConfiguration::standard();
  ActionView view(workspace, false, false, config);
  EXPECT_FALSE(view.showsMetadata());
  // No height is set aside while neither line of text shows; with the subtitle alone it becomes
  // 18.
  EXPECT_EQ(view.reservedHeight(), 0);
  EXPECT_FALSE(view.tooltip());

  view.configuration.showsSubtitle = true;
  view.descriptor.subtitle = "";
  EXPECT_FALSE(view.showsMetadata());  // an empty subtitle shows nothing
  view.descriptor.subtitle = "1 app";
  EXPECT_TRUE(view.showsMetadata());
  EXPECT_EQ(view.reservedHeight(), 18);
  view.configuration.showsTitle = true;
  // The tooltip joins title and subtitle with a line break when both are shown.
  EXPECT_EQ(view.tooltip(), "Workspace\n1 app");
  // The name tooltip takes precedence over the joined text, even with title and subtitle still
  // switched on.
  view.configuration.showsNameTooltip = true;
  EXPECT_EQ(view.tooltip(), "Workspace");
}

// Glass cards of one size draw the same faded, clipped plate first in their layer: it is kept from the
// first card and composed for the next, each card keeping the bytes it has when drawn alone.
TEST(ActionViewTest, GlassCardsOfOneSizeHaveTheBytesOfEachDrawnAlone) {
  platform::VirtualMainLoop loop;
  ActionViewConfiguration config = ActionViewConfiguration::standard();
  config.cardSize = {88, 55};
  config.style = ActionViewStyle::card;
  config.contentPadding = 0;
  config.layoutConfiguration.style = LayoutViewStyle::glass;
  config.layoutConfiguration.fillStyle = LayoutFillStyle::gradient;
  struct Case {
    const char* name;
    std::vector<Action> actions;
  };
  // One row goes through the layout pictures and the other through medallions, so the shared plate
  // is tried below both kinds of drawing.
  const Case cases[] = {
      {"layout pictures", {Action(PresetLayout::leftHalf), Action(PresetLayout::center), Action(PresetLayout::bottomRightQuarter),
                           Action(PresetLayout::fill)}},
      {"medallions", {Action(WindowControlAction::minimize), nudge(NudgeDirection::left), nudge(NudgeDirection::up)}},
  };
  // Cards are 88 wide and have 24 points of margin on both sides for their shadows, 136 in all. A
  // pitch of 140 keeps the strips compared below from overlapping.
  constexpr double kPitch = 140, kMargin = 24, kScale = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int count = static_cast<int>(c.actions.size());
    const platform::Size size{count * kPitch + kMargin, config.cardSize.height + 2 * kMargin};
    // Every card, or only the one at `only`, each in its place along a row.
    auto draw = [&](std::optional<int> only) {
      std::vector<ui::View> cards;
      for (int i = 0; i < count; ++i) {
        // An empty view takes the place of a card left out. Position and bitmap size then stay as
        // in the full row, which makes the bytes comparable at the same offsets.
        ui::View card = only && *only != i ? ui::View(ui::EmptyView())
                                           : ui::View(ActionView(*ActionViewDescriptor::make(c.actions[i]), false, false, config));
        cards.push_back(card.frame(config.cardSize.width, config.cardSize.height).offset(kMargin + i * kPitch, kMargin));
      }
      ui::View row = ui::ZStack(std::move(cards), ui::Alignment::topLeading()).frame(size.width, size.height, ui::Alignment::topLeading());
      ui::ViewHarness h(loop, row, ui::HarnessOptions(size, kScale, false));
      return testing::bitmapBytes(h.render());
    };
    // The cache outlives a single drawing, so it is emptied first; otherwise a plate kept from
    // earlier could satisfy the count check below.
    ui::KeptLayerCache::current().removeAll();
    const std::vector<unsigned char> all = draw(std::nullopt);
    // Without a kept plate the comparison below would pass while proving nothing about composing
    // it.
    EXPECT_GT(ui::KeptLayerCache::current().count(), 0u) << "the plate was kept";
    // Four bytes per pixel and rows without padding: for four cards the row is 584 points, 1168
    // pixels and 4672 bytes.
    const std::size_t stride = static_cast<std::size_t>(size.width * kScale) * 4;
    for (int i = 0; i < count; ++i) {
      SCOPED_TRACE(i);
      // Emptied again so that the lone card draws its plate itself and does not reuse the one kept
      // from the full row.
      ui::KeptLayerCache::current().removeAll();
      const std::vector<unsigned char> alone = draw(i);
      ASSERT_EQ(alone.size(), all.size());
      // The card's place and its shadows' reach, which no other card's reaches.
      const std::size_t from = static_cast<std::size_t>(i * kPitch * kScale) * 4;
      // Card 0 covers bytes 0 to 136 * 2 * 4 = 1088 of a row, and card 1 starts at 140 * 2 * 4 =
      // 1120.
      const std::size_t to = static_cast<std::size_t>((i * kPitch + config.cardSize.width + 2 * kMargin) * kScale) * 4;
      bool same = true;
      // Goes row by row and compares the card's columns only, because the rest of the row is blank
      // in the lone drawing but holds the other cards in the full one.
      for (std::size_t at = 0; at + stride <= all.size() && same; at += stride)
        same = std::memcmp(all.data() + at + from, alone.data() + at + from, to - from) == 0;
      EXPECT_TRUE(same);
    }
  }
  // Leaves no plates behind for tests that run later in the same process.
  ui::KeptLayerCache::current().removeAll();
}

// The loop belongs to the fixture and the harnesses to the test bodies, so the harnesses are gone
// before the loop they run on.
class DrawnActionView : public ::testing::Test {
 protected:
  // No size is given here, unlike in the glass card test, so the harness takes the size of the
  // view; the card size check relies on that.
  std::unique_ptr<ui::ViewHarness> mount(ui::View view) {
    return std::make_unique<ui::ViewHarness>(loop_, std::move(view));
  }
  platform::VirtualMainLoop loop_;
};

TEST_F(DrawnActionView, TakesTheCardSizeAndShowsTheTruncatedTitle) {
  ActionViewDescriptor d = *ActionViewDescriptor::make(custom("Z", "A Very Long Layout Name Here", GridRect(0, 0, 6, 12)));
  ActionViewConfiguration config = ActionViewConfiguration::standard();
  config.showsTitle = true;
  auto h = mount(ui::View(ActionView(d, false, false, config, true)));
  EXPECT_EQ(h->size(), (platform::Size{88, 55}));
  // The last constructor argument makes the card one accessibility element. Its label is the whole
  // title although the text drawn is cut to 18 characters: "A Very Long Layou" is 17, and the
  // ellipsis makes 18.
  EXPECT_TRUE(h->has("A Very Long Layout Name Here"));  // one element, labelled verbatim
  ActionView plain(d, false, false, config, false);
  auto h2 = mount(ui::View(plain));
  EXPECT_TRUE(h2->findText("A Very Long Layou\u2026").exists());
  // Without an element of its own the parts keep theirs: the move diagram names its position.
  auto h3 = mount(ui::View(*ActionView::make(move(MovePosition::bottomLeft))));
  EXPECT_TRUE(h3->has("Bottom Left"));
}

TEST_F(DrawnActionView, MedallionAndAddTilePixels) {
  ActionViewConfiguration config = ActionViewConfiguration::standard();
  // Both shadows are switched off so that the sampled pixels hold nothing but the disc or the
  // card's background.
  config.baseShadow = ActionShadowConfiguration::none();
  config.layoutConfiguration.showShadow = false;
  auto resize = mount(ui::View(*ActionView::make(Action(LayoutAction(ResizeAction::larger)), config)));
  // The card's centre is (44, 27.5) and the disc's radius is 22 / 2 = 11, so 8 points to the right
  // is still on the disc but away from the symbol in its middle. The later sample at x = 10 lies
  // well outside, as the disc begins at 33.
  const ui::RGBA disc = resize->render().colorAt({44 + 8, 27.5});
  // A system colour depends on the appearance, so it is resolved to numbers for the light one
  // before comparing.
  const ui::RGBA cyan = ui::Color::system(ui::SystemColor::systemCyan).resolve(ui::Appearance::aqua);
  EXPECT_NEAR(disc.red, cyan.red, 0.05) << disc;
  EXPECT_NEAR(disc.blue, cyan.blue, 0.05) << disc;
  // Outside the disc the card's light background shows.
  EXPECT_GT(resize->render().colorAt({10, 27.5}).red, 0.9);

  // The add tile is transparent inside: nothing drawn beside its plus.
  auto tile = mount(ui::View(ActionView(ActionViewDescriptor::placeholder(), false, false, config)));
  EXPECT_EQ(tile->render().colorAt({20, 27.5}).alpha, 0);
}

}  // namespace
}  // namespace quillmere
