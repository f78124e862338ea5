// quillmere-sim commands for the System Events road: the helper script's installation and state, the
// stand-in helper's faults, and a frame write through the bridge. With --flavour sandboxed the program
// uses the System Events backend, and the carried helper is installed at start as a user answering the
// install panel would.
#include <memory>
#include <optional>
#include <ostream>

#include <filesystem>

#include "app/sim/ScriptHost.h"
#include "core/backends/SystemEventsWindowBridge.h"
#include "core/backends/WindowControlBackend.h"
#include "platform/Platform.h"
#include "platform/appkit/OpenPanel.h"
#include "platform/appkit/SavePanel.h"
#include "platform/foundation/FileLocations.h"
#include "platform/foundation/ScriptTask.h"
#include "platform/runloop/Promise.h"
#include "platform/runloop/Task.h"
#include "platform/sim/SimScriptTask.h"

namespace quillmere::simhost {

namespace {

namespace bridge = SystemEventsWindowBridge;

// The simulator's user-script tasks and save panel, installed for the host's life.
struct BackendSession {
  explicit BackendSession(ScriptHost& host)
      : launcher(host.loop(), host.desktop()), scopedLauncher(launcher), scopedPanel(panel), scopedOpenPanel(openPanel) {}
  // The run's panels and their answers go with it; the bridge's channel is reset with the platform.
  ~BackendSession() {
    panel.setListener(nullptr);
    panel.reset();
  }

