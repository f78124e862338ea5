// ViewController and HostingController: the owner of a view that a window or a container shows
// (NSViewController, NSHostingController). A controller makes its view on first use (loadView) and keeps
// it until a window or a parent view takes it into its hierarchy (takeView); it still answers view() after
// that. A hosting controller's view is a HostingView around a declarative root. Main thread.
#pragma once

#include <memory>

#include "platform/ui/PlatformView.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewHost.h"

namespace quillmere::platform::ui {

class ViewController {
 public:
  ViewController() = default;
  virtual ~ViewController() = default;
  ViewController(const ViewController&) = delete;
  ViewController& operator=(const ViewController&) = delete;

  // Made on first use. Valid for as long as the hierarchy that took it keeps it.
  PlatformView& view();
  bool isViewLoaded() const { return viewPtr_ != nullptr; }
  // Hands the view to a hierarchy (once; later calls answer null).
  std::unique_ptr<PlatformView> takeView();

 protected:
  virtual std::unique_ptr<PlatformView> loadView() = 0;

 private:
  std::unique_ptr<PlatformView> view_;
  PlatformView* viewPtr_{nullptr};
};

// How a hosting controller lets its content size the window: the window's minimum and maximum content
// size follow the root's, or its content size follows the ideal size. Empty: the window decides.
enum HostingSizingOptions : unsigned {
  kHostingSizingNone = 0,
  kHostingSizingMinSize = 1 << 0,
  kHostingSizingIntrinsicContentSize = 1 << 1,
  kHostingSizingMaxSize = 1 << 2,
  kHostingSizingPreferredContentSize = 1 << 3,
};

class HostingController final : public ViewController {
 public:
  explicit HostingController(View root, ViewHostOptions options = {})
      : root_(std::move(root)), options_(std::move(options)) {}

  void setSizingOptions(unsigned options) { sizingOptions_ = options; }
  // The size the view starts at in place of its fitting size, for a view its container sizes anyway (a
  // split view's pane): nothing is laid out before it is shown at the size it gets.
  void setInitialSize(std::optional<Size> size) { initialSize_ = size; }
  HostingView& hostingView() { return static_cast<HostingView&>(view()); }

 protected:
  std::unique_ptr<PlatformView> loadView() override;

 private:
  View root_;
  ViewHostOptions options_;
  std::optional<Size> initialSize_;
  unsigned sizingOptions_{kHostingSizingMinSize | kHostingSizingIntrinsicContentSize | kHostingSizingMaxSize};
};

}  // namespace quillmere::platform::ui
