// Runs every script under tests/app/scenarios through the script host and compares what it printed with
// the files beside it: NAME.out (standard output, exact), NAME.err (standard error, exact; none: empty),
// NAME.code (the exit code; none: 0), NAME.flavour (the flavour the script runs in; none: "full", as
// quillmere-sim's --flavour does) and NAME.login (present: the desktop starts the program as a login item,
// as --launched-at-login does). As CTest's quillmere-sim runs do, a script runs from its own folder, so
// it names the files beside it by their names, and its home folder is written as $HOME. Random ids the
// program writes (iCloud record names, the ids of new cycles) differ on every run: standard output shows
// them as UUID-1, UUID-2, ... by first appearance, so a script's expectations still say which lines name the same
// record. Ids that NAME.out spells out (display UUIDs the simulated desktop or the script gives) are fixed
// and stay as printed.
#include <gtest/gtest.h>
#include "quillmere_source_dir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/sim/ScriptHost.h"
#include "platform/foundation/TemporaryDirectory.h"

namespace quillmere::simhost {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

std::string numberRandomIDs(const std::string& text, const std::string& expected) {
  static const std::regex id("[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}");
  std::map<std::string, std::string> names;
  std::string out;
  auto last = text.cbegin();
  for (std::sregex_iterator it(text.begin(), text.end(), id), end; it != end; ++it) {
    out.append(last, (*it)[0].first);
    last = (*it)[0].second;
    if (expected.find(it->str()) != std::string::npos) {
      out += it->str();
      continue;
    }
    auto [name, added] = names.try_emplace(it->str(), "UUID-" + std::to_string(names.size() + 1));
    out += name->second;
  }
  out.append(last, text.cend());
  return out;
}

std::string writeHomeAsVariable(std::string text, const std::string& home) {
  const std::string variable = "$HOME";
  for (size_t at = text.find(home); at != std::string::npos; at = text.find(home, at + variable.size()))
    text.replace(at, home.size(), variable);
  return text;
}

// The working folder for one script's run, given back however the run ends.
class WorkingFolder {
 public:
  explicit WorkingFolder(const fs::path& folder) : previous_(fs::current_path()) { fs::current_path(folder); }
  ~WorkingFolder() { fs::current_path(previous_); }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  fs::path previous_;
};

TEST(Scenarios, EachScriptPrintsWhatItsFilesSay) {
  const fs::path folder = fs::path(QUILLMERE_SOURCE_DIR) / "tests/app/scenarios";
  std::vector<fs::path> scripts;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".qms") scripts.push_back(entry.path());
  std::sort(scripts.begin(), scripts.end());
  ASSERT_FALSE(scripts.empty());
  // Snapshots the scripts take land in the build tree, beside this test, not among the scripts.
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && !std::getenv("QUILLMERE_SNAPSHOTS")) {
    const fs::path snapshots = exe.parent_path() / "scenario-snapshots";
    fs::create_directories(snapshots, ec);
    setenv("QUILLMERE_SNAPSHOTS", snapshots.c_str(), 1);
  }
  for (const auto& script : scripts) {
    SCOPED_TRACE(script.filename().string());
    fs::path out = script, err = script, code = script, flavour = script, login = script;
    out.replace_extension(".out");
    err.replace_extension(".err");
    code.replace_extension(".code");
    flavour.replace_extension(".flavour");
    login.replace_extension(".login");
    ASSERT_TRUE(fs::exists(out)) << "missing " << out;
    std::ostringstream stdoutText, stderrText;
    std::ifstream in(script);
    int exitCode = 0;
    std::string printed, complained;
    {
      // Each script starts on a fresh machine: its own library and preferences.
      platform::TemporaryDirectory home("quillmere-scenario");
      ScriptOptions options;
      options.home = home.path().string();
      options.launchedAtLogin = fs::exists(login);
      if (fs::exists(flavour)) {
        std::istringstream words(slurp(flavour));
        words >> options.flavour;
      }
      {
        WorkingFolder here(folder);
        ScriptHost host(stdoutText, stderrText, std::move(options));
        exitCode = host.run(in);
      }
      printed = writeHomeAsVariable(stdoutText.str(), home.path().string());
      complained = writeHomeAsVariable(stderrText.str(), home.path().string());
    }
    const std::string expected = slurp(out);
    EXPECT_EQ(numberRandomIDs(printed, expected), expected);
    EXPECT_EQ(complained, fs::exists(err) ? slurp(err) : std::string());
    EXPECT_EQ(exitCode, fs::exists(code) ? std::stoi(slurp(code)) : 0);
  }
}

}  // namespace
}  // namespace quillmere::simhost
