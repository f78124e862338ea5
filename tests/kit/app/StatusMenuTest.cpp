/*
 * Builds the status menu from inputs backed by the fixture's own fields and checks the order of
 * its items, where registered extensions land and what choosing an item does. A choice shows up as
 * a changed flag or count, and the next build reads the fields again. Extensions go into a
 * registry reached through static functions, so what one test registers has to be removed at its
 * end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/app/MenuBarExtensions.h"
#include "kit/app/StatusMenu.h"

namespace quillmere {
namespace {

class StatusMenuTest : public ::testing::Test {
 protected:
  ~StatusMenuTest() override { MenuBarExtensions::removeAll(); }

  StatusMenu::Inputs inputs() {
    StatusMenu::Inputs in;
    in.isEnabled = [this] { return enabled; };
    in.setEnabled = [this](bool v) { enabled = v; };
    in.quit = [this] { ++quits; };
    return in;
  }
  // Identifiers top to bottom, separators as "---".
  std::vector<std::string> layout() {
    std::vector<std::string> out;
    for (const auto& item : StatusMenu::build(inputs())) out.push_back(item.isSeparator() ? "---" : item.identifier);
    return out;
  }
  // Without a `visible` predicate the extension is shown; the hidden case passes one that returns
  // false.
  static MenuBarExtension extension(std::string id, MenuBarExtension::Placement placement, std::string item,
                                    std::function<bool()> visible = nullptr) {
    MenuBarExtension e;
    e.id = std::move(id);
    e.placement = placement;
    e.isVisible = std::move(visible);
    // Captures `item` by value, because the closure runs during a later menu build, after this
    // parameter is gone.
    e.makeContent = [item] {
      StatusMenuItem i;
      i.identifier = item;
      i.title = item;
      return std::vector<StatusMenuItem>{i};
    };
    return e;
  }

  bool enabled{true};
  int quits{0};
};

TEST_F(StatusMenuTest, WithoutExtensionsTheToggleComesFirstAndNoSeparatorStandsAboveIt) {
  EXPECT_EQ(layout(), (std::vector<std::string>{"menu.enabled", "---", "menu.settings", "---", "menu.quit"}));
}

TEST_F(StatusMenuTest, ExtensionsTakeTheirPlacesEachGroupWithOneSeparator) {
  using P = MenuBarExtension::Placement;
  MenuBarExtensions::register_(extension("updates.check", P::aboveQuit, "menu.checkForUpdates"));
  MenuBarExtensions::register_(extension("a", P::top, "a.1"));
  MenuBarExtensions::register_(extension("b", P::top, "b.1"));
  MenuBarExtensions::register_(extension("hidden", P::top, "h.1", [] { return false; }));
  EXPECT_EQ(layout(), (std::vector<std::string>{"a.1", "b.1", "---", "menu.enabled", "---", "menu.settings", "---",
                                                "menu.checkForUpdates", "---", "menu.quit"}));
  // The same id again replaces the item where it stands.
  MenuBarExtensions::register_(extension("a", P::top, "a.2"));
  // Replaced in place, not appended: a.2 stays ahead of b.1, which was registered after the first
  // "a".
  EXPECT_EQ(layout()[0], "a.2");
  EXPECT_EQ(layout()[1], "b.1");
}

TEST_F(StatusMenuTest, TheToggleWritesTheOppositeAndQuitTerminates) {
  auto in = inputs();
  // With nothing registered at the top, index 0 is the toggle.
  EXPECT_TRUE(StatusMenu::build(in)[0].checked);
  EXPECT_TRUE(StatusMenu::choose(in, StatusMenu::toggleIdentifier));
  EXPECT_FALSE(enabled);
  EXPECT_FALSE(StatusMenu::build(in)[0].checked);
  EXPECT_TRUE(StatusMenu::choose(in, StatusMenu::quitIdentifier));
  EXPECT_EQ(quits, 1);
  // choose() returns false for a disabled item as well as for an unknown identifier.
  EXPECT_FALSE(StatusMenu::choose(in, StatusMenu::settingsIdentifier)) << "no settings window: disabled";
  EXPECT_FALSE(StatusMenu::choose(in, "menu.nothing"));
}

}  // namespace
}  // namespace quillmere
