/*
 * Chooses the process's open panel and implements the simulated one. Callers reach a panel through
 * shared(), which falls back to one that cancels. The simulated panel takes its answers from the
 * save panel and records there too, so both kinds of panel share one queue and one history. Sheet
 * and modeless answers arrive through the main loop when there is one.
 */
#include "platform/appkit/OpenPanel.h"

#include "platform/Platform.h"
#include "platform/runloop/MainLoop.h"

namespace quillmere::platform {

namespace {

// Not owned: an installed panel must outlive its installation. Null selects the cancelling
// default.
OpenPanel* gInstalled = nullptr;

class CancellingOpenPanel final : public OpenPanel {
 public:
  // A default result is a cancel with no files.
  OpenPanelResult runModal(const OpenPanelOptions&) override { return {}; }
  void beginSheetModal(const PanelSheetHost&, const OpenPanelOptions&, std::function<void(OpenPanelResult)> completion) override {
    MainLoop* loop = Platform::installed() ? Platform::current().mainLoop : nullptr;
    if (!loop) return completion({});
    // Posting keeps the completion from running inside the caller's own call.
    loop->post([completion = std::move(completion)] { completion({}); });
  }
  void begin(const OpenPanelOptions& options, std::function<void(OpenPanelResult)> completion) override {
    beginSheetModal({}, options, std::move(completion));
  }
};

// The answer on the installed platform's next main-loop turn, else at once.
void answerLater(std::function<void(OpenPanelResult)> completion, OpenPanelResult result) {
  MainLoop* loop = Platform::installed() ? Platform::current().mainLoop : nullptr;
  if (!loop) return completion(std::move(result));
  // The lambda is mutable so that the captured result can be moved out; captures are const
  // otherwise.
  loop->post([completion = std::move(completion), result = std::move(result)]() mutable { completion(std::move(result)); });
}

}  // namespace

OpenPanel& OpenPanel::shared() {
  if (gInstalled) return *gInstalled;
  static CancellingOpenPanel cancelling;
  return cancelling;
}

void OpenPanel::install(OpenPanel* panel) { gInstalled = panel; }
OpenPanel* OpenPanel::installed() { return gInstalled; }

OpenPanelResult SimOpenPanel::runModal(const OpenPanelOptions& options) { return answer(options, std::nullopt); }

void SimOpenPanel::beginSheetModal(const PanelSheetHost& host, const OpenPanelOptions& options,
                                   std::function<void(OpenPanelResult)> completion) {
  // The answer is taken and recorded at once and only its delivery waits, so two panels opened in
  // a row use up queued answers in the order they were opened.
  answerLater(std::move(completion), answer(options, host));
}

void SimOpenPanel::begin(const OpenPanelOptions& options, std::function<void(OpenPanelResult)> completion) {
  answerLater(std::move(completion), answer(options, std::nullopt));
}

OpenPanelResult SimOpenPanel::answer(const OpenPanelOptions& options, std::optional<PanelSheetHost> sheet) {
  // Uses up one queued answer, which a later save panel will then not see.
  SimSavePanel::Answer answer = answers_.takeAnswer();
  SimPanelRecord seen;
  seen.kind = SimPanelRecord::Kind::open;
  seen.allowedContentTypes = options.allowedContentTypes;
  seen.sheet = sheet;
  seen.directory = options.directory;
  seen.level = options.level;
  // Starts as a cancel, so the answer kinds not tested below need no branch.
  OpenPanelResult result;
  if (answer.kind == SimSavePanel::Answer::Kind::confirmAt) {
    seen.chosen = answer.path;
    result = {ModalResponse::ok, {answer.path}};
  } else if (answer.kind == SimSavePanel::Answer::Kind::okWithoutURL) {
    result = {ModalResponse::ok, {}};
  }
  // Recorded last, once the chosen path is filled in, because the record is moved away and a
  // listener may read it immediately.
  answers_.record(std::move(seen));
  return result;
}

}  // namespace quillmere::platform
