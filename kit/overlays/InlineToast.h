// Inline toasts: a settings or workspace view reports an outcome by putting an InlineToastMessage in a
// binding; inlineToast() shows it at once in the shared runtime toast window, on the screen of the window
// that hosts the view, and sets the binding back to none. libraryWriteFailureToast() does the same for
// the one shared failure message of library writes. Main thread.
//
//   View pane = inlineToast(content, message.binding());
//   View window = libraryWriteFailureToast(detail, LibraryWriteFeedback::shared());
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "kit/overlays/RuntimeToastContent.h"
#include "kit/ui/InlineToastMessage.h"
#include "kit/ui/LibraryWriteFeedback.h"
#include "platform/ui/PlatformView.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"

namespace quillmere {

// Finds the window a view is in: an empty represented view behind it notes the window it moves into.
struct HostWindowReader {
  // Names the window by its number, so it never keeps the window alive; 0 while in none.
  struct Box {
    std::uint32_t windowNumber{0};
    platform::ui::Window* window() const;
  };

  class ProbeView final : public platform::ui::PlatformView {
   public:
    std::shared_ptr<Box> box;
    void viewDidMoveToWindow() override;
  };

  std::shared_ptr<Box> box;
  platform::ui::View view() const;
};

RuntimeToastContent::Kind runtimeToastKind(InlineToastMessage::Kind kind);
// Shows the message on the screen of the box's window (else where the presenter falls back to).
void presentInlineToast(const InlineToastMessage& message, const HostWindowReader::Box& host);

platform::ui::View inlineToast(platform::ui::View content, platform::ui::Binding<std::optional<InlineToastMessage>> message);
platform::ui::View libraryWriteFailureToast(platform::ui::View content, LibraryWriteFeedback& feedback);

}  // namespace quillmere
