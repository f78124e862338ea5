// The library's export and import behind the Configuration pane, through the simulated user's save and
// open panels and alert: the snapshot written byte for byte, the panels' name, types and where they attach,
// cancelling at each step, the failure table's toasts and log lines, and an export whose write fails
// part-way, which must leave the file it replaces whole.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "../library/backup/BackupTestSupport.h"
#include "../library/store/StoreTestSupport.h"
#include "core/services/AppEnvironment.h"
#include "kit/vocabulary/UUID.h"
#include "kit/library/backup/LibraryBackup.h"
#include "kit/library/domain/LibraryHost.h"
#include "kit/library/icloud/CloudBackupModel.h"
#include "kit/settings/AdvancedSettingsView.h"
#include "kit/settings/MaintenanceActions.h"
#include "kit/ui/ModalAlert.h"
#include "platform/Platform.h"
#include "platform/appkit/OpenPanel.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/UnicodeText.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimWindowBridge.h"
#include "platform/ui/Node.h"
#include "platform/ui/PlatformView.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/ViewHost.h"
#include "platform/ui/Views.h"
#include "platform/ui/Window.h"
#include "tests/support/AnsweringAlerts.h"

namespace quillmere::testing_support {
namespace {

namespace ui = platform::ui;
namespace fs = std::filesystem;
using Answer = platform::SimSavePanel::Answer;

// Runs the library from a file on disk and simulates everything a user would touch: the save and
// open panels, the alert and the desktop behind the windows. Panel answers are queued beforehand,
// alerts are answered with alertAnswer, and results come back through the toast and the log.
class MaintenanceActionsTest : public LibraryFixture {
 protected:
  MaintenanceActionsTest() : LibraryFixture(/*onDisk=*/true) {
    record.mainLoop = &loop;
    record.clock = &loop;
    record.notifications = &notifications;
    // The tests change alertAnswer later and expect the next alert to use it, so the runner has to
    // look at the member and not at its value now.
    ModalAlert::runner() = testing::answeringWith(alerts, alertAnswer);
  }
  // The runner is shared by the whole process and works on members of this fixture, so it must be
  // gone before they are.
  ~MaintenanceActionsTest() override { ModalAlert::runner() = nullptr; }

  // Reads and writes the toast member through this, so the binding must not outlive the fixture.
  // Setting nullopt takes the toast away.
  MaintenanceActions::ToastBinding binding() {
    return MaintenanceActions::ToastBinding([this] { return toast; }, [this](std::optional<InlineToastMessage> m) { toast = std::move(m); });
  }
  fs::path file(const char* name) { return folder->path() / name; }
  // rfind from position 0 can match only at the start of a line, so a prefix quoted inside another
  // message is not counted.
  std::size_t logged(const std::string& prefix) {
    std::size_t n = 0;
    for (const auto& line : log.errors()) n += line.rfind(prefix, 0) == 0;
    return n;
  }
  std::string encodedNow() { return LibraryBackup(published()).encoded(); }
  // A window of the program, shown, whose content presents `depth` sheets one on another.
  std::unique_ptr<ui::Window> windowWithSheets(int depth, bool shown = true) {
    auto window = std::make_unique<ui::Window>(ui::Rect{100, 100, 600, 400}, ui::kTitled, false, &bridge);
    // Calls itself once per sheet: depth 0 is plain text, depth 2 a text whose sheet holds a text
    // with one more sheet. The constant binding keeps each sheet presented, and the loop then runs
    // until all are up.
    std::function<ui::View(int)> level = [&level](int remaining) -> ui::View {
      ui::View text = ui::Text("level");
      if (remaining == 0) return text;
      return text.sheet(ui::Binding<bool>::constant(true), [remaining, &level] { return level(remaining - 1); });
    };
    window->setContentRootView(level(depth));
    if (shown) window->makeKeyAndOrderFront();
    loop.runUntilIdle();
    return window;
  }

