// quillmere-sim and the runtime toasts: toasts and previews show on the simulated desktop (and so in
// snapshots), and these commands read and act on the toast as a user would.
//
//   toasts                                      one line per visible toast, or "no toast":
//                                               toast KIND "PRIMARY" ["SECONDARY"]
//   toast click                                 clicks the capsule: prints the target it opened, or
//                                               "passes through" for a toast that takes no clicks
//   toast undo                                  presses the Undo button of an undo toast
//   toast present KIND "PRIMARY" ["SECONDARY"] [target TARGET]
//                                               shows a toast as an engine would (KIND info, partial,
//                                               failed, done; TARGET automationSettings,
//                                               accessibilitySettings, installWindowControlScript, relaunchApp)
//   toast present undo "TITLE"                  shows an undo toast whose undo prints "undo ran"
//   preview ACTION_ID [window WINDOW]           opens the frame preview of an action (as a shortcut held
//                                               with "preview first" does); without a window, the
//                                               action's place in the main screen's usable area
//   preview close                               fades the preview out
//   previews                                    "preview X,Y,W,H" (global, the rectangle drawn now: this
//                                               command's preview, else the palette's hover preview) or
//                                               "no preview"
#include <memory>
#include <ostream>

#include "app/sim/ProgramPalette.h"
#include "app/sim/UserInput.h"
#include "app/sim/ScriptHost.h"
#include "app/sim/UIElements.h"
#include "kit/palette/PaletteCoordinator.h"
#include "app/sim/WindowObject.h"
#include "core/backends/WindowControlBackend.h"
#include "kit/execution/ActionLookup.h"
#include "kit/overlays/PreviewController.h"
#include "kit/windows/Window.h"
#include "platform/sim/SimAccessibility.h"
#include "platform/sim/SimWindowBridge.h"
#include "kit/overlays/OverlayServices.h"
#include "kit/overlays/DeletionUndoOffer.h"
#include "kit/overlays/RuntimeToastFeedback.h"
#include "kit/overlays/RuntimeToastPresenter.h"
#include "platform/ui/Window.h"

namespace quillmere::simhost {

namespace {

// The overlays of one host run: the view layer's windows on this desktop, runtime surfaces shown, the
// presenter installed where the engines report, and a fresh toast window per run.
class OverlaySession {
 public:
  explicit OverlaySession(ScriptHost& host) : bridge_(host.desktop(), &host.platform().notifications()) {
    previousBridge_ = platform::ui::Window::defaultBridge();
    platform::ui::Window::setDefaultBridge(&bridge_);
    RuntimeToastFeedback::install();
  }
  ~OverlaySession() {
    RuntimeToastFeedback::uninstall();
    platform::ui::Window::setDefaultBridge(previousBridge_);
  }

  PreviewController& preview() {
    if (!preview_) preview_ = PreviewController::make();
    return *preview_;
  }
  const std::shared_ptr<PreviewController>& previewIfAny() const { return preview_; }

