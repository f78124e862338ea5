/*
 * Plays the part of a script process: the launcher checks the file and gives each task its own
 * helper, write() cuts the input into lines for that helper, and schedule() sends the answers back
 * through the loop. TaskShared ties these together and is held by queued work too, so it can
 * outlive the task object; nothing is delivered after that object is destroyed.
 */
#include "platform/sim/SimScriptTask.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

namespace quillmere::sim {

namespace {

struct TaskShared {
  TaskShared(platform::MainLoop& loop, platform::ScriptTaskEvents events, std::shared_ptr<SimWindowHelper> helper)
      : loop(loop), events(std::move(events)), helper(std::move(helper)) {}

  platform::MainLoop& loop;
  platform::ScriptTaskEvents events;
  std::shared_ptr<SimWindowHelper> helper;
  // Queued work keeps this struct in memory, so this flag, not the pointer, decides whether it
  // still runs.
  bool alive{true};        // the ScriptTask object exists
  bool inputClosed{false};
  bool reading{true};
  // Bytes after the last newline, kept until a later write completes the line.
  std::string pendingInput;
  Duration lastOutputAt{0};  // answers leave in order: none before the one written before it
};

// Delivers `work` at `delay` from now, but never before what was scheduled earlier.
void schedule(const std::shared_ptr<TaskShared>& shared, Duration delay, std::function<void()> work) {
  Duration now = shared->loop.clock().uptime();
  // An answer due at 150 ms holds back a later one: written at 110 ms with no delay, that one is
  // also set for 150 ms and waits 40.
  Duration at = std::max(now + delay, shared->lastOutputAt);
  shared->lastOutputAt = at;
  shared->loop.after(at - now, [shared, work = std::move(work)] {
    if (shared->alive) work();
  });
}

class SimScriptTask final : public platform::ScriptTask {
 public:
  explicit SimScriptTask(std::shared_ptr<TaskShared> shared) : shared_(std::move(shared)) {}
  ~SimScriptTask() override {
    shared_->alive = false;
    // Releases whatever the callbacks captured now, even while queued work still holds the shared
    // state.
    shared_->events = {};
  }

  void write(std::string bytes) override {
    if (shared_->inputClosed) return;
    shared_->pendingInput += bytes;
    // One write may carry several lines or part of one: "ab\nc" handles "ab" and leaves "c"
    // pending.
    for (;;) {
      auto feed = shared_->pendingInput.find('\n');
      if (feed == std::string::npos) break;
      std::string line = shared_->pendingInput.substr(0, feed);
      shared_->pendingInput.erase(0, feed + 1);
      // The shared state owns the helper, so a strong pointer in a callback the helper keeps would
      // form a cycle.
      std::weak_ptr<TaskShared> weak = shared_;
      shared_->helper->handleLine(line, [weak](std::string answer, Duration delay) {
        auto shared = weak.lock();
        if (!shared) return;
        schedule(shared, delay, [shared, answer = std::move(answer)] {
          // Checked on delivery, so stopReading() also silences answers already scheduled. The
          // handler is copied because it may destroy the task, which clears events while the
          // handler is running.
          auto output = shared->reading ? shared->events.output : nullptr;
          if (output) output(answer);
        });
      });
    }
  }

  void closeInput() override {
    if (shared_->inputClosed) return;
    shared_->inputClosed = true;
    // The helper ends when it reads the end of its input, after its last answer.
    schedule(shared_, Duration(0), [shared = shared_] {
      auto output = shared->reading ? shared->events.output : nullptr;
      // An empty string marks the end of the output.
      if (output) output(std::string());
      // Read only after the output handler returns: if that handler destroyed the task, events is
      // empty and no completion follows. stopReading() does not suppress the completion.
      auto completion = shared->events.completion;
      if (completion) completion(std::nullopt);
    });
  }

  void stopReading() override { shared_->reading = false; }
  platform::PendingWork expectOutput() override { return {}; }
  pid_t processIdentifier() const override { return 0; }

 private:
  std::shared_ptr<TaskShared> shared_;
};

// Takes the first match, semicolon included. Nine digits at most keep stoll in range: "const
// VERSION = 12;" gives 12, ten digits give nothing, and so does an unreadable file.
std::optional<std::int64_t> declaredVersion(const std::filesystem::path& script) {
  std::ifstream in(script, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  static const std::regex declaration(R"(const VERSION = (\d{1,9});)");
  std::smatch match;
  std::string contents = text.str();
  if (!std::regex_search(contents, match, declaration)) return std::nullopt;
  return std::stoll(match[1].str());
}

}  // namespace

SimScriptTaskLauncher::SimScriptTaskLauncher(platform::MainLoop& loop, Desktop& desktop) : loop_(loop), desktop_(desktop) {}
SimScriptTaskLauncher::~SimScriptTaskLauncher() = default;

platform::Expected<std::unique_ptr<platform::ScriptTask>, platform::ScriptTaskError> SimScriptTaskLauncher::start(
    const std::filesystem::path& script, std::vector<std::string>, platform::ScriptTaskEvents events) {
  // Existence is tested first so that a missing file reports ENOENT rather than EACCES.
  if (::access(script.c_str(), F_OK) != 0) return platform::unexpected(platform::ScriptTaskError{ENOENT, "No such file or directory"});
  if (::access(script.c_str(), X_OK) != 0) return platform::unexpected(platform::ScriptTaskError{EACCES, "Permission denied"});
  auto helper = std::make_shared<SimWindowHelper>(desktop_);
  // A copy: later changes to the launcher's settings do not reach this task. The version must be
  // set after it, or the copy would overwrite it.
  helper->settings() = settings_;
  helper->settings().version = declaredVersion(script);
  current_ = helper;
  ++startCount_;
  auto shared = std::make_shared<TaskShared>(loop_, std::move(events), std::move(helper));
  return std::unique_ptr<platform::ScriptTask>(std::make_unique<SimScriptTask>(std::move(shared)));
}

// Null before the first start and once the last task's shared state is gone. The pointer does not
// keep the helper alive, so fetch it again rather than storing it.
SimWindowHelper* SimScriptTaskLauncher::currentHelper() {
  auto helper = current_.lock();
  return helper.get();
}

}  // namespace quillmere::sim