  // The order of these members matters. Each scoped object comes after the record or panel it is
  // given, and members are destroyed in reverse, so the replacement ends before the thing it
  // stands on.
  platform::Platform record;
  platform::ScopedPlatform installed{record};
  sim::Desktop desktop{loop};
  sim::SimWindowBridge bridge{desktop, &notifications};
  platform::SimSavePanel panel;
  platform::SimOpenPanel openPanel{panel};
  platform::ScopedSavePanel scopedPanel{panel};
  platform::ScopedOpenPanel scopedOpenPanel{openPanel};
  std::vector<ModalAlert::Request> alerts;
  std::string alertAnswer{"Choose File"};
  std::optional<InlineToastMessage> toast;
};

TEST_F(MaintenanceActionsTest, ExportWritesTheSnapshotOfThePressEvenWhenTheLibraryChangesWhileThePanelIsOpen) {
  auto window = windowWithSheets(0);
  const std::string before = encodedNow();
  panel.answerNext(Answer::confirmAt(file("out.json")));
  // With a window the panel is a sheet and this call returns before its answer, which leaves time
  // to change the library while it is open.
  MaintenanceActions::exportLibrary(binding(), window.get());
  EXPECT_FALSE(toast) << "the sheet answers on a later turn";
  repository().saveCustomLayout(std::nullopt, "Left", GridRect(0, 0, 6, 12));
  library().rebuildAndPublish();
  // Without a difference in the bytes the comparison below would pass whichever snapshot was
  // written.
  ASSERT_NE(encodedNow(), before);
  loop.runUntilIdle();
  EXPECT_EQ(*platform::readWholeFile(file("out.json")), before);
  ASSERT_TRUE(toast);
  EXPECT_EQ(toast->kind, InlineToastMessage::Kind::success);
  EXPECT_EQ(toast->title, "Library exported");
  EXPECT_FALSE(toast->subtitle);
  ASSERT_EQ(panel.records().size(), 1u);
  EXPECT_EQ(panel.records()[0].proposedName, "Quillix-Library.quillmere-library.json");
  EXPECT_EQ(panel.records()[0].allowedContentTypes, (std::vector<std::string>{"public.json"}));
}

// The panel host is the window while it is visible; a sheet attaches to the deepest sheet already on it.
TEST_F(MaintenanceActionsTest, PanelsAttachToTheDeepestSheetOfAVisibleHostElseRunModally) {
  struct Case {
    const char* name;
    bool hasWindow;
    bool shown;
    int sheets;
    std::optional<std::size_t> expectedDepth;  // none: modal
  };
  const Case cases[] = {
      {"no window", false, false, 0, std::nullopt},
      {"a hidden window", true, false, 0, std::nullopt},
      {"a window without a sheet", true, true, 0, 0},
      {"a window showing a sheet", true, true, 1, 1},
      {"a sheet on a sheet", true, true, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto window = c.hasWindow ? windowWithSheets(c.sheets, c.shown) : nullptr;
    // Records pile up over the cases, so each case looks from its own start: one save panel for
    // the export and one open panel for the import.
    const std::size_t shownBefore = panel.records().size();
    panel.answerNext(Answer::cancel());
    MaintenanceActions::exportLibrary(binding(), window.get());
    alertAnswer = "Choose File";
    panel.answerNext(Answer::cancel());
    MaintenanceActions::confirmImport(binding(), window.get());
    loop.runUntilIdle();
    ASSERT_EQ(panel.records().size(), shownBefore + 2);
    for (std::size_t i = shownBefore; i < panel.records().size(); ++i) {
      const auto& seen = panel.records()[i];
      if (!c.expectedDepth) {
        EXPECT_FALSE(seen.sheet);
      } else {
        ASSERT_TRUE(seen.sheet);
        EXPECT_EQ(seen.sheet->windowNumber, window->windowNumber());
        // Depth 0 is the window itself and each sheet adds one, so a window with two sheets
        // expects 2.
        EXPECT_EQ(seen.sheet->sheetDepth, *c.expectedDepth);
      }
    }
    EXPECT_EQ(panel.records()[shownBefore + 1].kind, platform::SimPanelRecord::Kind::open);
    EXPECT_FALSE(toast);
  }
}

// The Configuration pane in a window finds that window itself: its export and import panels attach to it
// as sheets.
TEST_F(MaintenanceActionsTest, TheConfigurationPaneAttachesItsPanelsToItsOwnWindow) {
  auto window = std::make_unique<ui::Window>(ui::Rect{100, 100, 815, 576}, ui::kTitled, false, &bridge);
  AdvancedSettingsView pane{[] {
    CloudBackupModel::Collaborators c;
    // Finds no entitlement for any key, so the pane gets an iCloud model without needing a real
    // account. The test uses the export and import buttons only.
    c.entitlements = [](const std::string&) { return std::optional<platform::DefaultsValue>(); };
    return CloudBackupModel::make(c);
  }};
  ui::HostingView& hosting = window->setContentRootView(ui::View(pane));
  window->makeKeyAndOrderFront();
  loop.runUntilIdle();
  // The harness drives the host that already sits in the window. In a host of its own the pane
  // would not be in the window that the checks below expect.
  ui::ViewHarness h(hosting.host(), &loop);
  panel.answerNext(Answer::cancel());
  h.click(h.find("configuration.export"));
  alertAnswer = "Choose File";
  panel.answerNext(Answer::cancel());
  h.click(h.find("configuration.import"));
  loop.runUntilIdle();
  ASSERT_EQ(panel.records().size(), 2u);
  for (const auto& seen : panel.records()) {
    ASSERT_TRUE(seen.sheet) << "a sheet on the pane's window, not a modal panel";
    EXPECT_EQ(seen.sheet->windowNumber, window->windowNumber());
    EXPECT_EQ(seen.sheet->sheetDepth, 0u);
  }
  EXPECT_EQ(panel.records()[1].kind, platform::SimPanelRecord::Kind::open);
}

TEST_F(MaintenanceActionsTest, CancellingAnyStepWritesNothingImportsNothingAndReportsNothing) {
  repository().saveCustomLayout(std::nullopt, "Left", GridRect(0, 0, 6, 12));
  library().rebuildAndPublish();
  // A panel can end without a file in two ways, and OK without a URL has to count as cancelling
  // too. Without a window the panel is modal, so both exports are over before the records are
  // counted.
  for (const Answer& answer : {Answer::cancel(), Answer::okWithoutURL()}) {
    panel.answerNext(answer);
    MaintenanceActions::exportLibrary(binding(), nullptr);
  }
  EXPECT_EQ(panel.records().size(), 2u);

  // The warning: Cancel comes first and is the default, so Return cancels; choosing a file is destructive.
  fs::path good = file("good.json");
  // A backup that would import without fault, so a step that wrongly goes on shows up: the layout
  // saved above would be replaced.
  ASSERT_TRUE(platform::writeFileAtomically(good, minimalBackup().dump()));
  alertAnswer = "Cancel";
  panel.answerNext(Answer::confirmAt(good));
  MaintenanceActions::confirmImport(binding(), nullptr);
  loop.runUntilIdle();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"Cancel", "Choose File"}));
  EXPECT_EQ(alerts[0].destructiveButton, std::optional<std::size_t>(1));
  EXPECT_EQ(alerts[0].messageText, "Replace the entire configuration");
  EXPECT_EQ(panel.records().size(), 2u) << "no open panel after Cancel";

