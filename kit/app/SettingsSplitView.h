// The settings window's two columns: SettingsSplitViewController puts the sidebar (fixed at the sidebar
// width, never collapsing) beside the detail (at least 621 points wide) in a SettingsSplitView, whose thin
// divider is the split-divider colour of the window's appearance. SidebarGlyphStyleRoot gives a column's
// sidebar glyphs the duotone style. Main thread.
#pragma once

#include <memory>

#include "kit/ui/SidebarGlyphView.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/SplitView.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace quillmere {

// The style of the settings window's sidebar glyphs.
inline constexpr SidebarGlyphStyle kSettingsSidebarGlyphStyle = SidebarGlyphStyle::duotone;

// Every sidebar glyph inside `content` is drawn duotone.
template <class Content = platform::ui::View>
struct SidebarGlyphStyleRoot {
  Content content;

  platform::ui::View body(platform::ui::BodyContext&) const {
    return platform::ui::View(content).environment(sidebarGlyphStyle, kSettingsSidebarGlyphStyle);
  }
};

class SettingsSplitView final : public platform::ui::SplitView {
 public:
  SettingsSplitView();
  platform::ui::Color dividerColor() const override;
  void viewDidChangeEffectiveAppearance() override { setNeedsDisplay(); }
};

class SettingsSplitViewController final : public platform::ui::SplitViewController {
 public:
  SettingsSplitViewController(std::unique_ptr<platform::ui::ViewController> sidebar,
                              std::unique_ptr<platform::ui::ViewController> detail);

 protected:
  std::unique_ptr<platform::ui::SplitView> makeSplitView() override { return std::make_unique<SettingsSplitView>(); }
};

}  // namespace quillmere
