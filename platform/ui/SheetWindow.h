// A window made to be shown as a sheet with Window::beginSheet, for content that is not a presentation of
// a view (a presenter of its own shows it): titled so that it can be key, its title hidden and its title
// bar clear, as a sheet has none. Main thread.
//
//   auto sheet = makeSheetWindow(Size{600, 477});
//   sheet->setContentRootView(EditorView{...});
//   parent.beginSheet(*sheet);
#pragma once

#include <memory>

#include "platform/ui/Window.h"

namespace quillmere::platform::ui {

std::unique_ptr<Window> makeSheetWindow(Size size);

}  // namespace quillmere::platform::ui
