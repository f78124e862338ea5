// The Configuration pane as the settings window shows it, over a library without an iCloud sync and a
// build without iCloud: no sync row, the header's warning with the build reason, the iCloud rows dimmed
// and disabled, the export and import rows always enabled; and the action row's loading and disabled
// states.
#include <gtest/gtest.h>

#include "../library/store/StoreTestSupport.h"
#include "kit/library/icloud/CloudBackupModel.h"
#include "kit/settings/AdvancedSettingsView.h"
#include "kit/settings/ConfigurationActionRow.h"
#include "platform/Platform.h"
#include "platform/ui/Node.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/Views.h"

namespace quillmere::testing_support {
namespace {

namespace ui = platform::ui;

class AdvancedSettingsViewTest : public LibraryFixture {
 protected:
  AdvancedSettingsViewTest() {
    record.mainLoop = &loop;
    record.clock = &loop;
    record.notifications = &notifications;
  }
  platform::Platform record;
  platform::ScopedPlatform installed{record};
};

TEST_F(AdvancedSettingsViewTest, WithoutICloudTheBackupRowsAreDimmedAndDisabledAndTheFileRowsAreNot) {
  int made = 0;
  AdvancedSettingsView pane{[&made] {
    ++made;
    CloudBackupModel::Collaborators c;
    c.entitlements = [](const std::string&) { return std::optional<platform::DefaultsValue>(); };
    return CloudBackupModel::make(c);
  }};
  ui::ViewHarness h(loop, ui::View(pane), ui::HarnessOptions(ui::Size{815, 576}));
  h.advance(1);
  EXPECT_FALSE(h.has("configuration.sync.toggle")) << "no sync, no sync row";
  ASSERT_TRUE(h.has("configuration.icloud.warning"));
  // The whole row is dimmed (its title shows it); the disabled button dims itself further.
  for (const char* id : {"configuration.icloud.backup", "configuration.icloud.restore"}) EXPECT_FALSE(h.find(id).isEnabled()) << id;
  for (const char* title : {"Back up to iCloud", "Restore from iCloud"}) EXPECT_NEAR(h.findText(title).presentedOpacity(), 0.45, 1e-9) << title;
  for (const char* id : {"configuration.export", "configuration.import"}) EXPECT_TRUE(h.find(id).isEnabled()) << id;
  for (const char* title : {"Export library", "Import library"}) EXPECT_NEAR(h.findText(title).presentedOpacity(), 1, 1e-9) << title;
  h.setRoot(ui::View(pane));
  h.advance(1);
  EXPECT_EQ(made, 1) << "the pane keeps its model across re-evaluations";
}

TEST_F(AdvancedSettingsViewTest, AnActionRowTakesPressesOnlyWhenEnabledAndNotLoading) {
  struct Case {
    bool enabled;
    bool loading;
    bool pressable;
  };
  for (const Case c : {Case{true, false, true}, Case{true, true, false}, Case{false, false, false}, Case{false, true, false}}) {
    int pressed = 0;
    ConfigurationActionRow row{"settings.advanced.configuration.export.title",
                               "settings.advanced.configuration.export.description",
                               ConfigurationActionRow::Glyph::transfer(TransferGlyph::Direction::upload),
                               "settings.advanced.configuration.export.button",
                               ConfigurationActionRow::Trailing{"a status", false},
                               c.loading,
                               c.enabled,
                               [&pressed] { ++pressed; },
                               "row.button"};
    ui::ViewHarness h(loop, ui::View(row), ui::HarnessOptions(ui::Size{600, 48}));
    h.click(h.find("row.button"));
    EXPECT_EQ(pressed, c.pressable ? 1 : 0) << c.enabled << c.loading;
    EXPECT_EQ(h.find("row.button").isEnabled(), c.pressable);
    EXPECT_TRUE(h.has("a status"));
  }
}

}  // namespace
}  // namespace quillmere::testing_support