  // The queued answer is still there: the open panel cancelled instead.
  panel.reset();
  alertAnswer = "Choose File";
  MaintenanceActions::confirmImport(binding(), nullptr);
  EXPECT_TRUE(panel.records().empty()) << "the open panel comes a turn after the warning";
  loop.runUntilIdle();
  ASSERT_EQ(panel.records().size(), 1u);
  EXPECT_FALSE(panel.records()[0].chosen);
  // The one layout saved at the start; an import of the minimal backup would leave none.
  EXPECT_EQ(count("layoutRecord"), 1) << "nothing was imported";
  EXPECT_FALSE(toast);
}

// Before the fix the export was one plain write: a failure part-way left the file it replaced truncated.
TEST_F(MaintenanceActionsTest, AnExportWhoseWriteFailsLeavesTheFileItWouldReplaceWhole) {
  const fs::path target = file("library.json");
  const std::string old = "the export of last week\n";
  ASSERT_TRUE(platform::writeFileAtomically(target, old));
  panel.answerNext(Answer::confirmAt(target));
  // Writes past 64 bytes fail (EFBIG), as a full disk would part-way through the file.
  struct sigaction ignore {};
  // Passing the file size limit raises SIGXFSZ, whose default action ends the process. Ignored,
  // the write returns EFBIG and the export can handle it as an ordinary failure.
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous {};
  sigaction(SIGXFSZ, &ignore, &previous);
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  rlimit small = before;
  // Lowers the soft limit alone. An ordinary process may raise that again up to the hard limit,
  // but could not undo a lowered hard limit.
  small.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // With no window the panel is modal and the export is over when this returns. The limit holds
  // for every file the process writes, so it is lifted before the checks begin.
  MaintenanceActions::exportLibrary(binding(), nullptr);
  setrlimit(RLIMIT_FSIZE, &before);
  sigaction(SIGXFSZ, &previous, nullptr);

  EXPECT_EQ(*platform::readWholeFile(target), old);
  std::size_t entries = 0;
  // An atomic write fills a temporary beside the target and then renames it over the old file.
  // After a failure that temporary has to be removed, or each failed export would leave one more.
  for (const auto& entry : fs::directory_iterator(folder->path())) entries += entry.path().filename().string().find(".tmp-") != std::string::npos;
  EXPECT_EQ(entries, 0u) << "no temporary is left beside it";
  ASSERT_TRUE(toast);
  EXPECT_EQ(toast->kind, InlineToastMessage::Kind::failure);
  EXPECT_EQ(toast->title, "Export failed");
  EXPECT_EQ(toast->subtitle, std::optional<std::string>("The file could not be written; choose another location"));
  EXPECT_EQ(logged("Library export failed: "), 1u);
}

