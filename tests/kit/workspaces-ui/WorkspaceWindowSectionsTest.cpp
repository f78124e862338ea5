// The list of a workspace's windows: sections by display in display order, pairs in two equal columns,
// the card model's texts and marks, and the removal with its one undo (the toast's Undo or the window's
// Undo, whichever comes first) and the warning of a removal that was not written. Drawn in the settings
// form and read through the cards' identifiers.
#include "kit/workspaces-ui/WorkspaceWindowSections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

#include "kit/overlays/DeletionUndoOffer.h"
#include "kit/vocabulary/WorkspaceResultTexts.h"
#include "kit/ui/WideGroupedFormStyle.h"
#include "kit/workspaces/WorkspaceCommandRunner.h"
#include "platform/ui/Controls.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/Views.h"
#include "tests/kit/workspaces-ui/WorkspaceSettingsFixture.h"

namespace quillmere::testing {
namespace {

namespace ui = platform::ui;
using Kind = InlineToastMessage::Kind;
using Group = WorkspaceWindowGrouping::Group;
using Status = WorkspaceApplyReport::Status;

// The frame has its top at 0 and measures 1440 by 900, so x alone decides where a display lies
// from the left. Each call draws a new random uuid, also for a repeated name.
DisplayTopology::DisplayInfo displayAt(double x, std::string name) {
  DisplayTopology::DisplayInfo d;
  d.frame = platform::Rect{x, 0, 1440, 900};
  d.name = std::move(name);
  d.uuid = UUID::random().uppercaseText();
  return d;
}

// The index is stored unchecked, which lets the grouping tests use 4 or 5 without a matching
// display. The fraction covers the left half at full height, and the fresh id keeps slots of the
// same app apart, since groups are compared by slot ids.
WorkspaceSlot slotOn(std::int64_t display, std::string bundleID = "com.example.editor") {
  WorkspaceSlot s;
  s.id = UUID::random();
  s.app.bundleID = std::move(bundleID);
  s.app.fallbackName = "Editor";
  s.displayIndex = display;
  s.frameFraction = NormalizedRect{0, 0, 0.5, 1};
  return s;
}

TEST(WorkspaceWindowGroupingTest, GroupsFollowTheDisplaysFromTheLeft) {
  WorkspaceContent none;
  EXPECT_EQ(WorkspaceWindowGrouping::groups(none), (std::vector<Group>{Group{}})) << "no slots: one untitled group without ids";

  // One display used (also one the topology does not know): one untitled group in stored order.
  WorkspaceContent one;
  // No topology is set here, so index 4 refers to no display and there is no name to show. The
  // three ids stay together, in stored order.
  one.slots = {slotOn(4), slotOn(4), slotOn(4)};
  EXPECT_EQ(WorkspaceWindowGrouping::groups(one), (std::vector<Group>{{std::nullopt, {one.slots[0].id, one.slots[1].id, one.slots[2].id}}}));

  // Display 2 lies left of display 0, so its group comes first.
  WorkspaceContent crossed;
  // A slot's display index is a position in this list, not a rank from the left: 0 is at x 0, 1 at
  // 3000 and 2 at -1440. Sorted by x, index 2 comes before index 0. Index 1 holds no slot and gets
  // no group.
  crossed.displayTopology = DisplayTopology{{displayAt(0, "Studio"), displayAt(3000, "Side"), displayAt(-1440, "Left")}};
  crossed.slots = {slotOn(0), slotOn(2), slotOn(0)};
  EXPECT_EQ(WorkspaceWindowGrouping::groups(crossed),
            (std::vector<Group>{{"Left", {crossed.slots[1].id}}, {"Studio", {crossed.slots[0].id, crossed.slots[2].id}}}));

  // Indices 0, 1 and 5 over two displays: 5 has no label.
  WorkspaceContent beyond;
  beyond.displayTopology = DisplayTopology{{displayAt(0, "Studio"), displayAt(1440, "Side")}};
  // The slots are stored in the reverse of the expected order, so a result that merely kept the
  // stored order would fail. Index 5 lies past the two displays and is sorted after those that
  // exist.
  beyond.slots = {slotOn(5), slotOn(1), slotOn(0)};
  EXPECT_EQ(WorkspaceWindowGrouping::groups(beyond),
            (std::vector<Group>{{"Studio", {beyond.slots[2].id}}, {"Side", {beyond.slots[1].id}}, {std::nullopt, {beyond.slots[0].id}}}));
}

TEST(WorkspaceWindowColumnsTest, PairsAndColumnWidths) {
  const std::vector<UUID> ids{UUID::random(), UUID::random(), UUID::random()};
  // An odd count leaves the last id alone in a row of its own rather than padding the pair.
  EXPECT_EQ(WorkspaceWindowColumns::pairs(ids), (std::vector<std::vector<UUID>>{{ids[0], ids[1]}, {ids[2]}}));
  EXPECT_TRUE(WorkspaceWindowColumns::pairs({}).empty());
  // The 12-point gap comes off first and the rest is halved: (200 - 12) / 2 = 94.
  EXPECT_EQ(WorkspaceWindowColumns::columnWidth(200), 94);
  // A width smaller than the gap would give (10 - 12) / 2 = -1, so the result stops at 0.
  EXPECT_EQ(WorkspaceWindowColumns::columnWidth(10), 0);
  // With no width offered, or an infinite one as below, there is nothing finite to halve, and the
  // column answers 0 instead of an unusable number.
  EXPECT_EQ(WorkspaceWindowColumns::columnWidth(std::nullopt), 0);
  EXPECT_EQ(WorkspaceWindowColumns::columnWidth(ui::kInfinity), 0);

  // Offered 200 points: columns of 94 at x 0 and 106, both as tall as the taller card.
  auto flexible = [](double ideal) {
    // The ideal height stands for a card's own height, while the infinite maximum lets the card
    // grow to its neighbour's. This is how the card of 30 points ends up 48 tall in the same row
    // as the other.
    return ui::ColorView(ui::Color::black())
        .frame(ui::FlexibleFrame().maxWidth(ui::kInfinity).minHeight(ideal).idealHeight(ideal).maxHeight(ui::kInfinity));
  };
  platform::VirtualMainLoop loop;
  ui::View row = ui::CustomLayout(std::make_shared<WorkspaceWindowColumns>(),
                                  {flexible(30).accessibilityIdentifier("a"), flexible(48).accessibilityIdentifier("b")});
  // The spacer takes up what is left of the 300-point height, so the row is measured at its cards'
  // height and not stretched over the window.
  ui::ViewHarness h(loop, ui::VStack({row, ui::Spacer()}, 0), ui::HarnessOptions(platform::Size{200, 300}));
  EXPECT_EQ(h.find("a").frame(), (platform::Rect{0, 0, 94, 48}));
  EXPECT_EQ(h.find("b").frame(), (platform::Rect{106, 0, 94, 48}));
}

// Replaces the hooks of the shared undo offer with ones that record into this fixture, so a test
// can play both the toast's Undo, through toastUndo, and the window's Undo, through manager. The
// lists it makes report their callbacks into the fields as well.
class WorkspaceWindowSectionsTest : public WorkspaceSettingsTest {
 protected:
  WorkspaceWindowSectionsTest() {
    auto& offer = DeletionUndoOffer::shared();
    offer.show = [this](const std::string& title, const std::optional<platform::Screen>&, std::function<void()> undo) -> std::optional<UUID> {
      toastTitles.push_back(title);
      // Each new offer replaces the closure of the one before. It stays here after being called,
      // which lets a test press the same Undo a second time.
      toastUndo = std::move(undo);
      // The offer gets this id back as the toast's handle; the tests expect the same id to arrive
      // in withdraw when the removal has been undone.
      return toastID;
    };
    offer.withdraw = [this](const UUID& id) { withdrawn.push_back(id); };
    offer.undoManager = [this] { return manager; };
  }
  ~WorkspaceWindowSectionsTest() override {
    // The hooks set in the constructor capture this fixture, while the offer is shared and
    // outlives it. They have to go before the fields they write to do.
    DeletionUndoOffer::resetShared();
    WorkspaceCommandRunner::resetShared();
    // The message is shared by the whole process, and the test of a failing restore leaves one
    // set. Clearing it keeps the next test from finding it.
    LibraryWriteFeedback::shared().setMessage(std::nullopt);
  }

