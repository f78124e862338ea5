// The palette editor of the settings: PaletteEditorItemView (one card with its delete badge, hover,
// keyboard focus, Space and Return, accessibility actions and context menu), PaletteEditorGridView (the
// editable grid on the palette plate: hover, click to replace, remove, move by one place, the add card,
// drag to reorder through PaletteEditorDragReorder) and PaletteConfigurationGridView (the settings'
// palette section over PaletteConfigurationGridViewModel, with the minimum-count alert). The grid never
// writes the library; its host does, through the grid state's callbacks. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "kit/palette/PaletteConfigurationGridViewModel.h"
#include "kit/palette/PaletteEditorDragReorder.h"
#include "kit/palette/PaletteEditorItems.h"
#include "kit/palette/PaletteGridState.h"
#include "platform/ui/View.h"

namespace quillmere {

struct PaletteEditorItemView {
  static constexpr double badgeSize = 16;

  Action layout;
  bool isHovered{false};
  bool isDragging{false};
  std::function<void(bool)> onHover;
  std::function<void()> onSelect;
  std::function<void()> onDelete;
  std::function<void(PaletteItemMenuItem)> onMenuItem;
  std::function<void()> onMoveEarlier;
  std::function<void()> onMoveLater;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

struct PaletteEditorGridView {
  static constexpr const char* dragSpace = "PaletteEditorGridDragSpace";

  std::shared_ptr<PaletteGridState> state;
  PaletteGridMetrics metrics;
  std::function<void()> onAddLayout;
  std::function<void(const Action&)> onDeleteAction;
  std::function<void(const Action&)> onEditAction;
  std::function<void(bool)> onDragOutside;
  // Whether the Control key is held now (a Control-click is the context-menu click).
  std::function<bool()> isControlKeyDown;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

struct PaletteConfigurationGridView {
  static constexpr int maxPaletteItemCount = 12;

  std::function<void()> onAddLayout;
  std::function<void(const Action&)> onReplaceLayout;
  std::function<void(const Action&)> onEditLayout;
  // The model's library (the live one unless a test gives another).
  std::function<std::shared_ptr<PaletteConfigurationGridViewModel>()> makeViewModel;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