// A snapshot the library could not read from its file holds what it had before: exporting it would pass
// for the user's library, so the export stops before any panel, as for an encoding failure.
TEST_F(MaintenanceActionsTest, AnExportOfASnapshotThatDidNotComeFromTheFileIsRefusedBeforeAnyPanel) {
  // Without this table the library can no longer be read in full, so the rebuild fails and the
  // snapshot stays the earlier one.
  write([](DatabaseConnection& db) { db.execute("DROP TABLE \"cycleStepRecord\""); });
  ASSERT_FALSE(library().rebuildAndPublish());
  ASSERT_FALSE(library().snapshotReflectsDatabase());
  // Queued on purpose: if a panel did come up it would confirm, and the file would be there.
  panel.answerNext(Answer::confirmAt(file("out.json")));
  MaintenanceActions::exportLibrary(binding(), nullptr);
  EXPECT_TRUE(panel.records().empty());
  EXPECT_FALSE(fs::exists(file("out.json")));
  ASSERT_TRUE(toast);
  EXPECT_EQ(toast->title, "Export failed");
  EXPECT_EQ(toast->subtitle, std::optional<std::string>("The change was not saved; try again"));
  EXPECT_EQ(logged("Library export failed: "), 1u);
}

// A library whose file could not be opened at start runs in memory and holds only this session's changes:
// exported over the user's older export it would lose that one, so the export stops before any panel and
// says why; the file chosen last time is left as it was.
TEST_F(MaintenanceActionsTest, AnExportWhileTheLibraryCouldNotBeOpenedWritesNothingAndSaysWhy) {
  const fs::path target = file("library.json");
  const std::string old = "the export of last week\n";
  ASSERT_TRUE(platform::writeFileAtomically(target, old));
  SnapshotBox memoryBox;
  auto memory = migratedMemoryLibrary();
  // A second host beside the fixture's, told that its file could not be opened.
  LibraryHost inMemory(memory, LibraryOpenIssue::unavailable(file("library.sqlite")), memoryBox,
                       LibraryHost::Options{&loop, &notifications, &shortcuts});
  // Makes this host the current one until the test ends, so exportLibrary finds it and not the
  // fixture's library.
  LibraryEnvironment::ScopedBinding bound(inMemory);
  inMemory.start();
  loop.runUntilIdle();
  inMemory.library().repository().saveCustomLayout(std::nullopt, "Made this session", GridRect(0, 0, 6, 12));
  inMemory.library().rebuildAndPublish();
  // This snapshot does match its database, the one in memory. The check from the test before would
  // let it pass, so the export must also ask whether the library was opened.
  ASSERT_TRUE(inMemory.library().snapshotReflectsDatabase());

  panel.answerNext(Answer::confirmAt(target));
  MaintenanceActions::exportLibrary(binding(), nullptr);
  loop.runUntilIdle();
  EXPECT_TRUE(panel.records().empty()) << "no panel: there is nothing of the user's to export";
  EXPECT_EQ(*platform::readWholeFile(target), old);
  ASSERT_TRUE(toast);
  EXPECT_EQ(toast->kind, InlineToastMessage::Kind::failure);
  EXPECT_EQ(toast->title, "Export failed");
  EXPECT_EQ(toast->subtitle,
            std::optional<std::string>("Your configuration isn\u2019t open; nothing was written"));
  EXPECT_EQ(logged("Library export failed: "), 1u);
}