  // Reads the action and the content from the store at the moment of the call, so the list is a
  // snapshot. After a removal or a restore, a new list has to be made to work on the current
  // slots. Report, marks and open state are left for the test to set.
  WorkspaceWindowSections list(const std::string& id) {
    WorkspaceWindowSections l;
    l.workspace = action(id);
    l.content = stored(id);
    l.onDetails = [this](const UUID& s) { details.push_back(s); };
    l.onUpdatePosition = [this](const UUID& s) { updates.push_back(s); };
    l.onToast = [this](const InlineToastMessage& m) { toasts.push_back(m); };
    return l;
  }
  static ui::View inForm(const WorkspaceWindowSections& l) {
    return settingsFormStyle(ui::Form({l.sections()}), WideGroupedFormMetrics::paneInsets);
  }
  // Writes the picture only when the environment names a directory; an ordinary run draws no file
  // and checks nothing here.
  void snapshot(ui::ViewHarness& h, const std::string& name) {
    if (const char* dir = std::getenv("QUILLMERE_SNAPSHOT_DIR")) h.writePNG(std::string(dir) + "/" + name + ".png");
  }

  std::vector<std::string> toastTitles;
  std::function<void()> toastUndo;
  UUID toastID{UUID::random()};
  std::vector<UUID> withdrawn;
  std::shared_ptr<ui::UndoManager> manager{std::make_shared<ui::UndoManager>()};
  std::vector<UUID> details, updates;
  std::vector<InlineToastMessage> toasts;
};

TEST_F(WorkspaceWindowSectionsTest, RowTextsAndMarks) {
  auto c = onMainDisplay(false);
  // Taken as a copy, because the next line empties the vector it comes from.
  WorkspaceSlot base = c.slots[0];
  c.slots.clear();
  // Appends a copy of the base slot with a new id and one edit, so whatever a row shows
  // differently comes from that edit alone. The returned id is how the cases find the slot again
  // after it has been stored.
  auto make = [&](auto edit) {
    WorkspaceSlot s = base;
    s.id = UUID::random();
    edit(s);
    c.slots.push_back(s);
    return s.id;
  };
  const UUID blankTitle = make([](WorkspaceSlot& s) { s.windowSelector.titleSnapshot = "   \n"; });
  const UUID newBlank = make([](WorkspaceSlot& s) { s.windowSelector.titleSnapshot.reset(); });
  const UUID titled = make([](WorkspaceSlot& s) { s.windowSelector.titleSnapshot = "  Plan.txt "; });
  const UUID fullScreen = make([](WorkspaceSlot& s) { s.isFullScreen = true; });
  // Ordinals are shown here because the content holds two different desktops, a and b. With a
  // single desktop, as in the last part of this test, an ordinary window names none.
  const UUID desktopZero = make([](WorkspaceSlot& s) { s.desktop = WorkspaceDesktop{"a", 0}; });
  const UUID desktopTwo = make([](WorkspaceSlot& s) { s.desktop = WorkspaceDesktop{"b", 2}; });
  // With neither a known application nor a fallback name, the row falls back to the bundle
  // identifier itself.
  const UUID unknownApp = make([](WorkspaceSlot& s) {
    s.app.bundleID = "com.example.unknown";
    s.app.fallbackName.reset();
  });
  const std::string id = save("Desk", c);
  WorkspaceApplyReport report;
  // Three of the seven slots get a result; the rows of the other four must show no status although
  // the list has a report.
  auto result = [&](const UUID& slot, Status status) {
    WorkspaceApplyReport::SlotResult r;
    r.slotID = slot;
    r.status = status;
    report.slots.push_back(r);
  };
  result(titled, Status::placed);
  result(fullScreen, Status::placedWithNote);
  result(desktopZero, Status::failed);

  WorkspaceWindowSections l = list(id);
  l.report = report;
  // Being in this set is what turns a missing title into "any window". The slot with the blank
  // title is left out of it and shows no title at all.
  l.addedSlotIDs = {newBlank};
  // The failed slot is listed as moved too, to show that the failure suppresses the mark. A slot
  // placed with a note keeps it.
  l.movedSlotIDs = {titled, fullScreen, desktopZero, desktopTwo};
  // Selection and highlight are put on two different slots, since either one alone must make a row
  // count as highlighted.
  l.selectedSlotID = desktopTwo;
  l.highlightedSlotID = blankTitle;

  struct Case {
    const char* what;
    UUID slot;
    std::string app;
    std::optional<std::string> title;
    std::optional<Kind> status;
    std::optional<std::string> desktop;
    bool highlighted, moved;
  };
  const Case cases[] = {
      {"blanks are no title", blankTitle, "Editor", std::nullopt, std::nullopt, std::nullopt, true, false},
      {"a new slot without a title", newBlank, "Editor", "any window", std::nullopt, std::nullopt, false, false},
      {"title trimmed, placed, moved", titled, "Editor", "Plan.txt", Kind::success, std::nullopt, false, true},
      {"full screen, placed with a note, moved", fullScreen, "Editor", std::nullopt, Kind::warning, "Full Screen", false, true},
      {"ordinal 0 counts as 1; a failed slot shows no moved mark", desktopZero, "Editor", std::nullopt, Kind::failure, "Desktop 1", false, false},
      {"selected", desktopTwo, "Editor", std::nullopt, std::nullopt, "Desktop 2", true, true},
      {"no name anywhere", unknownApp, "com.example.unknown", std::nullopt, std::nullopt, std::nullopt, false, false},
  };
  for (const auto& k : cases) {
    const WorkspaceSlot* slot = nullptr;
    for (const auto& s : l.content.slots)
      if (s.id == k.slot) slot = &s;
    ASSERT_TRUE(slot) << k.what;
    const WorkspaceSlotRow row = l.row(*slot);
    EXPECT_EQ(row.text.app, k.app) << k.what;
    EXPECT_EQ(row.text.title, k.title) << k.what;
    // The status is reduced to its kind for the comparison, and a row without a status becomes
    // nullopt, to match the cases that expect none.
    EXPECT_EQ(row.text.status ? std::optional<Kind>(row.text.status->kind) : std::nullopt, k.status) << k.what;
    EXPECT_EQ(row.text.desktop, k.desktop) << k.what;
    EXPECT_EQ(row.isHighlighted, k.highlighted) << k.what;
    EXPECT_EQ(row.isMoved, k.moved) << k.what;
    EXPECT_EQ(row.isOpen, std::nullopt) << "open state not determined: " << k.what;
    EXPECT_TRUE(row.onRemove) << k.what;
  }
  // Once the set exists, membership decides: the third slot is the titled one and counts as open,
  // while a slot missing from the set is false, no longer undetermined.
  l.openSlotIDs = std::set<UUID>{titled};
  EXPECT_EQ(l.row(l.content.slots[2]).isOpen, true);
  EXPECT_EQ(l.row(l.content.slots[0]).isOpen, false);

  // One desktop and a full-screen window: only the full-screen slot names its desktop.
  WorkspaceContent single = onMainDisplay(false);
  single.slots[0].desktop = WorkspaceDesktop{"a", 1};
  // The copy keeps desktop a with ordinal 1, so the content still has just one desktop, and the
  // full-screen flag is the only reason left to name it.
  WorkspaceSlot fs = single.slots[0];
  fs.id = UUID::random();
  fs.isFullScreen = true;
  single.slots.push_back(fs);
  WorkspaceWindowSections one = l;
  one.content = single;
  one.report.reset();
  EXPECT_EQ(one.row(single.slots[0]).text.desktop, std::nullopt);
  EXPECT_EQ(one.row(single.slots[1]).text.desktop, "Full Screen");
}

// A long application name gives way: some of the window's title shows beside it, and neither part is
// squeezed to nothing (a part of width 0 drew a lone ellipsis). A short name stays whole.
TEST_F(WorkspaceWindowSectionsTest, ALongApplicationNameLeavesRoomForTheTitle) {
  struct Case {
    const char* app;
    bool nameWhole;
  };
  for (const Case& k : {Case{"A Very Long Application Name That Goes On And On", false}, Case{"Editor", true}}) {
    SCOPED_TRACE(k.app);
    auto c = onMainDisplay(false);
    // An application that is not known by its identifier makes the row use the fallback name,
    // which is the text under test. The assertion on the row's text below guards this.
    c.slots[0].app.bundleID = "com.example.unknown";
    c.slots[0].app.fallbackName = k.app;
    c.slots[0].windowSelector.titleSnapshot = "Quarterly Plan for the Whole Team";
    const std::string id = save(std::string("Desk ") + k.app, c);
    const WorkspaceSlotRow row = list(id).row(stored(id).slots[0]);
    ASSERT_EQ(row.text.app, k.app);
    ui::ViewHarness h(loop, ui::View(row), ui::HarnessOptions(platform::Size{320, 44}));
    // Without a given size the harness takes the text's natural one, which gives the uncut width
    // to measure the row's name against.
    ui::ViewHarness uncut(loop, ui::Text(k.app), ui::HarnessOptions(std::nullopt));
    const platform::Rect name = h.findText(k.app).frame();
    // The dash belongs to the title's text, not to the name, so it is looked up together with the
    // title.
    const platform::Rect title = h.findText(" \u2014 Quarterly Plan for the Whole Team").frame();
    EXPECT_GT(title.width(), 60) << "some of the title shows";
    EXPECT_GT(name.width(), 40);
    EXPECT_LE(title.maxX(), 320);
    // An equality, not an implication: the long name must really be cut, and the short one must be
    // whole to within half a point.
    EXPECT_EQ(name.width() >= uncut.size().width - 0.5, k.nameWhole);
  }
}

TEST_F(WorkspaceWindowSectionsTest, SectionsAndCardsInTheForm) {
  WorkspaceContent c = onMainDisplay(false);
  // Appended second, this display has index 1 but lies at x -1440, left of display 0.
  c.displayTopology->displays.push_back(displayAt(-1440, "Left"));
  c.displayTopology->displays[0].name = "Studio";
  WorkspaceSlot a = c.slots[0];
  a.windowSelector.titleSnapshot = "Plan.txt";
  WorkspaceSlot b = slotOn(0, "com.example.notes");
  b.app.fallbackName = "Notes";
  WorkspaceSlot d = slotOn(0, "com.example.mail");
  d.app.fallbackName = "Mail";
  WorkspaceSlot left = slotOn(1, "com.example.terminal");
  left.app.fallbackName = "Terminal";
  left.windowSelector.titleSnapshot = "a very long window title that cannot fit in the narrow column of a card at all";
  // The slot on the left display is stored last and must still be drawn first.
  c.slots = {a, b, d, left};
  const std::string id = save("Desk", c);
  WorkspaceWindowSections l = list(id);
  l.movedSlotIDs = {a.id};
  // With the set given, every card has a known state: a and left are open, b and d are not.
  l.openSlotIDs = std::set<UUID>{a.id, left.id};
  WorkspaceApplyReport report;
  WorkspaceApplyReport::SlotResult placed;
  placed.slotID = d.id;
  placed.status = Status::placed;
  report.slots.push_back(placed);
  l.report = report;
  ui::ViewHarness h(loop, inForm(l), ui::HarnessOptions(platform::Size{760, 520}));
  snapshot(h, "workspace-window-list");

  // Left first (it lies left of Studio), then Studio's three cards: a pair and one in the left column.
  const auto cardLeft = h.find(WorkspaceSlotRow::identifier(left.id));
  const auto cardA = h.find(WorkspaceSlotRow::identifier(a.id));
  const auto cardB = h.find(WorkspaceSlotRow::identifier(b.id));
  const auto cardD = h.find(WorkspaceSlotRow::identifier(d.id));
  ASSERT_TRUE(cardLeft && cardA && cardB && cardD) << h.dumpTree();
  // Coordinates grow downwards, so the left display's card must end above the start of Studio's
  // first row.
  EXPECT_LT(cardLeft.frame().maxY(), cardA.frame().minY());
  EXPECT_DOUBLE_EQ(cardA.frame().minY(), cardB.frame().minY());
  EXPECT_DOUBLE_EQ(cardA.frame().width(), cardB.frame().width());
  EXPECT_DOUBLE_EQ(cardB.frame().minX() - cardA.frame().maxX(), WorkspaceWindowColumns::spacing);
  // The third card of Studio has no partner and starts a second row in the left column, 12 points
  // below the first.
  EXPECT_DOUBLE_EQ(cardD.frame().minX(), cardA.frame().minX());
  EXPECT_DOUBLE_EQ(cardD.frame().minY() - cardA.frame().maxY(), 12);
  EXPECT_DOUBLE_EQ(cardA.frame().height(), WorkspaceSlotRow::height);
  EXPECT_TRUE(h.has("Left"));
  EXPECT_TRUE(h.has("Studio"));

  // Marks: moved on A only; every card has its remove and details buttons.
  EXPECT_TRUE(h.has(WorkspaceSlotRow::identifier(a.id, ".moved")));
  EXPECT_FALSE(h.has(WorkspaceSlotRow::identifier(b.id, ".moved")));
  for (const auto& s : {a, b, d, left}) {
    EXPECT_TRUE(h.has(WorkspaceSlotRow::identifier(s.id, ".remove")));
    EXPECT_TRUE(h.has(WorkspaceSlotRow::identifier(s.id, ".details")));
  }
  // The long title is cut while the buttons keep their 20-point squares.
  EXPECT_DOUBLE_EQ(h.find(WorkspaceSlotRow::identifier(left.id, ".details")).frame().width(), 20);
  // Title and buttons share the narrow column; a title that refused to shrink would push the
  // details button past the card's edge.
  EXPECT_LE(h.find(WorkspaceSlotRow::identifier(left.id, ".details")).frame().maxX(), cardLeft.frame().maxX());

  // Open and closed: the full texts name the state; the mark at the leading edge is a green dot for an
  // open window and a ring (clear in its middle) for one that is not.
  EXPECT_TRUE(h.has("Editor — Plan.txt — Open"));
  // This slot has no title and was not marked as added, so its text goes straight from the name to
  // the state.
  EXPECT_TRUE(h.has("Notes — Not open"));
  const ui::Bitmap drawn = h.render();
  // The mark is centred 12 points from the card's leading edge, at half its height.
  auto markCentre = [](const ui::NodeRef& card) { return platform::Point{card.frame().minX() + 12, card.frame().minY() + card.frame().height() / 2}; };
  const auto open = drawn.colorAt(markCentre(cardA));
  EXPECT_GT(open.green, 0.6);
  EXPECT_LT(open.red, 0.4);
  const auto ringMiddle = drawn.colorAt(markCentre(cardB));
  // Taken 30 points in and 4 down, clear of the mark, as the reference for the bare surface.
  const auto surface = drawn.colorAt(platform::Point{cardB.frame().minX() + 30, cardB.frame().minY() + 4});
  EXPECT_NEAR(ringMiddle.red, surface.red, 0.02) << "the ring's middle shows the card's surface";
  // At 9.5 points from the edge the sample lies 2.5 points left of the mark's centre at 12, which
  // is on the ring's line. It must be darker than the surface by more than 0.05.
  const auto ring = drawn.colorAt(platform::Point{cardB.frame().minX() + 9.5, cardB.frame().minY() + cardB.frame().height() / 2});
  EXPECT_LT(ring.red, surface.red - 0.05) << "the ring itself is drawn";

  // The result mark carries the slot's result line.
  ASSERT_TRUE(h.has(WorkspaceSlotRow::identifier(d.id, ".status")));
  EXPECT_FALSE(h.has(WorkspaceSlotRow::identifier(b.id, ".status")));
  EXPECT_TRUE(h.has(slotResultSummary(placed)));

  // The details button and a click on the card itself both lead to the same callback, so the two
  // clicks are recorded in order.
  h.click(h.find(WorkspaceSlotRow::identifier(b.id, ".details")));
  h.click(cardD);
  EXPECT_EQ(details, (std::vector<UUID>{b.id, d.id}));

  // The moved mark's popover takes the window's current position.
  h.click(h.find(WorkspaceSlotRow::identifier(a.id, ".moved")));
  ASSERT_TRUE(h.popover());
  // The popover's content is a tree of its own; its button is found and clicked there, not in the
  // form's harness.
  auto popover = h.presentedContent();
  popover->click(popover->find(WorkspaceSlotRow::identifier(a.id, ".updatePosition")));
  EXPECT_EQ(updates, (std::vector<UUID>{a.id}));
}

// A card's rounded corners show what lies behind it, and just inside its edges its own surface shows,
// open or not and singled out or not.
TEST_F(WorkspaceWindowSectionsTest, ACardsCornersShowWhatLiesBehindIt) {
  WorkspaceContent c = onMainDisplay(false);
  WorkspaceSlot closed = c.slots[0];
  WorkspaceSlot open = slotOn(0, "com.example.notes");
  WorkspaceSlot openSingled = slotOn(0, "com.example.mail");
  WorkspaceSlot closedSingled = slotOn(0, "com.example.terminal");
  // The order matters for the sample of the background below: the first two cards share a row, so
  // the point just right of the first one lies in the gap between the columns.
  c.slots = {closed, open, openSingled, closedSingled};
  const std::string id = save("Desk", c);
  WorkspaceWindowSections l = list(id);
  // The four slots cover open and closed, each plain and singled out. One is singled out by the
  // highlight and the other by the selection.
  l.openSlotIDs = std::set<UUID>{open.id, openSingled.id};
  l.highlightedSlotID = openSingled.id;
  l.selectedSlotID = closedSingled.id;
  ui::ViewHarness h(loop, inForm(l), ui::HarnessOptions(platform::Size{760, 420}));
  snapshot(h, "workspace-window-cards");
  const ui::Bitmap drawn = h.render();
  const auto first = h.find(WorkspaceSlotRow::identifier(closed.id));
  ASSERT_TRUE(first) << h.dumpTree();
  // The form between the two columns.
  const ui::RGBA behind = drawn.colorAt(platform::Point{first.frame().maxX() + WorkspaceWindowColumns::spacing / 2, first.frame().midY()});
  // Adds up the differences of the three colour channels and ignores those up to 0.01 in total, so
  // rounding does not count as a different colour.
  auto differs = [](const ui::RGBA& a, const ui::RGBA& b) {
    return std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue) > 0.01;
  };
  for (const WorkspaceSlot& slot : {closed, open, openSingled, closedSingled}) {
    const auto card = h.find(WorkspaceSlotRow::identifier(slot.id));
    ASSERT_TRUE(card) << h.dumpTree();
    const platform::Rect f = card.frame();
    const std::string name = *slot.app.fallbackName;
    // The first device pixel of each corner lies outside the rounded shape.
    for (const platform::Point corner : {platform::Point{f.minX() + 0.25, f.minY() + 0.25}, platform::Point{f.maxX() - 0.25, f.minY() + 0.25},
                                         platform::Point{f.minX() + 0.25, f.maxY() - 0.25}, platform::Point{f.maxX() - 0.25, f.maxY() - 0.25}})
      EXPECT_EQ(drawn.colorAt(corner), behind) << name << " at " << corner.x << "," << corner.y;
    // Past the corner's curve along the top edge, two points in, the card's surface (or its wash).
    EXPECT_TRUE(differs(drawn.colorAt(platform::Point{f.midX() - 60, f.minY() + 2}), behind)) << name;
  }
}

// A long list makes the cards that come within reach of the visible part as it scrolls; every card is
// still found and used by its identifier.
TEST_F(WorkspaceWindowSectionsTest, ALongListMakesTheCardsInReachAndFindsEveryCard) {
  WorkspaceContent c = onMainDisplay(false);
  c.slots.clear();
  // Twenty-four cards in two columns make twelve rows, far more than a form 300 points high can
  // show.
  for (int i = 0; i < 24; ++i) c.slots.push_back(slotOn(0, "com.example.app" + std::to_string(i)));
  const std::string id = save("Desk", c);
  WorkspaceWindowSections l = list(id);
  // Declared before the harness, whose rows write into it through a reference. Being a set, it
  // counts a card that appears twice once.
  std::set<UUID> appeared;
  l.onRowAppear = [&appeared](const UUID& slotID) { appeared.insert(slotID); };
  ui::ViewHarness h(loop, inForm(l), ui::HarnessOptions(platform::Size{760, 300}));
  h.host().updateIfNeeded();
  loop.runUntilIdle();
  EXPECT_GT(appeared.size(), 0u);
  EXPECT_LE(appeared.size(), 16u) << "only the cards near the visible part are made";

  const UUID last = stored(id).slots.back().id;
  // Looking up a card by its identifier makes the cards not yet built, which is why the count
  // rises to all 24 without any scrolling.
  ASSERT_TRUE(h.has(WorkspaceSlotRow::identifier(last, ".remove")));
  EXPECT_EQ(appeared.size(), 24u);
  // The distance is far greater than the list's length, so the list comes to rest at its end with
  // the last card in view for the click.
  h.scroll(platform::Point{380, 150}, 0, -1e6);
  h.host().updateIfNeeded();
  h.click(h.find(WorkspaceSlotRow::identifier(last, ".remove")));
  loop.runUntilIdle();
  EXPECT_EQ(stored(id).slots.size(), 23u);
  EXPECT_EQ(toastTitles.size(), 1u);
}

TEST_F(WorkspaceWindowSectionsTest, ARemovalComesBackOnceWhicheverUndoComesFirst) {
  WorkspaceContent c = onMainDisplay(false);
  WorkspaceSlot second = slotOn(0, "com.example.notes");
  second.app.fallbackName = "Notes";
  c.slots.push_back(second);
  const std::string id = save("Desk", c);
  // Read back from the store so that later comparisons set stored content against stored content.
  // Comparing the whole value also checks the order of the slots.
  const WorkspaceContent before = stored(id);

  // The toast's Undo first: the undo stack entry goes, and the slot is back at its place.
  list(id).remove(before.slots[0]);
  loop.runUntilIdle();
  EXPECT_EQ(stored(id).slots, (std::vector<WorkspaceSlot>{before.slots[1]}));
  EXPECT_EQ(toastTitles, (std::vector<std::string>{"Removed “Editor”"}));
  ASSERT_TRUE(toastUndo);
  // One removal offers both ways back at the same time; using either has to take the other away.
  ASSERT_TRUE(manager->canUndo());
  toastUndo();
  loop.runUntilIdle();
  // The first slot was removed, so equality shows that it went back to the front and was not
  // appended.
  EXPECT_EQ(stored(id), before);
  EXPECT_FALSE(manager->canUndo());
  EXPECT_EQ(withdrawn, (std::vector<UUID>{toastID}));
  toastUndo();
  loop.runUntilIdle();
  EXPECT_EQ(stored(id), before) << "the toast's restore ran once";

  // The window's Undo first: the toast is withdrawn, and its Undo later does nothing.
  list(id).remove(before.slots[1]);
  loop.runUntilIdle();
  EXPECT_EQ(stored(id).slots, (std::vector<WorkspaceSlot>{before.slots[0]}));
  manager->undo();
  loop.runUntilIdle();
  EXPECT_EQ(stored(id), before);
  // One withdrawal for each of the two removals: the first came with the toast's own Undo, the
  // second with the window's.
  EXPECT_EQ(withdrawn.size(), 2u);
  // This closure belongs to the second removal, which replaced the first one when its toast was
  // offered.
  toastUndo();
  loop.runUntilIdle();
  EXPECT_EQ(stored(id), before);
  EXPECT_TRUE(toasts.empty());
}

TEST_F(WorkspaceWindowSectionsTest, ARemovalThatWasNotWrittenWarnsAndKeepsTheSlot) {
  const std::string id = save("Desk", onMainDisplay(false));
  // The trigger makes every update of the table fail. It is added after the workspace has been
  // saved, so the removal is the first write it refuses.
  database->write([&](DatabaseConnection& db) {
    db.execute("CREATE TRIGGER refuse BEFORE UPDATE ON workspaceRecord BEGIN SELECT RAISE(ABORT, 'refused'); END");
  });
  const WorkspaceContent before = stored(id);
  WorkspaceWindowSections l = list(id);
  ui::ViewHarness h(loop, inForm(l), ui::HarnessOptions(platform::Size{760, 300}));
  h.click(h.find(WorkspaceSlotRow::identifier(before.slots[0].id, ".remove")));
  loop.runUntilIdle();
  EXPECT_EQ(stored(id), before);
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0].kind, Kind::warning);
  EXPECT_EQ(toasts[0].title, "Couldn’t remove the window");
  EXPECT_EQ(toasts[0].subtitle, "Please try again.");
  // The undo is offered only after the removal has been written; a refused write leaves neither a
  // toast with Undo nor an entry on the undo stack.
  EXPECT_TRUE(toastTitles.empty());
  EXPECT_FALSE(manager->canUndo());
}

