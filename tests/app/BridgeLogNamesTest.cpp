// The diagnostic log after a sandboxed run names the operation each line belongs to, as the log's readers
// look it up, also for lines written inside callbacks: the System Events bridge's lines, the analytics
// recorder's and its configuration store's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/sim/ScriptHost.h"
#include "core/backends/SystemEventsWindowBridge.h"
#include "core/services/DiagnosticLogFile.h"
#include "core/services/Logger.h"
#include "kit/analytics/AnalyticsConfigurationStore.h"
#include "kit/analytics/ProductAnalytics.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/TemporaryDirectory.h"

namespace quillmere::simhost {
namespace {

namespace fs = std::filesystem;

// The lines of the log file that hold `message`.
std::vector<std::string> linesWith(const fs::path& file, const std::string& message) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (line.find(message) != std::string::npos) lines.push_back(line);
  return lines;
}

TEST(BridgeLogNames, EachLineNamesItsOperation) {
  platform::TemporaryDirectory home("quillmere-log-names"), logs("quillmere-log-names-logs");
  std::ostringstream out, err;
  {
    Logger::Options o;
    o.debuggerAttached = true;
    o.echoToStandardOutput = false;
    o.diagnosticFile.emplace(logs.path());
    Logger logger(std::move(o));
    Logger::ScopedShared shared(logger);
    ScriptOptions options;
    options.home = home.path().string();
    options.flavour = "sandboxed";
    ScriptHost host(out, err, options);
    for (const char* line : {"display add 1440x900", "app launch com.example.editor name \"Editor\"",
                             "window open com.example.editor \"Notes\" 100,100,800,600",
                             "bridge frame \"Notes\" 0,24,720,812"}) {
      ASSERT_TRUE(host.runLine(line, 1)) << line << ": " << err.str();
    }
    // A helper script that others may change is not run: the queue's pump refuses it.
    const auto script = SystemEventsWindowBridge::installedScriptURL(SystemEventsWindowBridge::applicationScriptsFolder());
    ASSERT_TRUE(script);
    fs::permissions(*script, fs::perms::group_write, fs::perm_options::add);
    ASSERT_TRUE(host.runLine("bridge frame \"Notes\" 10,30,500,400", 2)) << err.str();
    // The program itself in front: the target lookup skips it.
    host.platform().ownApplication().activate(true);
    host.loop().runUntilIdle();
    EXPECT_FALSE(SystemEventsWindowBridge::targetPID());

    // What the analytics recorder and its configuration store cannot encode is logged, not written.
    platform::UserDefaultsSystem::Options defaultsOptions;
    defaultsOptions.preferencesDirectory = home.path() / "Preferences";
    auto system = std::make_shared<platform::UserDefaultsSystem>(defaultsOptions);
    std::shared_ptr<platform::UserDefaults> defaults(system, &system->standard());
    AnalyticsConfigurationStore store(defaults);
    store.recordNewVersion("bad\xff", "f", "existing");
    store.save();
    ProductAnalytics::Dependencies d;
    d.defaults = defaults;
    d.launchID = "bad\xff";
    d.elapsedSeconds = [] { return std::int64_t{1}; };
    d.now = [] { return platform::WallTime{}; };
    ProductAnalytics recorder(std::move(d));
    recorder.recordProcessSummary(false);
  }
  const fs::path file = logs.path() / DiagnosticLogFile::fileName;
  ASSERT_TRUE(fs::exists(file));
  struct Row {
    const char* message;
    const char* function;
  };
  const Row rows[] = {
      {"[SE] installed window helper at ", "installScript()"},
      {"[SE] window helper version ", "verifyScriptVersion(at:)"},
      {" ok in ", "finish(op:value:error:startedAt:)"},
      {"[SE] skipped \u2014 Quillmere itself is frontmost", "frontmostTargetPID()"},
      {"only the user can write; not running it", "pump()"},
      {"[ProductAnalytics] Could not encode observation", "saveObservation()"},
      {"[ProductAnalytics] Could not encode configuration versions", "save()"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message);
    const auto lines = linesWith(file, row.message);
    ASSERT_FALSE(lines.empty());
    for (const auto& line : lines) {
      if (line.find("readback") != std::string::npos) continue;  // the verified write's own line
      EXPECT_NE(line.find("] " + std::string(row.function) + " - "), std::string::npos) << line;
      EXPECT_EQ(line.find("operator()"), std::string::npos) << line;
    }
  }
}

}  // namespace
}  // namespace quillmere::simhost
