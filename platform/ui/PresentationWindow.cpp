#include "platform/ui/PresentationWindow.h"

#include <algorithm>
#include <cmath>

#include "platform/Platform.h"
#include "platform/appkit/OwnApplication.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/AlertPanel.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/KeyPath.h"
#include "platform/ui/Node.h"
#include "platform/ui/PlatformView.h"
#include "platform/ui/PopoverPlacement.h"
#include "platform/ui/ViewHost.h"

namespace quillmere::platform::ui {

namespace {
constexpr double kSheetCornerRadius = 10;

bool isAlert(Presentation::Kind kind) {
  return kind == Presentation::Kind::alert || kind == Presentation::Kind::confirmationDialog;
}

// The alert's buttons, each choosing its action in the presentation (which dismisses it first).
std::vector<AlertButton> alertButtons(const std::shared_ptr<Presentation>& p) {
  std::vector<AlertButton> out;
  std::weak_ptr<Presentation> weak = p;
  for (const auto& a : p->actions()) {
    const std::string title = a.title;
    out.push_back({a.title, a.role, a.enabled, [weak, title] {
                     if (auto shown = weak.lock()) shown->choose(title);
                   }});
  }
  return out;
}
}  // namespace

// The window's whole content: the popover's body and arrow, or the sheet's rounded background, under
// the content's hosting view.
class PresentationWindow::Chrome final : public PlatformView {
 public:
  Chrome(PresentationWindow& window, Presentation::Kind kind) : window_(window), kind_(kind) {}
  bool isFlipped() const override { return true; }
  void draw(GraphicsContext& ctx, const Rect&) override {
    const RGBA fill = Color::system(SystemColor::windowBackground).resolve(ctx.appearance());
    if (kind_ != Presentation::Kind::popover) {
      ctx.fill(Path::roundedRect(bounds(), kSheetCornerRadius), fill);
      return;
    }
    PopoverPlacement placed{window_.contentFrame(), window_.arrowSide(), window_.arrowTip()};
    ctx.fill(Path::roundedRect(placed.frame, kPopoverCornerRadius), fill);
    ctx.fill(popoverArrow(placed), fill);
  }
  HostingView* hosting{nullptr};

