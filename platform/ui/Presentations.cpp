// Sheets (by flag and by item, nested), alerts, confirmation dialogs and popovers: a modifier node
// watches its binding and keeps a presentation in its host while it is true.
#include "platform/ui/Controls.h"
#include "platform/ui/Menu.h"
#include "platform/ui/SystemUISettings.h"
#include "platform/ui/ViewHost.h"
#include "platform/ui/Views.h"
#include "platform/ui/internal/Modifier.h"

namespace quillmere::platform::ui {

using namespace internal;

namespace {

// One set of parameters for all the modifiers below. Each fills just the fields its kind needs,
// and PresentNode tests the others for being empty.
struct PresentParams {
  Presentation::Kind kind{Presentation::Kind::sheet};
  Binding<bool> isPresented;
  std::function<View()> content;                              // sheets and popovers
  std::function<void()> onDismiss;
  std::function<std::optional<Identity>()> itemIdentity;      // item sheets: a new item is a new sheet
  std::string title;                                          // alerts and dialogs
  std::vector<View> actions;
  std::optional<View> message;
  Edge arrowEdge{Edge::top};
};

// presentation_ is set exactly while this node has something open, and each update brings it in
// line with the binding. A dismissal from inside takes the same road: it sets the binding to
// false, and the update that follows closes the presentation.
class PresentNode final : public ModifierNode<PresentNode, PresentParams> {
 public:
  static constexpr const char* kName = "Presentation";
  // Passes false because the node is going away, which is not a dismissal to report through
  // onDismiss.
  ~PresentNode() override { close(false); }

 protected:
  void onUpdate(UpdatePass& pass) override {
    const auto& p = params();
    bool shown = false;
    std::optional<Identity> item;
    // The item is read in the tracked closure too, so that a new item marks the node dirty even
    // while the flag stays true.
    tracker_.track(
        [&] {
          shown = p.isPresented.get();
          if (p.itemIdentity) item = p.itemIdentity();
        },
        [this] { markDirty(); });
    ViewHost* h = host();
    if (!h) return;
    // Must come before the next test: close() empties presentation_, so going from item 1 to item
    // 2 opens a fresh sheet in this same update, without calling onDismiss. Without itemIdentity
    // both sides are nullopt and this never applies.
    if (shown && presentation_ && item != item_) close(false);
    if (shown && !presentation_) open(*h, item);
    else if (!shown && presentation_) close(true);
    else if (shown && presentation_ && presentation_->contentHost() && p.content) {
      // The presenter changed: the sheet's content follows.
      const View content = p.content();
      // The shared pointer keeps the presentation alive until the pass is over; its content host
      // is looked up again then, as it may have gone meanwhile. Alerts and dialogs have no content
      // closure, so they keep the title and buttons they opened with.
      const auto deferred = presentation_;
      pass.after.push_back([deferred, content] {
        if (deferred->contentHost()) deferred->contentHost()->setRootView(content);
      });
    }
  }
  // Leaves the binding as it is. The destructor's own close() then finds nothing to do.
  void willDisappear(UpdatePass&) override { close(false); }

