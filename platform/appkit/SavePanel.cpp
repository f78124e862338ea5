/*
 * Chooses the process's save panel and implements the simulated one. Each showing notes its
 * options, takes one answer, works out the path, records what was seen and returns the result.
 * Modal runs return it directly, while sheets hand it over through the main loop if there is one.
 * takeAnswer and record also serve the simulated open panel.
 */
#include "platform/appkit/SavePanel.h"

#include <system_error>

#include "platform/Platform.h"
#include "platform/foundation/FileLocations.h"
#include "platform/runloop/MainLoop.h"

namespace quillmere::platform {

namespace {
// Not owned; whoever installs a panel keeps it alive until another, or null, is installed.
SavePanel* gInstalled = nullptr;
}  // namespace

SavePanel& SavePanel::shared() {
  if (gInstalled) return *gInstalled;
  // Created on the first call that finds nothing installed, then shared for the rest of the
  // process, along with its queue and records.
  static SimSavePanel cancelling;
  return cancelling;
}

void SavePanel::install(SavePanel* panel) { gInstalled = panel; }
SavePanel* SavePanel::installed() { return gInstalled; }

SavePanelResult SimSavePanel::runModal(const SavePanelOptions& options) { return answer(options, std::nullopt); }

void SimSavePanel::beginSheetModal(const PanelSheetHost& host, const SavePanelOptions& options,
                                   std::function<void(SavePanelResult)> completion) {
  // Settled before posting, so the record and any created folder exist when this call returns,
  // even though the completion runs later.
  SavePanelResult result = answer(options, host);
  MainLoop* loop = Platform::installed() ? Platform::current().mainLoop : nullptr;
  if (!loop) {
    completion(std::move(result));
    return;
  }
  loop->post([completion = std::move(completion), result = std::move(result)]() mutable { completion(std::move(result)); });
}

SimSavePanel::Answer SimSavePanel::takeAnswer() {
  // The standing answer is copied and never used up; it applies whenever the queue is empty. With
  // one answer queued, the first panel gets that and the next gets the standing one.
  Answer answer = standing_;
  if (!queued_.empty()) {
    answer = std::move(queued_.front());
    queued_.pop_front();
  }
  return answer;
}

void SimSavePanel::record(SimPanelRecord record) {
  records_.push_back(std::move(record));
  // Called after the record is stored, so the listener finds it already in the history.
  if (listener_) listener_(records_.back());
}

// The listener stays registered through a reset.
void SimSavePanel::reset() {
  queued_.clear();
  standing_ = Answer::cancel();
  shown_.clear();
  records_.clear();
}

SavePanelResult SimSavePanel::answer(const SavePanelOptions& options, std::optional<PanelSheetHost> sheet) {
  shown_.push_back(options);
  Answer answer = takeAnswer();
  SimPanelRecord seen;
  seen.kind = SimPanelRecord::Kind::save;
  seen.proposedName = options.nameFieldStringValue;
  seen.allowedContentTypes = options.allowedContentTypes;
  seen.sheet = sheet;
  std::filesystem::path chosen;
  switch (answer.kind) {
    case Answer::Kind::cancel:
      record(std::move(seen));
      return {ModalResponse::cancel, std::nullopt};
    case Answer::Kind::okWithoutURL:
      record(std::move(seen));
      return {ModalResponse::ok, std::nullopt};
    // The proposed name is joined to a folder: directory "/tmp/out" and name "a.txt" give
    // "/tmp/out/a.txt".
    case Answer::Kind::confirm:
      // A panel that proposes no folder opens on the user's own files, never the working directory.
      if (options.directory) chosen = *options.directory / options.nameFieldStringValue;
      else if (Platform::installed() && Platform::current().files) chosen = Platform::current().files->root() / options.nameFieldStringValue;
      else chosen = std::filesystem::current_path() / options.nameFieldStringValue;
      break;
    case Answer::Kind::confirmAt:
      chosen = answer.path;
      break;
  }
  // A bare file name has no parent and skips this. The outcome is ignored, so the answer is OK
  // even if the folder could not be made.
  if (chosen.has_parent_path()) (void)FileLocations::createDirectories(chosen.parent_path());
  // Copied, not moved, because the path is still needed for the result after the record is given
  // away.
  seen.chosen = chosen;
  record(std::move(seen));
  return {ModalResponse::ok, chosen};
}

}  // namespace quillmere::platform
