// The in-place rename of a workspace window's title. WorkspaceRenameTextField is a single-line platform
// text field that takes the focus with its text selected once it is in a window, and ends exactly once,
// whichever comes first of Return, Escape, a click outside it in its window, the window resigning key or
// closing, and its removal (which still submits, on the next turn). WorkspaceTitleRenameField decides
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
#include "platform/ui/AppKitControls.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/View.h"

namespace quillmere {

class WorkspaceCatalogStore;
class WorkspaceSettingsRouter;

struct WorkspaceRenameTextField {
  std::string initialText;
  std::string placeholder;
  std::function<void(const std::string&)> onSubmit;
  std::function<void()> onCancel;

  // Focuses itself on the turn after it enters a window and tells its coordinator of every window change.
  class FocusingTextField final : public platform::ui::TextFieldView {
   public:
    explicit FocusingTextField(std::string text);
    ~FocusingTextField() override;
    std::function<void(platform::ui::Window*)> onWindowChange;
    void viewDidMoveToWindow() override;
    // False once the field is gone.
    std::weak_ptr<bool> liveness() const { return alive_; }

   private:
    std::shared_ptr<bool> alive_{std::make_shared<bool>(true)};
  };

  // The field's delegate: every way of ending lands here, and the first one wins.
  class Coordinator : public std::enable_shared_from_this<Coordinator> {
   public:
    Coordinator(std::function<void(const std::string&)> onSubmit, std::function<void()> onCancel);
    ~Coordinator();
    Coordinator(const Coordinator&) = delete;
    Coordinator& operator=(const Coordinator&) = delete;

    std::function<void(const std::string&)> onSubmit;
    std::function<void()> onCancel;

    // Watches clicks in `window` and its resign-key and will-close notifications.
    void attach(FocusingTextField& field, platform::ui::Window* window);
    void detach();
    // Takes the focus away, which submits; submits directly when that did not.
    void endEditing();
    // The field editor's commands: Return submits, Escape cancels; answers whether it was handled.
    bool doCommand(const std::string& selector);
    void textDidEndEditing();
    // The field left the screen: the text it held is submitted on the next turn.
    void finishOnDismantle(FocusingTextField& field);

    bool isDone() const { return isDone_; }
    bool isWatching() const { return mouseMonitor_.has_value() || !windowObservers_.empty(); }

   private:
    FocusingTextField* liveField() const;
    void finish();

    bool isDone_{false};
    FocusingTextField* field_{nullptr};
    std::weak_ptr<bool> fieldAlive_;
    std::optional<platform::Subscription> mouseMonitor_;
    std::vector<platform::ObserverToken> windowObservers_;
  };

  // The text a field holds now: its editor's while editing.
  static std::string currentText(platform::ui::TextFieldView& field);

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
