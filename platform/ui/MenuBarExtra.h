// MenuBarExtra: the program's item in the menu bar (the menu-bar extra scene): a title and a symbol, or
// a label view built afresh each time the bar draws it (drawn as a template, in the bar's foreground
// colour, and read by accessibility for its label and value), shown in the status area, and content shown when it is clicked: a menu (menu style, decomposed from the
// content's views, shown in a menu window) or a window of views (window style). The simulated desktop
// draws every inserted extra in its menu bars. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Bitmap.h"
#include "platform/ui/Color.h"
#include "platform/ui/Menu.h"
#include "platform/ui/View.h"

namespace quillmere::platform::ui {

class MenuWindow;
class Window;
class WindowBridge;

class MenuBarExtra {
 public:
  enum class Style : uint8_t { menu, window };

  MenuBarExtra(std::string title, std::string systemImage, std::function<std::vector<View>()> content,
               Style style = Style::menu);
  // With a label view: `label` is called whenever the bar is drawn or read, so what it reads shows at once.
  MenuBarExtra(std::string title, std::function<View()> label, std::function<std::vector<View>()> content,
               Style style = Style::menu);
  ~MenuBarExtra();
  MenuBarExtra(const MenuBarExtra&) = delete;
  MenuBarExtra& operator=(const MenuBarExtra&) = delete;

  static const std::vector<MenuBarExtra*>& all();

  const std::string& title() const { return title_; }
  const std::string& systemImage() const { return systemImage_; }
  Style style() const { return style_; }
  bool hasLabelView() const { return static_cast<bool>(label_); }
  // The label as it would show now: the label view, else the symbol image.
  View label() const;
  // The label drawn at `scale` as a template: its coverage filled with `foreground` (its own colours
  // dropped, its transparency kept). Empty when the label draws nothing.
  Bitmap labelImage(double scale, const RGBA& foreground) const;
  // What VoiceOver reads on the item: the label view's first element with a label (and its value);
  // without one, the title.
  std::string accessibilityLabel() const;
  std::string accessibilityValue() const;
  bool isInserted() const { return inserted_; }

  // Menu style: the menu as it would open now (the content is built afresh, as on every click).
  std::vector<MenuItem> menuItems() const;
  // Opens the menu and picks an item (a path "Sub/Item"); false when there is no such enabled item.
  bool choose(const std::string& path) const;
  // Menu style: the item was clicked in its bar at `itemFrame` (global, y down): its menu opens below it
  // in a menu window, built afresh, and tracks until an item is chosen or it closes.
  // `byPress`: the press on the item that opens it is still down (its drag and release go to the menu).
  void openMenu(Rect itemFrame, Appearance appearance, WindowBridge* bridge = nullptr, bool byPress = false);
  void closeMenu();
  // The user pressed the item in its bar at `itemFrame` (global, y down): a menu-style item opens its
  // menu below it, or closes it when it is open, and the application tells that a menu began tracking
  // from the status bar. False when the item has nothing to open (window style).
  bool press(Rect itemFrame);
  MenuWindow* menuWindow() const { return menu_.get(); }
  bool isMenuOpen() const;

 private:
  std::string title_;
  std::string systemImage_;
  std::function<View()> label_;
  std::function<std::vector<View>()> content_;
  Style style_;
  bool inserted_{true};
  std::shared_ptr<MenuWindow> menu_;
};

}  // namespace quillmere::platform::ui