TEST_F(MaintenanceActionsTest, ImportsReportEachOutcomeOfTheTableAndFailuresChangeNothing) {
  auto otherVersion = minimalBackup();
  otherVersion["version"] = 2;
  auto skipping = minimalBackup();
  // One known action and one unknown. The unknown one is left out and counted, and the import
  // still succeeds.
  skipping["palette"]["actions"] = {"layout.place.preset.fill", "layout.place.preset.fromTheFuture"};
  struct Case {
    const char* name;
    std::optional<std::string> contents;  // none: the file is gone by the time it is read
    InlineToastMessage::Kind kind;
    std::string title;
    std::optional<std::string> subtitle;
    // A success that left something out is not a failure and adds no log line.
    bool logged;
  };
  const std::string nothing = "Nothing was imported; the library is unchanged";
  const std::string name = AppDisplayName::current();
  const Case cases[] = {
      {"not JSON", std::string("{ this is not"), InlineToastMessage::Kind::failure, "The file is not a library " + name + " can read", nothing, true},
      {"JSON of another shape", std::string("[1, 2, 3]"), InlineToastMessage::Kind::failure, "The file is not a library " + name + " can read",
       nothing, true},
      {"another format version", otherVersion.dump(), InlineToastMessage::Kind::failure, "The file was made by another version of " + name,
       nothing, true},
      {"removed before it was read", std::nullopt, InlineToastMessage::Kind::failure, "Import failed", "The change was not saved; try again",
       true},
      {"skipping a reference", skipping.dump(), InlineToastMessage::Kind::success, "Library imported",
       "1 reference to missing actions was left out", false},
      {"a plain backup", minimalBackup().dump(), InlineToastMessage::Kind::success, "Library imported", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Gives the library something to lose. Failed imports leave it there, so the count grows from
    // case to case, 1 to 4 over the first four; a success brings it to 0 and the next case starts
    // again at 1.
    repository().saveCustomLayout(std::nullopt, "Mine", GridRect(0, 0, 6, 12));
    library().rebuildAndPublish();
    const std::int64_t layouts = count("layoutRecord");
    const fs::path chosen = file("chosen.json");
    std::error_code ignored;
    // Clears the file of the case before, so a case without contents really finds nothing there.
    // The form with an error code does not throw.
    fs::remove(chosen, ignored);
    if (c.contents) {
      ASSERT_TRUE(platform::writeFileAtomically(chosen, *c.contents));
    }
    const std::size_t failuresBefore = logged("Library import failed: ");
    toast.reset();
    panel.answerNext(Answer::confirmAt(chosen));
    // Goes straight to the open panel, past the warning that confirmImport shows first.
    MaintenanceActions::presentImportPanel(nullptr, binding());
    loop.runUntilIdle();
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->kind, c.kind);
    EXPECT_EQ(toast->title, c.title);
    EXPECT_EQ(toast->subtitle, c.subtitle);
    EXPECT_EQ(logged("Library import failed: "), failuresBefore + (c.logged ? 1 : 0));
    if (c.kind == InlineToastMessage::Kind::failure) {
      EXPECT_EQ(count("layoutRecord"), layouts) << "the library is unchanged";
    } else {
      // The minimal backup holds no layouts, so zero means the library was replaced and not added
      // to.
      EXPECT_EQ(count("layoutRecord"), 0) << "the import replaced the library";
    }
  }
}

