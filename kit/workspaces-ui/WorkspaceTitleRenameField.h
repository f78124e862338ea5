// The in-place rename of a workspace window's title. WorkspaceRenameTextField is the view layer's
// single-line text field, which takes the focus with its text selected once it is on screen and ends
// exactly once, whichever comes first of Return, Escape, a click outside it in its window, the window
// resigning key or closing, and its removal (which still submits, on the next turn). WorkspaceTitleRenameField decides
// what a finished edit writes: a trimmed new name, only while the router still renames this workspace.
// Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/vocabulary/ActionID.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/runloop/Subscription.h"
#include "platform/foundation/Geometry.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/View.h"

namespace quillmere::platform::ui {
class ViewHost;
class Window;
}  // namespace quillmere::platform::ui

namespace quillmere {

class WorkspaceCatalogStore;
class WorkspaceSettingsRouter;

struct WorkspaceRenameTextField {
  std::string initialText;
  std::string placeholder;
  std::function<void(const std::string&)> onSubmit;
  std::function<void()> onCancel;

  // Every way of ending lands here, and the first one wins: afterwards nothing more is delivered and no
  // monitor or observer stays installed.
  class Coordinator : public std::enable_shared_from_this<Coordinator> {
   public:
    Coordinator(std::function<void(const std::string&)> onSubmit, std::function<void()> onCancel);
    ~Coordinator();
    Coordinator(const Coordinator&) = delete;
    Coordinator& operator=(const Coordinator&) = delete;

    std::function<void(const std::string&)> onSubmit;
    std::function<void()> onCancel;
    // The text the field holds now.
    std::function<std::string()> currentText;
    // The field's rectangle in its window (points, y down).
    std::function<platform::Rect()> fieldFrame;
    // Takes the focus away from the field.
    std::function<void()> resignFocus;

    // Watches clicks in `window` and its resign-key and will-close notifications; a field moving between
    // windows never keeps the old window's watchers.
    void attach(platform::ui::Window* window);
    void detach();
    // A click outside the field, the window resigning key or closing: the text is submitted.
    void endEditing();
    // Return submits, Escape cancels.
    void submit();
    void cancel();
    // The field lost the focus by other means.
    void textDidEndEditing();
    // The field left the screen: the text it held is submitted on the next turn.
    void finishOnDismantle();

    bool isDone() const { return isDone_; }

   private:
    std::string text() const { return currentText ? currentText() : std::string(); }
    bool finish();

    bool isDone_{false};
    std::optional<platform::Subscription> mouseMonitor_;
    std::vector<platform::ObserverToken> windowObservers_;
  };

  // The window whose content hosts `host`; none while it is in none.
  static platform::ui::Window* windowHosting(const platform::ui::ViewHost& host);

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

struct WorkspaceTitleRenameField {
  ActionID workspaceID;
  std::string name;
  WorkspaceSettingsRouter* router{nullptr};
  WorkspaceCatalogStore* store{nullptr};

  // The end of a rename with the entered text: writes the trimmed name (clearing the automatic-name
  // mark) only while the router renames this workspace and the text is new; a failed write is the
  // router's notice.
  void commit(const std::string& entered) const;
  void cancel() const;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