 private:
  PresentationWindow& window_;
  Presentation::Kind kind_;
};

PresentationWindow::PresentationWindow(const std::shared_ptr<Presentation>& presentation, Window& presenter)
    : Window(Rect{0, 0, 10, 10}, presentation->kind() == Presentation::Kind::popover ? kBorderless : kTitled, false,
             presenter.bridge()),
      presentation_(presentation), presenter_(presenter.windowNumber()) {
  setOpaque(false);
  setBackgroundColor(Color::clear());
  setTitleVisibility(TitleVisibility::hidden);
  setTitlebarAppearsTransparent(true);
  // A sheet or popover undoes in its presenter's stack; an alert keeps none of it, so that nothing behind
  // it is undone while it waits for its answer.
  if (!isAlert(presentation->kind())) setUndoManager(presenter.undoManagerPointer());
  auto chrome = std::make_unique<Chrome>(*this, presentation->kind());
  std::unique_ptr<HostingView> hosting;
  if (isAlert(presentation->kind())) {
    ViewHostOptions options;
    if (presentation->owner_) {
      options.loop = presentation->owner_->loop();
      options.environment = presentation->owner_->environment();
    }
    hosting = std::make_unique<HostingView>(
        AlertContent(presentation->title(), presentation->message(), alertButtons(presentation)), std::move(options));
  } else if (presentation->content_) {
    hosting = std::make_unique<HostingView>(presentation->content_);
  }
  if (hosting) chrome->hosting = static_cast<HostingView*>(chrome->addSubview(std::move(hosting)));
  chrome_ = chrome.get();
  setContentView(std::move(chrome));
  // The keys go to the content until a click gives them to a view inside it.
  if (chrome_->hosting) makeFirstResponder(chrome_->hosting);
  // A click in another application closes a popover too: the program stops being active. It closes on
  // the next turn, out of the notification under way.
  if (presentation->kind() == Presentation::Kind::popover && Platform::installed() && Platform::current().notifications) {
    std::weak_ptr<Presentation> weak = presentation;
    resignActive_ = Platform::current().notifications->addObserver(OwnApplication::didResignActiveNotification, [weak](const Notification&) {
      MainLoop* loop = Platform::current().mainLoop;
      auto close = [weak] {
        if (auto p = weak.lock(); p && p->isPresented()) p->dismiss();
      };
      if (loop) loop->post(close);
      else close();
    });
  }
}

PresentationWindow::~PresentationWindow() = default;

Window* PresentationWindow::presenter() const { return withNumber(presenter_); }

void PresentationWindow::update() {
  auto p = presentation_.lock();
  Window* parent = presenter();
  if (updating_ || !p || !p->isPresented() || !p->owner_ || !parent || !chrome_->hosting) return;
  ViewHost& owner = *p->owner_;
  PlatformView* ownerView = owner.hostingView();
  if (!ownerView || ownerView->window() != parent) return;
  updating_ = true;
  const Rect pg = parent->globalFrame();
  const Rect at = ownerView->rectInWindow();
  const Point inView = owner.originInHostingView();
  ownerOrigin_ = {pg.minX() + at.minX() + inView.x, pg.minY() + at.minY() + inView.y};
  if (const auto appearance = parent->appearance()) setAppearance(*appearance);
  else setAppearance(appearanceOf(chrome_->hosting->host().environment()));
  ViewHost& content = chrome_->hosting->host();
  Rect frame;
  if (p->kind() == Presentation::Kind::popover) {
    // The room on the screen, in global coordinates (y down).
    std::optional<Rect> room;
    if (const auto screen = parent->screen()) {
      const double primary = pg.minY() + parent->frame().maxY();
      const Rect v = screen->visibleFrame;
      room = Rect{v.minX(), primary - v.maxY(), v.width(), v.height()};
    }
    // The content takes its ideal width up to the popover's widest (its screen's), and is measured again
    // at the width it takes, so that its text wraps within it.
    const Size ideal = content.sizeThatFits(ProposedSize::unspecified());
    const double width = room ? std::min(ideal.width, room->width()) : ideal.width;
    const Size size = content.sizeThatFits(ProposedSize(width, std::nullopt));
    Rect anchor{};
    if (Node* a = p->anchor()) anchor = a->frameInHost();
    const PopoverPlacement placed = placePopover(anchor.offsetBy(ownerOrigin_.x, ownerOrigin_.y), size, p->arrowEdge_, room);
    frame = placed.frame;
    switch (placed.side) {
      case Edge::top: frame = Rect{frame.minX(), frame.minY(), frame.width(), frame.height() + kPopoverArrowLength}; break;
      case Edge::bottom:
        frame = Rect{frame.minX(), frame.minY() - kPopoverArrowLength, frame.width(), frame.height() + kPopoverArrowLength};
        break;
      case Edge::leading: frame = Rect{frame.minX(), frame.minY(), frame.width() + kPopoverArrowLength, frame.height()}; break;
      case Edge::trailing:
        frame = Rect{frame.minX() - kPopoverArrowLength, frame.minY(), frame.width() + kPopoverArrowLength, frame.height()};
        break;
    }
    side_ = placed.side;
    arrowTip_ = {placed.arrowTip.x - frame.minX(), placed.arrowTip.y - frame.minY()};
    contentFrame_ = placed.frame.offsetBy(-frame.minX(), -frame.minY());
    content.setProposal(size);
  } else {
    // A sheet or an alert at its content's ideal size, centred on the window it hangs on, its top on that
    // window's top.
    // Whole points, as windows are.
    const Size ideal = isAlert(p->kind()) ? chrome_->hosting->fittingSize() : content.sizeThatFits(ProposedSize::unspecified());
    const Size size{std::ceil(ideal.width), std::ceil(ideal.height)};
    Window* over = sheetParent() ? sheetParent() : parent;
    const Rect og = over->globalFrame();
    frame = Rect{std::round(og.midX() - size.width / 2), og.minY(), size.width, size.height};
    contentFrame_ = Rect{0, 0, size.width, size.height};
    content.setProposal(size);
  }
  if (frame != globalFrame()) setGlobalFrame(frame);
  chrome_->setFrame(Rect{0, 0, frame.width(), frame.height()});
  chrome_->hosting->setFrame(contentFrame_);
  if (!shown_) {
    shown_ = true;
    if (p->kind() == Presentation::Kind::popover) {
      orderFront();
      parent->addChildWindow(*this);
    } else {
      parent->beginSheet(*this);
    }
  }
  updating_ = false;
}

Rect PresentationWindow::contentFrameInOwner() const {
  auto p = presentation_.lock();
  Point origin = ownerOrigin_;
  if (p && p->owner_) {
    if (PlatformView* ownerView = p->owner_->hostingView(); ownerView && ownerView->window()) {
      const Rect pg = ownerView->window()->globalFrame();
      const Rect at = ownerView->rectInWindow();
      const Point inView = p->owner_->originInHostingView();
      origin = {pg.minX() + at.minX() + inView.x, pg.minY() + at.minY() + inView.y};
    }
  }
  const Rect g = globalFrame();
  return contentFrame_.offsetBy(g.minX() - origin.x, g.minY() - origin.y);
}

bool PresentationWindow::canBecomeKeyWindow() const {
  auto p = presentation_.lock();
  return p && p->kind() != Presentation::Kind::popover;
}

bool PresentationWindow::performDefaultOrCancel(const KeyEvent& event) {
  auto p = presentation_.lock();
  if (!p) return false;
  // The content's default and cancel buttons (an alert's own, or a represented view the content shows,
  // answering for its own).
  if (chrome_->hosting && keyToDefaultButtons(chrome_->hosting->host(), event)) return true;
  // A popover's Escape that nothing in it took closes it.
  if (p->kind() == Presentation::Kind::popover && event.isDown && event.keyCode == KeyCode::escape &&
      !(event.modifierFlags & modifiers::command)) {
    p->dismiss();
    return true;
  }
  return false;
}

bool PresentationWindow::cancelOperation() {
  auto p = presentation_.lock();
  if (!p || !isAlert(p->kind())) return false;
  // An Escape no cancel button took: a lone button of the cancel role, else the alert is dismissed.
  std::weak_ptr<Presentation> weak = p;
  return answerAlertKey(alertButtons(p), KeyEvent::named("escape"), [weak] {
    if (auto shown = weak.lock()) shown->dismiss();
  });
}

void PresentationWindow::clickedOutside() {
  auto p = presentation_.lock();
  if (p && p->kind() == Presentation::Kind::popover && p->isPresented()) p->dismiss();
}

}  // namespace quillmere::platform::ui