 private:
  sim::SimWindowBridge bridge_;
  platform::ui::WindowBridge* previousBridge_{nullptr};
  ScopedRuntimeSurfaces surfaces_{true};
  std::shared_ptr<PreviewController> preview_;
};

std::string_view targetName(RuntimeToastContent::OpenTarget::Kind kind) {
  using K = RuntimeToastContent::OpenTarget::Kind;
  switch (kind) {
    case K::workspace: return "workspace";
    case K::installWindowControlScript: return "installWindowControlScript";
    case K::automationSettings: return "automationSettings";
    case K::accessibilitySettings: return "accessibilitySettings";
    case K::relaunchApp: return "relaunchApp";
  }
  return "workspace";
}

std::optional<RuntimeToastContent::Kind> kindArg(const std::string& text) {
  using K = RuntimeToastContent::Kind;
  for (K k : {K::info, K::partial, K::failed, K::done})
    if (text == rawName(k)) return k;
  return std::nullopt;
}

RuntimeToastContent::OpenTarget targetArg(const std::string& text) {
  using T = RuntimeToastContent::OpenTarget;
  if (text == "automationSettings") return T::automationSettings();
  if (text == "accessibilitySettings") return T::accessibilitySettings();
  if (text == "installWindowControlScript") return T::installWindowControlScript();
  if (text == "relaunchApp") return T::relaunchApp();
  throw ScriptError("unknown target \"" + text +
                    "\" (automationSettings, accessibilitySettings, installWindowControlScript, relaunchApp)");
}

RuntimeToastWindow* visibleToast() {
  const auto& window = RuntimeToastPresenter::shared().window();
  if (!window || !window->isVisible() || !window->presentedContent()) return nullptr;
  return window.get();
}

}  // namespace

void addOverlayCommands(ScriptHost& host) {
  auto session = std::make_shared<OverlaySession>(host);
  ScriptHost* h = &host;
  host.addCommand("toasts", "toasts  (one line per visible toast: toast KIND \"PRIMARY\" [\"SECONDARY\"])",
                  [h, session](const Args& a) {
                    if (!a.empty()) throw ScriptError("expected no arguments");
                    h->loop().runUntilIdle();
                    RuntimeToastWindow* toast = visibleToast();
                    if (!toast) {
                      h->out() << "no toast\n";
                      return;
                    }
                    const RuntimeToastContent& c = *toast->presentedContent();
                    h->out() << "toast " << rawName(c.kind) << " \"" << c.primaryMessage << '"';
                    if (c.secondaryMessage) h->out() << " \"" << *c.secondaryMessage << '"';
                    h->out() << '\n';
                  });
  host.addCommand("toast click", "toast click  (clicks the toast's capsule)", [h, session](const Args& a) {
    if (!a.empty()) throw ScriptError("expected no arguments");
    RuntimeToastWindow* toast = visibleToast();
    if (!toast) {
      h->out() << "toast click: no toast\n";
      return;
    }
    const auto target = toast->presentedContent()->openTarget;
    RuntimeToastClickView* click = toast->clickView();
    if (!click || !target || toast->undoCountdown) {
      h->out() << "toast click: passes through\n";
      return;
    }
    // A press and release at the capsule's centre, through the window as the pointer's click would go.
    const platform::Rect f = toast->window().globalFrame();
    h->input().click(f.center());
    h->loop().runUntilIdle();
    h->out() << "toast click: " << targetName(target->kind()) << '\n';
  });
  host.addCommand("toast undo", "toast undo  (clicks the undo toast's Undo button: the pointer goes there, clicks, and goes back)",
                  [h, session](const Args& a) {
    if (!a.empty()) throw ScriptError("expected no arguments");
    RuntimeToastWindow* toast = visibleToast();
    const auto button = toast ? findUIElement(*h, "runtimeToast.undo.button") : std::nullopt;
    if (!button) {
      h->out() << "toast undo: no undo toast\n";
      return;
    }
    // A user clicks the toast once it shows: its fade-in is over first.
    h->loop().advanceUntil([toast] { return toast->window().alphaValue() >= 1; }, platform::seconds(1));
    const platform::Point was = h->desktop().pointer();
    h->input().movePointer(button->frame.center());
    h->input().click(button->frame.center());
    if (!h->input().reachedProgram()) throw ScriptError("the toast is not under the pointer");
    h->input().movePointer(was);
  });
  host.addCommand("preview", "preview ACTION_ID [window WINDOW] | preview close", [h, session](const Args& a) {
    if (a.size() == 1 && a[0].text == "close" && !a[0].quoted) {
      session->preview().close();
      h->loop().runUntilIdle();
      return;
    }
    if (a.size() != 1 && !(a.size() == 3 && a[1].text == "window")) {
      throw ScriptError("expected ACTION_ID [window WINDOW] or close");
    }
    auto action = ActionLookup::action(ActionID(a[0].text));
    if (!action) throw ScriptError("no action \"" + a[0].text + "\"");
    WindowRef window;
    if (a.size() == 3) window = windowObject(windowArg(*h, a[2]));
    auto screen = OverlayPlatform::mainScreen();
    if (!screen) throw ScriptError("no screen to show the preview on");
    session->preview().open(*screen, window, *action, std::nullopt);
    h->loop().runUntilIdle();
  });
  host.addCommand("previews", "previews  (the frame preview drawn now, or \"no preview\")", [h, session](const Args& a) {
    if (!a.empty()) throw ScriptError("expected no arguments");
    h->loop().runUntilIdle();
    // The command's own preview, else the palette's hover preview.
    std::shared_ptr<PreviewController> preview = session->previewIfAny();
    auto shown = [](const std::shared_ptr<PreviewController>& p) {
      return p && p->surface() && p->surface()->alphaValue() > 0 && p->screen();
    };
    if (!shown(preview)) {
      auto palette = programPalette();
      if (palette && palette->loadedPalette()) preview = palette->loadedPalette()->previewController();
    }
    auto* surface = shown(preview) ? preview->surface() : nullptr;
    if (!surface) {
      h->out() << "no preview\n";
      return;
    }
    // The panel covers its screen with y down from the screen's top-left: global by the screen's origin.
    const platform::Rect local = surface->frame();
    const platform::Rect screenGlobal = platform::flipRect(preview->screen()->frame, OverlayPlatform::screens().front().frame.height());
    h->out() << "preview " << formatRect(platform::Rect{screenGlobal.minX() + local.minX(), screenGlobal.minY() + local.minY(),
                                                         local.width(), local.height()})
             << '\n';
  });
  host.addCommand(
      "toast present", "toast present KIND \"PRIMARY\" [\"SECONDARY\"] | toast present undo \"TITLE\"",
      [h, session](const Args& a) {
        Args words = a;
        std::optional<RuntimeToastContent::OpenTarget> target;
        if (words.size() >= 2 && words[words.size() - 2].text == "target" && !words[words.size() - 2].quoted) {
          target = targetArg(words.back().text);
          words.resize(words.size() - 2);
        }
        if (words.size() < 2 || words.size() > 3) {
          throw ScriptError("expected KIND \"PRIMARY\" [\"SECONDARY\"] [target TARGET]");
        }
        if (words[0].text == "undo") {
          if (words.size() != 2 || target) throw ScriptError("expected undo \"TITLE\"");
          std::ostream* out = &h->out();
          if (!RuntimeToastPresenter::shared().presentUndoToast(words[1].text, std::nullopt,
                                                                platform::ui::kFloatingWindowLevel,
                                                                [out] { *out << "undo ran\n"; })) {
            throw ScriptError("no screen to show the toast on");
          }
          h->loop().runUntilIdle();
          return;
        }
        const auto kind = kindArg(words[0].text);
        if (!kind) throw ScriptError("unknown toast kind \"" + words[0].text + "\" (info, partial, failed, done)");
        RuntimeToastContent content(*kind, words[1].text,
                                    words.size() == 3 ? std::optional<std::string>(words[2].text) : std::nullopt);
        if (target) {
          content.openTarget = target;
          content.actionHint = std::string(targetName(target->kind()));
        }
        if (!RuntimeToastPresenter::shared().present(content, std::nullopt)) {
          throw ScriptError("no screen to show the toast on");
        }
        h->loop().runUntilIdle();
      });
}

}  // namespace quillmere::simhost
