#include "platform/ui/SheetWindow.h"

namespace quillmere::platform::ui {

std::unique_ptr<Window> makeSheetWindow(Size size) {
  auto window = std::make_unique<Window>(Rect{0, 0, size.width, size.height}, kTitled);
  window->setTitlebarAppearsTransparent(true);
  window->setTitleVisibility(TitleVisibility::hidden);
  return window;
}

}  // namespace quillmere::platform::ui
