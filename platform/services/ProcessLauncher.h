// ProcessLauncher: opening an application by its bundle (the workspace's open-application call), with a
// completion that receives the failure's description or none. The completion always runs on the main
// loop, on a later turn. SimProcessLauncher records each launch and answers with the error a test sets.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillmere::platform {

class MainLoop;

struct BundleOpenConfiguration {
  // Start a second copy even though one is running.
  bool createsNewApplicationInstance{false};
  std::vector<std::string> arguments;
  friend bool operator==(const BundleOpenConfiguration&, const BundleOpenConfiguration&) = default;
};

class ProcessLauncher {
 public:
  using Completion = std::function<void(std::optional<std::string> error)>;
  virtual ~ProcessLauncher() = default;
  // Where the program's own bundle lies (what a relaunch opens).
  virtual std::filesystem::path mainBundlePath() const = 0;
  virtual void openApplication(const std::filesystem::path& bundle, const BundleOpenConfiguration& configuration,
                               Completion completion) = 0;
};

class SimProcessLauncher final : public ProcessLauncher {
 public:
  struct Launch {
    std::filesystem::path bundle;
    BundleOpenConfiguration configuration;
    friend bool operator==(const Launch&, const Launch&) = default;
  };

  explicit SimProcessLauncher(MainLoop& loop) : loop_(loop) {}
  std::filesystem::path mainBundlePath() const override { return mainBundlePath_; }
  void openApplication(const std::filesystem::path& bundle, const BundleOpenConfiguration& configuration,
                       Completion completion) override;

  // The next launches fail with this description; none: they succeed.
  void setLaunchError(std::optional<std::string> error) { error_ = std::move(error); }
  void setMainBundlePath(std::filesystem::path path) { mainBundlePath_ = std::move(path); }
  // Told of every launch that succeeds, on the turn after its completion (a relaunch of the program).
  void setLaunchObserver(std::function<void(const Launch&)> observer) { observer_ = std::move(observer); }
  // Every launch asked for, in order (a failed one included).
  const std::vector<Launch>& launches() const { return launches_; }

 private:
  MainLoop& loop_;
  std::optional<std::string> error_;
  std::vector<Launch> launches_;
  std::function<void(const Launch&)> observer_;
  std::filesystem::path mainBundlePath_{"/Applications/Quillmere.app"};
};

}  // namespace quillmere::platform
