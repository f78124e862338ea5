/*
 * Decides which button of an alert Return and Escape press, builds the alert's views from that
 * choice, and wraps them in a window sized to fit. The same key indices are used twice: the
 * content turns them into button shortcuts, and the window keeps them with its own copy of the
 * buttons so that cancelOperation() can answer an Escape through answerAlertKey(). A panel is this
 * window with a level, the modal flag and a position added before it is shown. Button callbacks
 * may destroy the alert, so key handling copies them before the call.
 */
#include "platform/ui/AlertPanel.h"

#include <algorithm>
#include <cmath>

#include "platform/Platform.h"
#include "platform/appkit/Screens.h"
#include "platform/cg/KeyCodes.h"
#include "platform/ui/Controls.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Path.h"
#include "platform/ui/PlatformView.h"
#include "platform/ui/Views.h"

namespace quillmere::platform::ui {

// For {Delete, Cancel} this gives Return 0 and Escape 1. A lone cancel button gets both keys: the
// size check sets Return, the loop sets Escape. An empty list, or a role that is missing, leaves
// the key unset.
AlertKeys AlertKeys::byRole(const std::vector<AlertButton>& buttons) {
  AlertKeys keys;
  if (buttons.size() == 1) keys.byReturn = 0;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (!keys.byReturn && buttons[i].role != ButtonRole::cancel) keys.byReturn = i;
    if (!keys.byEscape && buttons[i].role == ButtonRole::cancel) keys.byEscape = i;
  }
  return keys;
}

// False tells the caller that the key is still unanswered. An enabled button with an empty
// `perform` counts as answered.
bool answerAlertKey(const std::vector<AlertButton>& buttons, const AlertKeys& keys, const KeyEvent& event,
                    const std::function<void()>& onEscape) {
  if (!event.isDown || (event.modifierFlags & modifiers::command)) return false;
  std::optional<std::size_t> index;
  if (event.keyCode == KeyCode::returnKey) index = keys.byReturn;
  else if (event.keyCode == KeyCode::escape) index = keys.byEscape;
  else return false;
  // The keys may be named by the caller, so an index past the end is treated like no button. Only
  // Escape has a fallback then; Return is left unanswered.
  if (!index || *index >= buttons.size()) {
    if (event.keyCode != KeyCode::escape || !onEscape) return false;
    // Held for the call: it may let the alert go.
    const std::function<void()> escape = onEscape;
    escape();
    return true;
  }
  const AlertButton& button = buttons[*index];
  // A disabled button leaves its key unanswered, and `onEscape` is not tried in its place.
  if (!button.enabled) return false;
  // The callback is copied out first because it may destroy the alert that owns `buttons`; neither
  // `button` nor `buttons` may be touched after the call.
  if (const std::function<void()> perform = button.perform) perform();
  return true;
}

bool answerAlertKey(const std::vector<AlertButton>& buttons, const KeyEvent& event, const std::function<void()>& onEscape) {
  return answerAlertKey(buttons, AlertKeys::byRole(buttons), event, onEscape);
}

View AlertContent(std::string message, std::string informative, std::vector<AlertButton> buttons) {
  // Computed before `buttons` is moved away. The keys are plain indices, so the move does not
  // invalidate them.
  const AlertKeys keys = AlertKeys::byRole(buttons);
  return AlertContent(std::move(message), std::move(informative), std::move(buttons), keys);
}

View AlertContent(std::string message, std::string informative, std::vector<AlertButton> buttons, const AlertKeys& keys) {
  const std::optional<std::size_t> byReturn = keys.byReturn, byEscape = keys.byEscape;
  auto button = [&](std::size_t i) {
    const AlertButton& b = buttons[i];
    // The huge maximum width lets the label grow to the width offered, so the button fills its
    // share of the row or stack. A button without a callback gets one that does nothing.
    View v = Button(Text(b.title).frame(FlexibleFrame().maxWidth(1e9)), b.perform ? b.perform : [] {}, b.role);
    if (byReturn == i) v = v.keyboardShortcut(KeyboardShortcut::defaultAction());
    // A button named for both keys, as with AlertKeys{0, 0}, carries only the default shortcut
    // here. Escape then reaches it through AlertWindow::cancelOperation().
    if (byEscape == i && byReturn != i) v = v.keyboardShortcut(KeyboardShortcut::cancelAction());
    return v.disabled(!b.enabled);
  };
  // Two buttons side by side, the default on the right; more stack, the default on top and the cancel
  // button last.
  std::vector<std::size_t> order;
  // Without an Escape button the comparison with the empty optional is true for each index, so the
  // list keeps its own order.
  for (std::size_t i = 0; i < buttons.size(); ++i)
    if (i != byEscape) order.push_back(i);
  if (byEscape) order.push_back(*byEscape);
  std::vector<View> row;
  View buttonsView = EmptyView();
  if (buttons.size() <= 2) {
    // Walked backwards because a row runs left to right: {Delete, Cancel} has the order 0, 1 and
    // is laid out as Cancel, Delete.
    for (auto it = order.rbegin(); it != order.rend(); ++it) row.push_back(button(*it));
    buttonsView = HStack(std::move(row), VerticalAlignment::center(), 8);
  } else {
    // {Save, Cancel, Discard} has the order 0, 2, 1 and stacks as Save, Discard, Cancel.
    for (std::size_t i : order) row.push_back(button(i));
    buttonsView = VStack(std::move(row), HorizontalAlignment::center(), 6);
  }
  std::vector<View> parts;
  parts.push_back(Text(std::move(message))
                      .font(Font::system(13, FontWeight::bold))
                      .multilineTextAlignment(TextAlignment::center)
                      .fixedSize(false, true));
  if (!informative.empty())
    parts.push_back(Text(std::move(informative)).font(Font::system(11)).multilineTextAlignment(TextAlignment::center).fixedSize(false, true));
  parts.push_back(buttonsView.padding(EdgeInsets(8, 0, 0, 0)));
  // The padding lies inside the fixed width, leaving 260 - 2 * 16 = 228 points for text and
  // buttons. The height stays open, so a longer message makes a taller alert.
  return VStack(std::move(parts), HorizontalAlignment::center(), 8).padding(16).frame(kAlertWidth, std::nullopt);
}

