// PermissionWindowPresenting: what the permission coordinator needs of the permission window: show it,
// close it with a reason, and know whether it (or the guide panel of its guided flow) is on screen and
// whether it was set aside while the guide runs. Main thread.
#pragma once

#include <string>

namespace quillmere {

class PermissionWindowPresenting {
 public:
  virtual ~PermissionWindowPresenting() = default;

  // Hidden because the user started the guided flow; the window comes back when the guide closes.
  virtual bool isSetAsideForGuide() const = 0;
  // The window or its flow's guide panel is visible.
  virtual bool isPresenting() const = 0;
  // The guide panel of the window's flow controller exists and is visible.
  virtual bool isGuidePanelVisible() const = 0;
  // The flow controller's single grant check: ends a guided flow whose permission is now granted.
  virtual void checkGuideForGrant() = 0;
  virtual void show() = 0;
  virtual void close(const std::string& reason) = 0;
};

}  // namespace quillmere