  sim::SimScriptTaskLauncher launcher;
  platform::ScopedScriptTaskLauncher scopedLauncher;
  platform::SimSavePanel panel;
  platform::ScopedSavePanel scopedPanel;
  platform::SimOpenPanel openPanel{panel};
  platform::ScopedOpenPanel scopedOpenPanel;
  // The sandboxed flavour's backend, for this run only: the next run in the process starts from its own.
  std::optional<ScopedWindowControlBackend> backend;
};

const char* stateName(bridge::ScriptInstallState state) {
  switch (state) {
    case bridge::ScriptInstallState::installed: return "installed";
    case bridge::ScriptInstallState::missing: return "missing";
    case bridge::ScriptInstallState::outdated: return "outdated";
  }
  return "missing";
}


// The simulated user's answer to the next save or open panel: "save" keeps the proposed folder and name,
// "cancel" dismisses it, a path chooses that file. A relative path lies in the program's home folder,
// or, for a file that is only in the working directory (a script's fixture), there.
platform::SimSavePanel::Answer savePanelAnswer(const Args& a) {
  if (a.size() != 1 || a[0].text.empty()) throw ScriptError("expected save, cancel or a path");
  if (!a[0].quoted && a[0].text == "save") return platform::SimSavePanel::Answer::confirm();
  if (!a[0].quoted && a[0].text == "cancel") return platform::SimSavePanel::Answer::cancel();
  std::filesystem::path path(a[0].text);
  if (path.is_relative()) {
    std::error_code ec;
    const std::filesystem::path home =
        platform::Platform::installed() && platform::Platform::current().files ? platform::Platform::current().files->root() / path : path;
    if (std::filesystem::exists(home, ec) || !std::filesystem::exists(path, ec)) path = home;
  }
  return platform::SimSavePanel::Answer::confirmAt(path);
}

// `panel: save "NAME" [TYPE…] -> PATH|cancel` or `panel: open [TYPE…] [in FOLDER] [level N] -> PATH|cancel`.
void printPanel(std::ostream& out, const platform::SimPanelRecord& record) {
  out << "panel: " << (record.kind == platform::SimPanelRecord::Kind::save ? "save \"" + record.proposedName + "\" " : "open ") << '[';
  for (std::size_t i = 0; i < record.allowedContentTypes.size(); ++i) out << (i ? " " : "") << record.allowedContentTypes[i];
  out << ']';
  if (record.kind == platform::SimPanelRecord::Kind::open && record.directory) out << " in " << record.directory->string();
  if (record.level) out << " level " << *record.level;
  out << " -> " << (record.chosen ? record.chosen->string() : std::string("cancel")) << '\n';
}

bool onOff(const Word& w, const char* on, const char* off) {
  if (w.text == on) return true;
  if (w.text == off) return false;
  throw ScriptError("expected " + std::string(on) + " or " + off + ", not \"" + w.text + "\"");
}

}  // namespace

void addBackendCommands(ScriptHost& host) {
  auto session = std::make_shared<BackendSession>(host);
  ScriptHost* h = &host;

  if (host.options().flavour == "sandboxed") {
    session->backend.emplace(WindowControlBackend::systemEvents);
    session->panel.answerNext(platform::SimSavePanel::Answer::confirm());
    bridge::installScript();
  }
  // Panels from here on are the script's: the start-up install above answers itself.
  session->panel.setListener([h](const platform::SimPanelRecord& record) { printPanel(h->out(), record); });

  host.addCommand("bridge install", "bridge install [cancel|elsewhere PATH]  (shows the helper script's install panel; the simulated user confirms, cancels or saves elsewhere)",
                  [h, session](const Args& a) {
                    if (a.empty()) {
                      session->panel.answerNext(platform::SimSavePanel::Answer::confirm());
                    } else if (a[0].text == "cancel" && a.size() == 1) {
                      session->panel.answerNext(platform::SimSavePanel::Answer::cancel());
                    } else if (a[0].text == "elsewhere" && a.size() == 2) {
                      session->panel.answerNext(platform::SimSavePanel::Answer::confirmAt(a[1].text));
                    } else {
                      throw ScriptError("bad install answer");
                    }
                    std::size_t shown = session->panel.shown().size();
                    bool installed = bridge::installScript();
                    h->out() << "bridge install: " << (installed ? "installed" : "not installed")
                             << (session->panel.shown().size() == shown ? " (no panel)" : "") << '\n';
                  });

  host.addCommand("panel answer", "panel answer save|PATH|cancel  (the next save or open panel is answered so; unanswered ones are cancelled)",
                  [session](const Args& a) { session->panel.answerNext(savePanelAnswer(a)); });

  host.addCommand("bridge script", "bridge script [remove|outdate]  (prints the helper script's install state; the user "
                                   "removes the installed script, or an older version replaces it)",
                  [h](const Args& a) {
    if (a.size() > 1 || (a.size() == 1 && a[0].text != "remove" && a[0].text != "outdate"))
      throw ScriptError("expected nothing, remove or outdate");
    if (a.size() == 1) {
      const auto url = bridge::installedScriptURL(bridge::applicationScriptsFolder());
      if (!url) throw ScriptError("no helper script is installed");
      std::error_code ignored;
      if (a[0].text == "remove") std::filesystem::remove(*url, ignored);
      else if (!bridge::writeScript("#!/bin/sh\n# an older helper\n", *url)) throw ScriptError("could not write the script");
    }
    h->out() << "bridge script: " << stateName(bridge::scriptInstallState()) << '\n';
  });

  host.addCommand("bridge helper", "bridge helper console locked|unlocked | automation allowed|denied | accessibility allowed|denied  (the stand-in helper's faults)",
                  [session](const Args& a) {
                    if (a.size() != 2) throw ScriptError("bridge helper takes a setting and a value");
                    sim::SimWindowHelper::Settings& s = session->launcher.settings();
                    if (a[0].text == "console") {
                      s.consoleLocked = onOff(a[1], "locked", "unlocked");
                    } else if (a[0].text == "automation") {
                      s.automationPermitted = onOff(a[1], "allowed", "denied");
                    } else if (a[0].text == "accessibility") {
                      s.accessibilityPermitted = onOff(a[1], "allowed", "denied");
                    } else {
                      throw ScriptError("unknown helper setting \"" + a[0].text + "\"");
                    }
                    if (auto* running = session->launcher.currentHelper()) {
                      auto version = running->settings().version;
                      running->settings() = s;
                      running->settings().version = version;
                    }
                  });

  host.addCommand("bridge frame", "bridge frame WINDOW X,Y,W,H  (asks the System Events bridge to set the window's frame and prints the result; a stand-in for the action executor)",
                  [h](const Args& a) {
                    if (a.size() != 2) throw ScriptError("bridge frame takes a window and a frame");
                    const sim::AppWindow& w = windowArg(*h, a[0]);
                    platform::Rect frame = parseRect(a[1].text);
                    uint32_t number = w.number;
                    platform::Promise<WindowWriteResult> promise;
                    auto future = promise.future();
                    platform::spawn(h->loop(), bridge::setWindowFrameConfirmed(frame, w.pid, number), promise);
                    h->loop().advanceUntil([&] { return future.ready(); }, platform::seconds(60));
                    if (!future.ready()) throw ScriptError("the bridge did not finish the write");
                    h->out() << "bridge frame " << number << ": " << future.get().name();
                    if (const sim::AppWindow* now = h->desktop().window(number)) h->out() << ' ' << formatRect(now->frame);
                    h->out() << '\n';
                  });
}

}  // namespace quillmere::simhost
