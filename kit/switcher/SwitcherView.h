// The switcher panel's content: the session's items in a rounded box, as window cards with thumbnails
// (the Dock preview card view) or as application icon cells with the window title; content taller than
// the box scrolls and keeps the selected item in view. The view reads the switcher model and reports the
// pointer entering an item, the choice of an item and the scroll offset back into it. Main thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/dock/DockPreviewModel.h"
#include "kit/switcher/SwitcherModel.h"
#include "platform/ui/Keys.h"
#include "platform/ui/View.h"

namespace quillmere {

// The grid's scroll offset (0 at the top, growing as the content moves up); the later report wins.
const platform::ui::PreferenceKey<double>& switcherScrollOffsetKey();

// The action a card gesture in progress would run, drawn over an icon cell: a medallion for the
// window-control kinds of content, a small action card for layout-like ones; nothing for an unknown action.
struct SwitcherIconCellFeedback {
  ActionID actionID;
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

// One item as the application icon with the window title under it.
struct SwitcherIconCell {
  static constexpr double kWidth = 104;
  static constexpr double kIconSide = 56;
  static constexpr double kCornerRadius = 12;

  SwitcherItem item;
  std::optional<DockPreviewImage> icon;
  std::optional<std::string> appName;
  bool isSelected{false};
  std::optional<ActionID> gestureAction;
  std::function<void(bool)> onHover;
  std::function<void()> onChoose;

  // The title, "Untitled Window" for none.
  std::string displayTitle() const;
  // The application's name, the title, the badge ("Minimized" wins over "Hidden") and the gesture
  // action's label, the empty ones left out, joined with ", ".
  std::string accessibilityText() const;
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  // Equal cells skip their body; the callbacks only carry the item's identity, which `item` holds.
  friend bool operator==(const SwitcherIconCell& a, const SwitcherIconCell& b) {
    return a.item == b.item && a.icon == b.icon && a.appName == b.appName && a.isSelected == b.isSelected &&
           a.gestureAction == b.gestureAction;
  }
};

// One item as a window card (the Dock preview card view), redrawn only when what it shows changed.
struct SwitcherCardCell {
  SwitcherItem item;
  DockPreviewCard card{DockPreviewWindow{}, {}, {}};
  std::optional<DockPreviewImage> image;
  std::optional<DockPreviewImage> icon;
  std::optional<std::string> appName;
  platform::Size slot;
  bool isSelected{false};
  std::optional<DockCardGesturePreview> gesturePreview;
  bool isIconCovered{false};
  std::weak_ptr<SwitcherModel> model;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const SwitcherCardCell& a, const SwitcherCardCell& b) {
    return a.item == b.item && a.card == b.card && a.image == b.image && a.icon == b.icon && a.appName == b.appName &&
           a.slot == b.slot && a.isSelected == b.isSelected && a.gesturePreview == b.gesturePreview &&
           a.isIconCovered == b.isIconCovered;
  }
};

// The grid of cells, scrolling when taller than the box; redrawn only when what the cells show changed,
// not when the panel's scale animates. Between sessions it keeps showing the last session's cells (the
// panel is ordered out then), so that an open rebuilds only the cells that changed.
// Everything the grid and its cells are made from, read from the model by the panel above them: the grid
// observes nothing of its own, so what it draws follows from its value.
struct SwitcherGridInputs {
  std::vector<SwitcherItem> items;
  std::optional<SwitcherItem::ID> selected;
  SwitcherGeometry geometry;
  std::map<std::int32_t, DockPreviewImage> icons;
  std::map<std::int32_t, std::string> appNames;
  std::map<std::uint32_t, DockPreviewImage> images;
  std::map<std::uint32_t, DockCardWindowPlace> places;
  DockCardGesturePreviews<SwitcherItem::ID> gesturePreviews;
  std::optional<SwitcherIconCellGesture> iconCellGesture;
  friend bool operator==(const SwitcherGridInputs&, const SwitcherGridInputs&) = default;

  static SwitcherGridInputs of(const SwitcherModel& model);
};

// The icon cells a grid made last, handed back as the very views where they show the same.
struct SwitcherGridCells;

struct SwitcherGrid {
  std::shared_ptr<SwitcherModel> model;  // told of hovers, choices and the scroll offset
  SwitcherGridInputs inputs;
  bool inSession{false};
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const SwitcherGrid& a, const SwitcherGrid& b) {
    return a.model == b.model && a.inSession == b.inSession && a.inputs == b.inputs;
  }

 private:
  platform::ui::View grid(SwitcherGridCells& kept) const;
  platform::ui::View rows(SwitcherGridCells& kept) const;
  platform::ui::View cell(const SwitcherItem& item) const;
};

struct SwitcherView {
  static constexpr const char* kScrollSpace = "switcher.scroll";

  std::shared_ptr<SwitcherModel> model;

  // The identity of an item's cell, which the selection scrolls to.
  static platform::ui::Identity cellIdentity(const SwitcherItem::ID& id);
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
