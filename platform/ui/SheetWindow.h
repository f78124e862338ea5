// A window made to be shown as a sheet, for content that is not a presentation of a view: titled so that
// it can be key, its title hidden and its title bar clear, as a sheet has none. Window::beginSheet of a
// unique_ptr (defined here) shows it and owns it until it ends. Main thread.
//
//   auto sheet = makeSheetWindow(Size{600, 477});
//   sheet->setContentRootView(EditorView{...});
//   const uint32_t shown = parent.beginSheet(std::move(sheet), onEnded).windowNumber();
#pragma once

#include <memory>

#include "platform/ui/Window.h"

namespace quillmere::platform::ui {

std::unique_ptr<Window> makeSheetWindow(Size size);

}  // namespace quillmere::platform::ui