TEST_F(WorkspaceWindowSectionsTest, ARestoreThatFailsSaysSoOnce) {
  WorkspaceContent c = onMainDisplay(false);
  c.slots.push_back(slotOn(0, "com.example.notes"));
  const std::string id = save("Desk", c);
  const WorkspaceContent before = stored(id);
  // The removal must be written before the trigger is added, so that only the restore fails. The
  // list is a temporary that is gone by the time Undo runs, so the restore has to work without it.
  list(id).remove(before.slots[0]);
  loop.runUntilIdle();
  database->write([&](DatabaseConnection& db) {
    db.execute("CREATE TRIGGER refuse BEFORE UPDATE ON workspaceRecord BEGIN SELECT RAISE(ABORT, 'refused'); END");
  });
  toastUndo();
  loop.runUntilIdle();
  EXPECT_EQ(stored(id).slots.size(), 1u);
  // The failure is reported through the shared feedback, not through the list's own toast callback
  // as a failed removal is.
  ASSERT_TRUE(LibraryWriteFeedback::shared().message());
  EXPECT_EQ(LibraryWriteFeedback::shared().message()->kind, Kind::failure);
  EXPECT_EQ(LibraryWriteFeedback::shared().message()->title, "Couldn’t restore “Editor”");
  EXPECT_FALSE(manager->canUndo()) << "the restore is spent";
}

}  // namespace
}  // namespace quillmere::testing
