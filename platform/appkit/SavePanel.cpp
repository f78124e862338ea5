#include "platform/appkit/SavePanel.h"

#include <system_error>

#include "platform/foundation/FileLocations.h"

namespace quillmere::platform {

namespace {
SavePanel* gInstalled = nullptr;
}  // namespace

SavePanel& SavePanel::shared() {
  if (gInstalled) return *gInstalled;
  static SimSavePanel cancelling;
  return cancelling;
}

void SavePanel::install(SavePanel* panel) { gInstalled = panel; }
SavePanel* SavePanel::installed() { return gInstalled; }

SavePanelResult SimSavePanel::runModal(const SavePanelOptions& options) {
  shown_.push_back(options);
  Answer answer = standing_;
  if (!queued_.empty()) {
    answer = std::move(queued_.front());
    queued_.pop_front();
  }
  std::filesystem::path chosen;
  switch (answer.kind) {
    case Answer::Kind::cancel:
      return {ModalResponse::cancel, std::nullopt};
    case Answer::Kind::okWithoutURL:
      return {ModalResponse::ok, std::nullopt};
    case Answer::Kind::confirm:
      chosen = options.directory.value_or(std::filesystem::current_path()) / options.nameFieldStringValue;
      break;
    case Answer::Kind::confirmAt:
      chosen = answer.path;
      break;
  }
  if (chosen.has_parent_path()) (void)FileLocations::createDirectories(chosen.parent_path());
  return {ModalResponse::ok, chosen};
}

}  // namespace quillmere::platform
