#include "platform/ui/SheetWindow.h"

#include "platform/ui/EventDelivery.h"

namespace quillmere::platform::ui {

std::unique_ptr<Window> makeSheetWindow(Size size) {
  auto window = std::make_unique<Window>(Rect{0, 0, size.width, size.height}, kTitled);
  window->setTitlebarAppearsTransparent(true);
  window->setTitleVisibility(TitleVisibility::hidden);
  return window;
}

Window& Window::beginSheet(std::unique_ptr<Window> sheet, std::function<void()> completion) {
  Window& shown = *sheet;
  // The sheet keeps itself through its completion, which it runs once as it ends; what ends it is still
  // on the stack then (a delivery under way, or endSheet and orderOut, which hold one), so it goes when
  // that is over.
  auto kept = std::make_shared<std::unique_ptr<Window>>(std::move(sheet));
  beginSheet(shown, [kept, completion = std::move(completion)] {
    if (completion) completion();
    EventDelivery::release(std::move(*kept));
  });
  return shown;
}

}  // namespace quillmere::platform::ui
