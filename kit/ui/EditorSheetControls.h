// The editor sheets' two small AppKit pieces: EditorSheetFillView, a rounded fill in a colour that
// follows the appearance (the sheet's background, the name title's capsule), and EditorSheetButton, a
// push button whose key equivalent (Return, Escape) can yield to the first responder, so that while a
// name is typed those keys reach the name field. Main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/PlatformView.h"

namespace quillmere {

class EditorSheetFillView : public platform::ui::PlatformView {
 public:
  EditorSheetFillView(platform::ui::Color fillColor, double cornerRadius);

  const platform::ui::Color& fillColor() const { return fillColor_; }
  double cornerRadius() const { return cornerRadius_; }
  void draw(platform::ui::GraphicsContext& ctx, const platform::Rect& dirty) override;

 private:
  platform::ui::Color fillColor_;
  double cornerRadius_;
};

class EditorSheetButton : public platform::ui::PlatformView {
 public:
  explicit EditorSheetButton(std::string title = {});

  // True: the key equivalent is left to the first responder.
  std::function<bool()> yieldsKeyEquivalent{[] { return false; }};
  std::function<void()> action;

  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  // A title drawn in its own font and colour (the Delete button's).
  void setAttributedTitle(std::string title, platform::ui::Font font, platform::ui::Color color);
  // "\r" (Return, drawn as the default button) or "\x1b" (Escape); empty for none.
  const std::string& keyEquivalent() const { return keyEquivalent_; }
  void setKeyEquivalent(std::string key);
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  // Answers whether the key was this button's equivalent and it acted.
  bool performKeyEquivalent(const platform::ui::KeyEvent& e) override;
  void performClick();

  platform::Size intrinsicContentSize() const override;
  bool isFlipped() const override { return true; }
  void draw(platform::ui::GraphicsContext& ctx, const platform::Rect& dirty) override;
  void mouseDown(const platform::ui::MouseEvent& e) override;
  void mouseUp(const platform::ui::MouseEvent& e) override;
  std::string accessibilityRole() const override { return "AXButton"; }
  std::string accessibilityLabel() const override { return title_; }
  bool isAccessibilityElement() const override { return true; }
  bool hasAccessibilityPress() const override { return true; }
  bool accessibilityPerformPress() override;
  bool isAccessibilityEnabled() const override { return enabled_; }

 private:
  std::string title_;
  std::optional<platform::ui::Font> titleFont_;
  std::optional<platform::ui::Color> titleColor_;
  std::string keyEquivalent_;
  bool enabled_{true};
  bool pressed_{false};
};

}  // namespace quillmere
