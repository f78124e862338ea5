// Sheets by flag and by item (nested), alerts, confirmation dialogs, popovers and menus: found, answered
// and dismissed as a user would (sheets and popovers in a window, where they show).
#include <gtest/gtest.h>

#include "platform/ui/BodyContext.h"
#include "platform/ui/Controls.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/Views.h"
#include "tests/support/WindowedView.h"

namespace quillmere::platform::ui {
namespace {

// Each test ties a presentation to a State, acts through a harness, then checks both what the
// harness finds presented and what the State holds, since a dismissal has to write back through
// the binding. The flag sheet and the popover are driven through a WindowedView; the other tests
// build a ViewHarness on a VirtualMainLoop declared before it, so the loop outlives the harness.
// After a test sets a State or dismisses a presentation directly it settles before looking again,
// while clicks, keys and choices are checked at once.
struct Item {
  int id;
  bool operator==(const Item&) const = default;
};

TEST(PresentationTest, SheetByFlagWithDismissFromItsContentAndNesting) {
  State<bool> shown(false);
  State<bool> inner(false);
  int dismissed = 0;
  // The closures hold copies of the State, yet the test reads their changes through its own, so
  // copies share one value.
  View root = Button("Open", [shown] { shown.set(true); })
                  .sheet(shown.binding(), [inner] {
                    return View::component("Sheet", [inner](BodyContext& ctx) {
                      // The dismiss action is read from the context of the sheet's own content,
                      // which is why that content is a component and not a plain view. Calling it
                      // clears the flag that presented the sheet.
                      auto dismiss = ctx.environment(env::dismiss);
                      return VStack({Text("In the sheet"), Button("Close", [dismiss] { dismiss(); }),
                                     Button("More", [inner] { inner.set(true); })})
                          .sheet(inner.binding(), [] { return Text("Nested"); });
                    });
                  }, [&] { ++dismissed; });
  testing::WindowedView w(root, Size{300, 200});
  ViewHarness& h = w.harness();
  EXPECT_EQ(h.sheet(), nullptr);
  w.click(h.find("Open"));
  ASSERT_NE(h.sheet(), nullptr);
  auto sheet = h.presentedContent();
  EXPECT_TRUE(sheet->has("In the sheet"));
  w.click(*sheet, "More");
  auto nested = sheet->presentedContent();
  ASSERT_TRUE(nested);
  EXPECT_TRUE(nested->has("Nested"));
  w.click(*sheet, "Close");  // the nested sheet is modal: nothing happens
  EXPECT_TRUE(shown.peek());
  // Asked of the sheet's content, sheet() is the nested one. It has no button of its own, so it is
  // dismissed directly, and settled before Close is tried again.
  sheet->sheet()->dismiss();
  w.settle();
  w.click(*sheet, "Close");
  EXPECT_FALSE(shown.peek());
  EXPECT_EQ(h.sheet(), nullptr);
  // The callback belongs to the outer sheet: neither the ignored click nor the nested sheet's end
  // counts.
  EXPECT_EQ(dismissed, 1);
}

TEST(PresentationTest, SheetByItemShowsTheItemAndANewItemReplacesIt) {
  VirtualMainLoop loop;
  State<std::optional<Item>> item(std::nullopt);
  View root = Text("root").sheet<Item>(item.binding(), [](const Item& i) { return Text("item " + std::to_string(i.id)); });
  ViewHarness h(loop, root, HarnessOptions(Size{300, 200}));
  item.set(Item{3});
  h.settle();
  EXPECT_TRUE(h.presentedContent()->has("item 3"));
  // The item goes from 3 to 4 without passing through empty, so the content must follow the value
  // and not just its presence.
  item.set(Item{4});
  h.settle();
  EXPECT_TRUE(h.presentedContent()->has("item 4"));
  h.sheet()->dismiss();
  h.settle();
  EXPECT_FALSE(item.peek().has_value());
}

TEST(PresentationTest, AlertIsFoundAndAnswered) {
  VirtualMainLoop loop;
  State<bool> asking(true);
  std::vector<std::string> log;
  View root = Text("x").alert("Delete workspace?", asking.binding(),
                              {Button("Delete", [&] { log.push_back("deleted"); }, ButtonRole::destructive),
                               Button("Cancel", [&] { log.push_back("kept"); }, ButtonRole::cancel)},
                              Text("This cannot be undone."));
  ViewHarness h(loop, root, HarnessOptions(Size{200, 100}));
  Presentation* alert = h.alert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->title(), "Delete workspace?");
  EXPECT_EQ(alert->message(), "This cannot be undone.");
  ASSERT_EQ(alert->actions().size(), 2u);
  EXPECT_EQ(alert->actions()[0].role, ButtonRole::destructive);
  // The button's action only logs; answering is what clears the flag, so the alert can be asked
  // again below.
  EXPECT_TRUE(h.choose("Delete"));
  EXPECT_EQ(log, std::vector<std::string>{"deleted"});
  EXPECT_FALSE(asking.peek());
  EXPECT_EQ(h.alert(), nullptr);
  asking.set(true);
  h.settle();
  h.key("escape");  // the cancel button
  EXPECT_EQ(log.back(), "kept");
}

TEST(PresentationTest, ConfirmationDialogAddsCancel) {
  VirtualMainLoop loop;
  State<bool> asking(true);
  ViewHarness h(loop, Text("x").confirmationDialog("Restore?", asking.binding(), {Button("Restore", [] {})}),
                HarnessOptions(Size{200, 100}));
  ASSERT_NE(h.dialog(), nullptr);
  // Only Restore was given; the dialog puts Cancel after it, and choosing that clears the flag
  // too.
  EXPECT_EQ(h.dialog()->actions().back().title, "Cancel");
  EXPECT_TRUE(h.choose("Cancel"));
  EXPECT_FALSE(asking.peek());
}

TEST(PresentationTest, PopoverDismissesOnOutsideClick) {
  State<bool> shown(true);
  testing::WindowedView w(VStack({Text("anchor").popover(shown.binding(), [] { return Text("Pop").padding(); }), Spacer()}),
                          Size{300, 300});
  ASSERT_NE(w.harness().popover(), nullptr);
  w.click(Point{290, 290});
  EXPECT_FALSE(shown.peek());
}

TEST(PresentationTest, MenusAndContextMenusAreChosenFrom) {
  VirtualMainLoop loop;
  std::vector<std::string> log;
  State<bool> pinned(false);
  View root = VStack({Menu("Actions", {Button("Rename", [&] { log.push_back("rename"); }), Divider(),
                                       Toggle("Pinned", pinned.binding()),
                                       Menu("Move", {Button("Up", [&] { log.push_back("up"); })}),
                                       Button("Delete", [&] { log.push_back("delete"); }, ButtonRole::destructive).disabled()}),
                      Text("row").contextMenu({Button("Copy", [&] { log.push_back("copy"); })})});
  ViewHarness h(loop, root, HarnessOptions(std::nullopt));
  h.click(h.find("Actions"));
  ASSERT_NE(h.menu(), nullptr);
  EXPECT_EQ(dumpMenu(h.menu()->items), "Rename\n---\n[ ] Pinned\nMove >\n  Up\nDelete (disabled)\n");
  // A disabled item is refused and the menu stays open, so the next choice needs no new click.
  EXPECT_FALSE(h.choose("Delete"));
  // A slash leads into a submenu: Up within Move.
  EXPECT_TRUE(h.choose("Move/Up"));
  h.click(h.find("Actions"));
  EXPECT_TRUE(h.choose("Pinned"));
  EXPECT_TRUE(pinned.peek());
  h.rightClick(h.find("row"));
  EXPECT_TRUE(h.choose("Copy"));
  // The refused Delete left nothing here, and Pinned shows in its State instead.
  EXPECT_EQ(log, (std::vector<std::string>{"up", "copy"}));
}

}  // namespace
}  // namespace quillmere::platform::ui
