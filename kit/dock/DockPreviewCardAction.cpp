#include "kit/dock/DockPreviewCardAction.h"

namespace quillmere {

std::string_view dockPreviewCardActionName(DockPreviewCardAction action) {
  switch (action) {
    case DockPreviewCardAction::select: return "select";
    case DockPreviewCardAction::close: return "close";
    case DockPreviewCardAction::minimize: return "minimize";
    case DockPreviewCardAction::fullScreen: return "fullScreen";
  }
  return "select";
}

}  // namespace quillmere