 private:
  void open(ViewHost& h, std::optional<Identity> item) {
    const auto& p = params();
    auto pres = std::make_shared<Presentation>();
    pres->kind_ = p.kind;
    pres->anchorSerial_ = serial();
    pres->arrowEdge_ = p.arrowEdge;
    // The closures below hold their own copy of the binding, so they depend on neither this node
    // nor its parameters.
    Binding<bool> binding = p.isPresented;
    std::weak_ptr<Presentation> weak = pres;
    // Only writes the binding; the caller's onDismiss runs later, from close(true).
    pres->onDismiss_ = [binding] { binding.set(false); };
    if (p.kind == Presentation::Kind::sheet || p.kind == Presentation::Kind::popover) {
      ViewHost::Options options;
      options.loop = h.loop();
      options.defaults = h.defaults();
      EnvironmentValues e = environment().setting(env::dismiss, DismissAction([binding] { binding.set(false); }));
      // Keeps the content from inheriting the axis of a stack around the presenter.
      e = e.setting(env::stackAxis, LayoutAxis::none);
      options.environment = e;
      pres->content_ = std::make_shared<ViewHost>(p.content ? p.content() : View(), std::move(options));
      // An open sheet or popover follows the system's settings as its window does (reduce motion, the
      // appearance, the version).
      systemSettings_ = SystemUISettings::observe([weak] {
        // Held weakly, so that the subscription does not keep a closed presentation alive.
        auto shown = weak.lock();
        if (shown && shown->content_) shown->content_->setEnvironment(SystemUISettings::applied(shown->content_->environment(), {}));
      });
    } else {
      pres->title_ = p.title;
      pres->message_ = p.message ? p.message->impl().plainText() : std::string();
      for (const auto& item : menuItems(p.actions, environment())) {
        // Items of other kinds cannot be buttons and are dropped, which may leave the list empty.
        if (item.kind != MenuItem::Kind::action) continue;
        pres->actions_.push_back({item.title, item.role, item.enabled, item.perform});
      }
      // This fallback has the cancel role, so a dialog without actions ends up with "OK" alone. A
      // dialog with just a "Delete" of another role gets "Cancel" after it, while an alert with
      // the same action gets nothing added.
      if (pres->actions_.empty()) pres->actions_.push_back({"OK", ButtonRole::cancel, true, nullptr});
      if (p.kind == Presentation::Kind::confirmationDialog) {
        bool hasCancel = false;
        for (const auto& a : pres->actions_) hasCancel = hasCancel || a.role == ButtonRole::cancel;
        if (!hasCancel) pres->actions_.push_back({"Cancel", ButtonRole::cancel, true, nullptr});
      }
    }
    // Recorded before the host hears of the presentation, so that an update set off by
    // addPresentation would find it already open.
    item_ = item;
    presentation_ = pres;
    h.addPresentation(pres);
  }
  // Safe to call repeatedly: the first call takes the pointer out of the member, and later ones
  // return at once.
  void close(bool callOnDismiss) {
    if (!presentation_) return;
    auto pres = std::move(presentation_);
    presentation_.reset();
    systemSettings_ = Subscription();
    // Marked as no longer presented right away, although the host keeps it until the update has
    // ended.
    pres->presented_ = false;
    if (ViewHost* h = host()) {
      // The closure captures pres beside raw so that the pointer still names a live object when
      // the host removes it.
      Presentation* raw = pres.get();
      // Removed after the pass: the presentation may be the caller of this update.
      h->afterUpdate([h, pres, raw] { h->removePresentation(raw); });
    }
    // Copied out of the parameters, since the queued call may run after they have changed or the
    // node has gone. Without a host there is no update to wait for, so it runs at once.
    if (callOnDismiss && params().onDismiss) {
      auto fn = params().onDismiss;
      if (host()) host()->afterUpdate(fn);
      else fn();
    }
  }

  std::shared_ptr<Presentation> presentation_;
  std::optional<Identity> item_;
  Subscription systemSettings_;
};

}  // namespace

View View::sheet(Binding<bool> isPresented, std::function<View()> content, std::function<void()> onDismiss) const {
  // With no item identity, the sheet opens and closes by its flag alone.
  return sheetAny(std::move(isPresented), std::move(content), std::move(onDismiss), nullptr);
}

View View::sheetAny(Binding<bool> isPresented, std::function<View()> content, std::function<void()> onDismiss,
                    std::function<std::optional<Identity>()> itemIdentity) const {
  PresentParams p;
  p.kind = Presentation::Kind::sheet;
  p.isPresented = std::move(isPresented);
  p.content = std::move(content);
  p.onDismiss = std::move(onDismiss);
  p.itemIdentity = std::move(itemIdentity);
  return modify<PresentNode>(*this, std::move(p));
}

View View::alert(std::string title, Binding<bool> isPresented, std::vector<View> actions, std::optional<View> message) const {
  PresentParams p;
  p.kind = Presentation::Kind::alert;
  p.isPresented = std::move(isPresented);
  p.title = std::move(title);
  p.actions = std::move(actions);
  p.message = std::move(message);
  return modify<PresentNode>(*this, std::move(p));
}

View View::confirmationDialog(std::string title, Binding<bool> isPresented, std::vector<View> actions,
                              std::optional<View> message, bool titleVisible) const {
  PresentParams p;
  p.kind = Presentation::Kind::confirmationDialog;
  p.isPresented = std::move(isPresented);
  // A hidden title is dropped here, so the presentation carries an empty one.
  p.title = titleVisible ? std::move(title) : std::string();
  p.actions = std::move(actions);
  p.message = std::move(message);
  return modify<PresentNode>(*this, std::move(p));
}

// Sets no onDismiss, so closing a popover reports nothing beyond the binding turning false.
View View::popover(Binding<bool> isPresented, std::function<View()> content, Edge arrowEdge) const {
  PresentParams p;
  p.kind = Presentation::Kind::popover;
  p.isPresented = std::move(isPresented);
  p.content = std::move(content);
  p.arrowEdge = arrowEdge;
  return modify<PresentNode>(*this, std::move(p));
}

}  // namespace quillmere::platform::ui
