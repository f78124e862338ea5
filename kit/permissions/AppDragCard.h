// The application drag card of the guide panel: the application's icon, its name and a hand symbol, which
// the user drags into a System Settings privacy list. The drag carries the bundle's file URL in five
// pasteboard types. VoiceOver users get a press and an action that list the application without a drag.
//
//   AppDragCard{url, [&](bool active) { stepBack(active); }, [&] { listApp(); }}   // a declarative view
//
// AppDragSourceView owns the mouse handling and the drag session; the visible part (AppDragCardContent)
// is hosted inside it and never receives the mouse. Main thread.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/DraggingSession.h"
#include "platform/ui/PlatformView.h"
#include "platform/ui/View.h"

namespace quillmere {

namespace platform::ui {
class BodyContext;
}

// The name of the application at a bundle URL: "CFBundleDisplayName", else "CFBundleName" (non-empty
// texts of its information dictionary), else the file name without its extension.
std::string bundleDisplayName(const std::filesystem::path& bundleURL);

// The bundle's file URL in the five types a privacy list understands, in this order.
struct AppBundleDragPayload {
  static constexpr const char* fileURLType = "public.file-url";
  static constexpr const char* urlType = "public.url";
  static constexpr const char* filenamesType = "NSFilenamesPboardType";
  static constexpr const char* promisedFileURLType = "com.apple.pasteboard.promised-file-url";
  static constexpr const char* stringType = "public.utf8-plain-text";

  std::filesystem::path url;

  explicit AppBundleDragPayload(std::filesystem::path url) : url(std::move(url)) {}
  std::vector<std::string> writableTypes() const;
  // None for a type not offered.
  std::optional<platform::ui::PasteboardValue> propertyList(const std::string& type) const;
  std::vector<platform::ui::PasteboardEntry> entries() const;
  // "file://" and the path, with a trailing separator for a folder such as a bundle.
  std::string absoluteString() const;
};

struct AppDragCardContent {
  std::filesystem::path url;
  std::string displayName;
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const AppDragCardContent&, const AppDragCardContent&) = default;
};

// A press that turns into a drag once the pointer moved more than 5 points; at most one drag per press.
struct DragStartGate {
  platform::Point pressLocation;
  bool hasStarted{false};
};

class AppDragSourceView final : public platform::ui::PlatformView, public platform::ui::DraggingSource {
 public:
  static constexpr double dragThreshold = 5;
  static constexpr double dragImageSize = 52;
  static constexpr double minimumHeight = 44;

  explicit AppDragSourceView(std::filesystem::path url);
  ~AppDragSourceView() override;

  void update(const std::filesystem::path& url);
  const std::filesystem::path& url() const { return url_; }
  const std::string& displayName() const { return displayName_; }
  const std::optional<DragStartGate>& gesture() const { return gesture_; }
  std::function<void()> onRequestAccess;
  std::function<void(bool)> onDragActiveChanged;

  platform::Size intrinsicContentSize() const override;
  void layout() override;
  platform::ui::PlatformView* hitTest(platform::Point pointInSuperview) override;
  void mouseDown(const platform::ui::MouseEvent& e) override;
  void mouseDragged(const platform::ui::MouseEvent& e) override;
  void mouseUp(const platform::ui::MouseEvent& e) override;

  void draggingSessionWillBegin(platform::Point screenPoint) override;
  void draggingSessionEnded(platform::Point screenPoint, platform::ui::DragOperation operation) override;
  platform::ui::DragOperation sourceOperationMask() const override { return platform::ui::DragOperation::copy; }
  bool ignoresModifierKeys() const override { return true; }

  bool isAccessibilityElement() const override { return true; }
  std::string accessibilityRole() const override { return "AXButton"; }
  std::string accessibilityLabel() const override { return displayName_; }
  std::string accessibilityHelp() const override;
  bool accessibilityPerformPress() override;
  std::vector<CustomAction> accessibilityCustomActions() const override;

 private:
  platform::ui::HostingView* host_{nullptr};
  std::filesystem::path url_;
  std::string displayName_;
  std::optional<DragStartGate> gesture_;
  std::shared_ptr<AppDragSourceView*> self_{std::make_shared<AppDragSourceView*>(this)};
};

struct AppDragCard {
  std::filesystem::path url;
  std::function<void(bool)> onDragActiveChanged;
  std::function<void()> onRequestAccess;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  // The handlers change on every render; the card stays the same card for the same URL.
  friend bool operator==(const AppDragCard& a, const AppDragCard& b) { return a.url == b.url; }
};

}  // namespace quillmere