// The alert's rounded background under its content.
class AlertWindow::Background final : public PlatformView {
 public:
  bool isFlipped() const override { return true; }
  void draw(GraphicsContext& ctx, const Rect&) override {
    ctx.fill(Path::roundedRect(bounds(), kAlertCornerRadius), Color::system(SystemColor::windowBackground).resolve(ctx.appearance()));
  }
  void layout() override {
    for (const auto& sub : subviews()) sub->setFrame(bounds());
  }
};

// The members take copies, not moves, because the body still needs the parameters to build the
// content. The height of 100 is provisional until the content has been measured.
AlertWindow::AlertWindow(std::string message, std::string informative, std::vector<AlertButton> buttons, AlertKeys keys,
                         std::function<void()> onEscape)
    : Window(Rect{0, 0, kAlertWidth, 100}, kTitled, true), message_(message), informative_(informative), buttons_(buttons),
      keys_(keys), onEscape_(std::move(onEscape)) {
  setTitleVisibility(TitleVisibility::hidden);
  setTitlebarAppearsTransparent(true);
  // It waits for its answer while another application is in front.
  setHidesOnDeactivate(false);
  // Clear outside the rounded corners: the window draws only its background view.
  setOpaque(false);
  setBackgroundColor(Color::clear());
  auto background = std::make_unique<Background>();
  auto hosting = std::make_unique<HostingView>(AlertContent(std::move(message), std::move(informative), std::move(buttons), keys_));
  // Measured while `hosting` still owns the view; the next line hands it to the background.
  // `shown` stays valid because moving the owning pointer does not move the view.
  const Size size = hosting->fittingSize();
  auto* shown = static_cast<HostingView*>(background->addSubview(std::move(hosting)));
  setContentView(std::move(background));
  // Rounded up so that a fractional fitting size does not cut off the last part of a point.
  setContentSize(Size{std::ceil(size.width), std::ceil(size.height)});
  // The keys go to the content until a click gives them to a view inside it.
  makeFirstResponder(shown);
}

AlertWindow::~AlertWindow() = default;

// Builds an Escape key event so that the rules for disabled buttons and for `onEscape` stay in
// answerAlertKey() alone.
bool AlertWindow::cancelOperation() {
  KeyEvent escape = KeyEvent::named("escape");
  return answerAlertKey(buttons_, keys_, escape, onEscape_);
}

// Each match replaces the one before, so the last visible modal alert in the order of allWindows()
// wins. Alerts whose modal flag is unset, the default, are passed over.
AlertWindow* AlertWindow::applicationModal() {
  AlertWindow* front = nullptr;
  for (Window* w : allWindows())
    if (auto* alert = dynamic_cast<AlertWindow*>(w); alert && alert->applicationModal_ && alert->isVisible()) front = alert;
  return front;
}

std::unique_ptr<AlertWindow> makeAlertPanel(std::string message, std::string informative, std::vector<AlertButton> buttons,
                                            AlertKeys keys, std::function<void()> onEscape) {
  auto panel = std::make_unique<AlertWindow>(std::move(message), std::move(informative), std::move(buttons), keys, std::move(onEscape));
  panel->setLevel(kModalPanelWindowLevel);
  panel->setApplicationModal(true);
  // Centred on the display the user works on: the key window's.
  if (const Window* key = Window::keyWindow()) {
    // Has to happen before center(), which is given no screen, and before the panel becomes key,
    // since after that keyWindow() would no longer name the window the user was working in.
    if (const std::optional<Screen> screen = key->screen()) panel->setFrameOrigin(screen->visibleFrame.origin);
  }
  panel->center();
  // Comes last, so the panel first appears with its level, modal state and position already set.
  panel->makeKeyAndOrderFront();
  return panel;
}

std::unique_ptr<AlertWindow> makeAlertPanel(std::string message, std::string informative, std::vector<AlertButton> buttons,
                                            std::function<void()> onEscape) {
  const AlertKeys keys = AlertKeys::byRole(buttons);
  return makeAlertPanel(std::move(message), std::move(informative), std::move(buttons), keys, std::move(onEscape));
}

}  // namespace quillmere::platform::ui
