/*
 * Turns a message placed in a binding into a toast on the screen of the window that hosts the
 * view. An empty probe view behind the content notes that window's number in a shared box, and a
 * change of message id makes the modifier read the box, present the toast and clear the binding.
 * The library-write variant runs the same path over the feedback object's one message.
 */
#include "kit/overlays/InlineToast.h"

#include "kit/overlays/RuntimeToastPresenter.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/Window.h"

namespace quillmere {

namespace ui = platform::ui;

namespace {

struct InlineToastModifier {
  ui::View content;
  ui::Binding<std::optional<InlineToastMessage>> message;

  ui::View body(ui::BodyContext& ctx) const {
    auto host = ctx.stateObject<HostWindowReader::Box>([] { return std::make_shared<HostWindowReader::Box>(); });
    const std::optional<InlineToastMessage> current = message.get();
    // The id is the change key, so two messages with equal text still count as two. Clearing the
    // binding changes the key to none; a run that finds no message returns early.
    const std::optional<UUID> id = current ? std::optional<UUID>(current->id) : std::nullopt;
    auto binding = message;
    return content.background(HostWindowReader{host}.view())
        .onChange(
            id,
            [binding, host] {
              auto shown = binding.get();
              if (!shown) return;
              presentInlineToast(*shown, *host);
              // Consumed also when nothing could be shown.
              binding.set(std::nullopt);
            },
            true);
  }
  // Never equal, not even to itself, so a comparison cannot pass an update off as unchanged.
  friend bool operator==(const InlineToastModifier&, const InlineToastModifier&) { return false; }
};

}  // namespace

// Looked up anew at each call, because the box holds only a number; 0 skips the lookup.
ui::Window* HostWindowReader::Box::window() const { return windowNumber ? ui::Window::withNumber(windowNumber) : nullptr; }

void HostWindowReader::ProbeView::viewDidMoveToWindow() {
  ui::PlatformView::viewDidMoveToWindow();
  if (!box) return;
  ui::Window* w = window();
  box->windowNumber = w ? w->windowNumber() : 0;
}

ui::View HostWindowReader::view() const {
  auto filled = box;
  return ui::PlatformViewRepresentable(
      [filled] {
        auto probe = std::make_unique<ProbeView>();
        probe->box = filled;
        return probe;
      },
      [filled](ui::PlatformView& view) {
        // An update may bring another box than the one filled on the move into the window, so box
        // and number are both written again.
        auto& probe = static_cast<ProbeView&>(view);
        probe.box = filled;
        ui::Window* w = probe.window();
        filled->windowNumber = w ? w->windowNumber() : 0;
      })
      .accessibilityHidden();  // an empty probe, nothing assistive technology should meet
}

RuntimeToastContent::Kind runtimeToastKind(InlineToastMessage::Kind kind) {
  switch (kind) {
    case InlineToastMessage::Kind::success: return RuntimeToastContent::Kind::done;
    case InlineToastMessage::Kind::warning: return RuntimeToastContent::Kind::partial;
    case InlineToastMessage::Kind::failure: return RuntimeToastContent::Kind::failed;
    case InlineToastMessage::Kind::info: return RuntimeToastContent::Kind::info;
  }
  return RuntimeToastContent::Kind::info;
}

void presentInlineToast(const InlineToastMessage& message, const HostWindowReader::Box& host) {
  const RuntimeToastContent content(runtimeToastKind(message.kind), message.title, message.subtitle);
  std::optional<platform::Screen> screen;
  // Stays empty when the host is in no window or its number finds none.
  if (ui::Window* w = host.window()) screen = w->screen();
  RuntimeToastPresenter::shared().present(content, screen);
}

ui::View inlineToast(ui::View content, ui::Binding<std::optional<InlineToastMessage>> message) {
  return ui::View(InlineToastModifier{std::move(content), std::move(message)});
}

ui::View libraryWriteFailureToast(ui::View content, LibraryWriteFeedback& feedback) {
  LibraryWriteFeedback* f = &feedback;  // process-wide: outlives every view
  // Holds no copy: reading and clearing both go to the feedback object, so views sharing it
  // consume one message between them.
  ui::Binding<std::optional<InlineToastMessage>> message([f] { return f->message(); },
                                                         [f](std::optional<InlineToastMessage> m) { f->setMessage(std::move(m)); });
  return inlineToast(std::move(content), std::move(message));
}

}  // namespace quillmere
