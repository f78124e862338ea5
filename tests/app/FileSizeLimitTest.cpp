// Both executables under a file-size limit (ulimit -f): a write past the limit fails with EFBIG instead of
// ending the process with SIGXFSZ, so an export or an import that needs more refuses in words, as on a
// full disk, and the library keeps what it held.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "tests/app/ChildProcess.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using Child = testing::ChildProcess;

constexpr rlim_t kLimit = 64 * 1024;

// A library backup of 400 custom layouts: its export is several times the limit.
std::string largeBackup() {
  auto doc = nlohmann::json::parse(R"({
    "version": 1, "layouts": [], "workspaces": [],
    "palette": {"actions": [], "customRelativeX": 0.5, "customRelativeY": 0.0, "followsMouse": false},
    "shortcuts": {}, "gestures": {"bindings": {}, "levels": [null, "control"]},
    "triggerSettings": {"gestureTriggerModifier": "option", "triggerKeyboardEnabled": true, "triggerHotkeyEnabled": true,
      "triggerTrackpadGestureEnabled": true, "triggerMouseGestureEnabled": true, "triggerPaletteEnabled": true,
      "gesturePresentation": "animated", "keyboardPresentation": "animated", "palettePresentation": "previewFirst"},
    "behavior": {"switcherEnabled": false}})");
  for (int i = 0; i < 400; ++i) {
    char id[64];
    std::snprintf(id, sizeof id, "layout.place.custom.00000000-0000-4000-8000-%012d", i);
    doc["layouts"].push_back({{"actionID", id},
                              {"name", "Layout " + std::to_string(i) + " " + std::string(150, 'x')},
                              {"gridRect", {{"x", 0}, {"y", 0}, {"width", 6}, {"height", 12}}}});
  }
  return doc.dump();
}

// Runs quillmere-sim on `script` with its standard error on the output, under the limit when asked.
struct SimulatorRun {
  std::optional<int> status;
  std::string output;
};
SimulatorRun runSimulator(const fs::path& home, const fs::path& script, bool limited) {
  const fs::path simulator = testing::builtProgram("quillmere-sim");
  const std::vector<std::string> arguments = {"-c", "exec \"$0\" \"$@\" 2>&1", simulator.string(), "--home", home.string(),
                                              script.string()};
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  if (limited) {
    rlimit lowered = saved;
    lowered.rlim_cur = kLimit;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  // The child inherits the limit when it is made; this process has it back at once.
  Child child("/bin/sh", arguments);
  if (limited) ::setrlimit(RLIMIT_FSIZE, &saved);
  SimulatorRun run;
  run.status = child.waitForExit(std::chrono::seconds(60));
  run.output = child.output();
  return run;
}

TEST(FileSizeLimit, AnExportOrImportPastTheLimitRefusesInWordsAndTheLibraryStays) {
  platform::TemporaryDirectory dir{"quillmere-file-size"};
  const fs::path home = dir.path() / "home";
  const fs::path backup = dir.path() / "large.json";
  const fs::path exported = dir.path() / "exported.json";
  ASSERT_TRUE(platform::writeFileAtomically(backup, largeBackup()));
  auto script = [&](const std::string& name, const std::string& text) {
    const fs::path path = dir.path() / name;
    EXPECT_TRUE(platform::writeFileAtomically(path, text));
    return path;
  };
  const auto import = script("import.qms", "library import " + backup.string() + "\n");
  const auto exportScript = script("export.qms", "library export " + exported.string() + "\n");
  const auto summary = script("summary.qms", "library summary\n");

  SimulatorRun first = runSimulator(home, import, false);
  ASSERT_EQ(first.status, std::optional<int>(0)) << first.output;

  struct Case {
    const char* name;
    fs::path script;
    const char* says;
  };
  const Case cases[] = {{"export", exportScript, "library export: "}, {"import", import, "library import: "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimulatorRun limited = runSimulator(home, c.script, true);
    ASSERT_TRUE(limited.status.has_value());
    EXPECT_NE(*limited.status, 128 + SIGXFSZ) << "ended by the signal\n" << limited.output;
    EXPECT_NE(*limited.status, 0) << "reported as done\n" << limited.output;
    EXPECT_NE(limited.output.find(c.says), std::string::npos) << limited.output;
    EXPECT_FALSE(fs::exists(exported)) << "a part of the export was left";
    SimulatorRun after = runSimulator(home, summary, false);
    ASSERT_EQ(after.status, std::optional<int>(0)) << after.output;
    EXPECT_NE(after.output.find("layoutRecord 400"), std::string::npos) << after.output;
  }
}

}  // namespace
}  // namespace quillmere
