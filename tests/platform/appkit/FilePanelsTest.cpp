// The simulated user's save and open panels: one queue of answers for both kinds, the standing answer
// once the queue is empty, what each panel records (name, content types, the sheet it attached to, the
// file chosen, the folder and level of a panel on its own), and a sheet's or a lone panel's answer
// arriving on a later turn of the installed main loop.
#include <gtest/gtest.h>

#include <optional>

#include "platform/Platform.h"
#include "platform/appkit/OpenPanel.h"
#include "platform/appkit/SavePanel.h"
#include "platform/foundation/FileLocations.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"

namespace quillmere::platform {
namespace {

using Answer = SimSavePanel::Answer;

class FilePanelsTest : public ::testing::Test {
 protected:
  FilePanelsTest() {
    record.mainLoop = &loop;
    record.files = &files;
  }

  VirtualMainLoop loop;
  Platform record;
  ScopedPlatform installed{record};
  TemporaryDirectory folder{"quillmere-panels"};
  FileLocations files{folder.path() / "home"};
  SimSavePanel save;
  SimOpenPanel open{save};
};

TEST_F(FilePanelsTest, SaveAndOpenPanelsTakeTheirAnswersFromOneQueueInOrder) {
  const auto chosen = folder.path() / "sub" / "chosen.json";
  save.answerNext(Answer::confirmAt(chosen));
  save.answerNext(Answer::confirm());  // names no file: an open panel reads it as a cancel
  save.answerNext(Answer::confirmAt(chosen));
  OpenPanelOptions json;
  json.allowedContentTypes = {kJSONContentType};
  SavePanelOptions named;
  named.nameFieldStringValue = "Export.json";
  named.directory = folder.path();
  named.allowedContentTypes = {kJSONContentType};

  EXPECT_EQ(open.runModal(json), (OpenPanelResult{ModalResponse::ok, {chosen}}));
  EXPECT_EQ(open.runModal(json), OpenPanelResult{});
  EXPECT_EQ(save.runModal(named), (SavePanelResult{ModalResponse::ok, chosen}));
  EXPECT_TRUE(std::filesystem::is_directory(chosen.parent_path())) << "confirming makes the chosen folder";
  EXPECT_EQ(save.runModal(named), SavePanelResult{}) << "with the queue empty, the standing answer cancels";

  ASSERT_EQ(save.records().size(), 4u);
  EXPECT_EQ(save.records()[0].kind, SimPanelRecord::Kind::open);
  EXPECT_EQ(save.records()[0].chosen, std::optional<std::filesystem::path>(chosen));
  EXPECT_FALSE(save.records()[1].chosen);
  EXPECT_EQ(save.records()[2].kind, SimPanelRecord::Kind::save);
  EXPECT_EQ(save.records()[2].proposedName, "Export.json");
  EXPECT_EQ(save.records()[2].allowedContentTypes, (std::vector<std::string>{"public.json"}));
  EXPECT_FALSE(save.records()[3].chosen);
  for (const auto& r : save.records()) EXPECT_FALSE(r.sheet) << "run modally";

  save.answerNext(Answer::confirm());
  save.reset();
  EXPECT_TRUE(save.records().empty());
  EXPECT_EQ(save.runModal(named), SavePanelResult{}) << "a reset drops the queued answers";
}

TEST_F(FilePanelsTest, ASheetIsAnsweredOnALaterTurnAndRecordsWhereItAttached) {
  const auto chosen = folder.path() / "a.json";
  save.answerNext(Answer::confirmAt(chosen));
  save.answerNext(Answer::cancel());
  std::vector<std::string> heard;
  save.setListener([&](const SimPanelRecord& r) { heard.push_back(r.kind == SimPanelRecord::Kind::save ? "save" : "open"); });
  std::optional<SavePanelResult> saved;
  std::optional<OpenPanelResult> opened;
  save.beginSheetModal(PanelSheetHost{7, 2}, SavePanelOptions{}, [&](SavePanelResult r) { saved = r; });
  open.beginSheetModal(PanelSheetHost{7, 0}, OpenPanelOptions{}, [&](OpenPanelResult r) { opened = r; });
  EXPECT_FALSE(saved);
  EXPECT_FALSE(opened);
  loop.runUntilIdle();
  EXPECT_EQ(saved, (SavePanelResult{ModalResponse::ok, chosen}));
  EXPECT_EQ(opened, OpenPanelResult{});
  EXPECT_EQ(heard, (std::vector<std::string>{"save", "open"}));
  ASSERT_EQ(save.records().size(), 2u);
  EXPECT_EQ(save.records()[0].sheet, std::optional<PanelSheetHost>(PanelSheetHost{7, 2}));
  EXPECT_EQ(save.records()[1].sheet, std::optional<PanelSheetHost>(PanelSheetHost{7, 0}));
}

// A panel on its own (attached to no window) is answered on a later turn too, and records the folder it
// opened on and its own window level; without an installed panel it is cancelled, also on a later turn.
TEST_F(FilePanelsTest, APanelOnItsOwnIsAnsweredLaterAndRecordsItsFolderAndLevel) {
  const std::filesystem::path chosen = "/Applications/Viewer.app";
  save.answerNext(Answer::confirmAt(chosen));
  OpenPanelOptions options;
  options.directory = std::filesystem::path("/Applications");
  options.allowedContentTypes = {kApplicationBundleContentType};
  options.level = 1000;
  std::optional<OpenPanelResult> opened;
  open.begin(options, [&](OpenPanelResult r) { opened = r; });
  EXPECT_FALSE(opened);
  loop.runUntilIdle();
  EXPECT_EQ(opened, (OpenPanelResult{ModalResponse::ok, {chosen}}));
  ASSERT_EQ(save.records().size(), 1u);
  const SimPanelRecord& seen = save.records()[0];
  EXPECT_EQ(seen.kind, SimPanelRecord::Kind::open);
  EXPECT_FALSE(seen.sheet);
  EXPECT_EQ(seen.directory, options.directory);
  EXPECT_EQ(seen.level, std::optional<int>(1000));
  EXPECT_EQ(seen.allowedContentTypes, options.allowedContentTypes);

  ASSERT_EQ(OpenPanel::installed(), nullptr);
  std::optional<OpenPanelResult> cancelled;
  OpenPanel::shared().begin(options, [&](OpenPanelResult r) { cancelled = r; });
  EXPECT_FALSE(cancelled);
  loop.runUntilIdle();
  EXPECT_EQ(cancelled, OpenPanelResult{});
}

// Keeping the proposed name in a panel that proposes no folder saves in the home folder, not wherever the
// process happens to run.
TEST_F(FilePanelsTest, ConfirmingAPanelWithoutAFolderSavesInTheHomeFolder) {
  save.answerNext(Answer::confirm());
  SavePanelOptions options;
  options.nameFieldStringValue = "Export.json";
  EXPECT_EQ(save.runModal(options), (SavePanelResult{ModalResponse::ok, folder.path() / "home" / "Export.json"}));
}

TEST_F(FilePanelsTest, WithoutAnInstalledPanelEveryUserCancels) {
  ASSERT_EQ(OpenPanel::installed(), nullptr);
  EXPECT_EQ(OpenPanel::shared().runModal(OpenPanelOptions{}), OpenPanelResult{});
  {
    ScopedOpenPanel scoped(open);
    EXPECT_EQ(&OpenPanel::shared(), &open);
  }
  EXPECT_EQ(OpenPanel::installed(), nullptr);
}

}  // namespace
}  // namespace quillmere::platform