// The toasts stay those of the failure table; the log line names the reason the importer found.
TEST_F(MaintenanceActionsTest, AFailedImportsLogLineNamesItsReason) {
  auto tooLarge = minimalBackup();
  nlohmann::json slots = nlohmann::json::array();
  // One slot over the limit of 1,000. The random IDs differ, so the file cannot be refused for
  // repeated ones first.
  for (int i = 0; i < 1001; ++i) slots.push_back(slotJSON(UUID::random().uppercaseText()));
  tooLarge["workspaces"] = nlohmann::json::array({workspaceJSON("workspace.place.X", slots)});
  auto dangling = minimalBackup();
  dangling["shortcuts"]["workspace.place.gone"] = {{"keyCode", 1}, {"modifierFlags", 0}};
  auto duplicate = minimalBackup();
  duplicate["layouts"] = {layoutJSON("layout.place.custom.A"), layoutJSON("layout.place.custom.A")};
  auto longDisplayName = minimalBackup();
  longDisplayName["workspaces"] = nlohmann::json::array({workspaceJSON("workspace.place.D")});
  // 4 << 20 is 4,194,304 bytes, far over the 65,536 that a name may have.
  nlohmann::json display = {{"frame", {{0, 0}, {1440, 900}}}, {"isPrimary", true}, {"name", std::string(4 << 20, 'd')}};
  longDisplayName["workspaces"][0]["content"]["displayTopology"]["displays"] = nlohmann::json::array({display});
  fs::create_directories(file("a folder"));
  // Opening a pipe for reading waits until something opens it for writing, and nothing here does.
  // The importer has to look at the kind of item before it reads, or this test would hang;
  // /dev/zero is as bad, since reading it has no end.
  ASSERT_EQ(::mkfifo(file("a pipe").c_str(), 0600), 0);
  struct Case {
    const char* name;
    fs::path chosen;
    std::optional<std::string> contents;
    std::string title;
    std::string reason;
  };
  const std::string invalid = "The file is not a library " + AppDisplayName::current() + " can read";
  const std::string notAFile = "The chosen item is not a file that can be imported";
  // The reason is a part of the log line and not the whole of it. Bad contents, an item that is
  // not a regular file and a missing path get different toasts, and the byte E9, which is not
  // valid UTF-8 at that place, must appear escaped.
  const Case cases[] = {
      {"an oversize workspace", file("large.json"), tooLarge.dump(), invalid, "workspace workspace.place.X has 1,001 slots (at most 1,000)"},
      {"a shortcut to a workspace the file lacks", file("dangling.json"), dangling.dump(), invalid, "workspace.place.gone"},
      {"a repeated id", file("duplicate.json"), duplicate.dump(), invalid, "holds layout.place.custom.A more than once"},
      {"a display name of 4 MiB", file("display.json"), longDisplayName.dump(), invalid,
       "workspace workspace.place.D has display 1 with a name that has 4,194,304 bytes (at most 65,536)"},
      {"a file that is not UTF-8", file("latin1.json"), std::string("{\"version\": 1, \"name\": \"Caf\xE9\"}"), invalid, "\\xe9"},
      {"a folder", file("a folder"), std::nullopt, notAFile, "a folder\": is a folder, not a file"},
      {"a pipe", file("a pipe"), std::nullopt, notAFile, "a pipe\": is a pipe, a device or a socket, not a file"},
      {"a device", "/dev/zero", std::nullopt, notAFile, "zero\": is a pipe, a device or a socket, not a file"},
      {"a missing path", file("missing.json"), std::nullopt, "Import failed", "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.contents) {
      ASSERT_TRUE(platform::writeFileAtomically(c.chosen, *c.contents));
    }
    // The log grows over the cases, so the search below starts here. It keeps the last matching
    // line; with none the line stays empty and the check on the reason fails.
    const std::size_t before = log.errors().size();
    toast.reset();
    panel.answerNext(Answer::confirmAt(c.chosen));
    MaintenanceActions::presentImportPanel(nullptr, binding());
    loop.runUntilIdle();
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->title, c.title);
    std::string line;
    for (std::size_t i = before; i < log.errors().size(); ++i)
      if (log.errors()[i].rfind("Library import failed: ", 0) == 0) line = log.errors()[i];
    EXPECT_NE(line.find(c.reason), std::string::npos) << line;
    EXPECT_TRUE(platform::UnicodeText::isValidUTF8(line)) << "the log stays text: " << platform::UnicodeText::escapingInvalidUTF8(line);
  }
}

}  // namespace
}  // namespace quillmere::testing_support
