// quillmere-sim and the workspace apply feedback: the progress capsule shows on the simulated desktop (and
// so in snapshots), and these commands read it and press its Cancel button as a user would.
//
//   capsule          "no capsule", or: capsule progress|restored|result "TITLE" ["LINE"]
//                    (progress: the restore's title and step line; restored: the summary's two lines;
//                    result: the result's primary and secondary message)
//   capsule cancel   presses the Cancel button of a running restore's capsule, through its window
#include <ostream>

#include "app/sim/UserInput.h"
#include "app/sim/ScriptHost.h"
#include "kit/workspaces/WorkspaceApplyProgressPanel.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/Window.h"

namespace quillmere::simhost {

namespace {

// The capsule the user sees: the panel's phase, while its window is on screen.
bool capsuleOnScreen(WorkspaceApplyProgressPanel& capsule) {
  using K = WorkspaceApplyProgressPanel::Phase::Kind;
  if (capsule.phase().kind == K::hidden) return false;
  const auto& panel = capsule.panel();
  return panel && panel->isVisible();
}

void printLine(std::ostream& out, std::string_view kind, const std::string& title, const std::optional<std::string>& line) {
  out << "capsule " << kind << " \"" << title << '"';
  if (line) out << " \"" << *line << '"';
  out << '\n';
}

}  // namespace

void addWorkspaceFeedbackCommands(ScriptHost& host) {
  ScriptHost* h = &host;
  host.addCommand("capsule", "capsule  (the workspace capsule on screen: capsule progress|restored|result \"TITLE\" [\"LINE\"])",
                  [h](const Args& a) {
                    if (!a.empty()) throw ScriptError("expected no arguments (or: capsule cancel)");
                    h->loop().runUntilIdle();
                    WorkspaceApplyProgressPanel& capsule = WorkspaceApplyProgressPanel::shared();
                    if (!capsuleOnScreen(capsule)) {
                      h->out() << "no capsule\n";
                      return;
                    }
                    const auto& phase = capsule.phase();
                    using K = WorkspaceApplyProgressPanel::Phase::Kind;
                    if (phase.kind == K::result && phase.content) {
                      printLine(h->out(), "result", phase.content->primaryMessage, phase.content->secondaryMessage);
                    } else if (phase.kind == K::restored && phase.summary) {
                      printLine(h->out(), "restored", phase.summary->title, phase.summary->subtitle);
                    } else if (const auto& progress = capsule.state().progress()) {
                      printLine(h->out(), "progress", progress->title(), progress->capsuleStepText());
                    } else {
                      h->out() << "no capsule\n";
                    }
                  });
  host.addCommand("capsule cancel", "capsule cancel  (presses Cancel on the running restore's capsule)", [h](const Args& a) {
    if (!a.empty()) throw ScriptError("expected no arguments");
    h->loop().runUntilIdle();
    WorkspaceApplyProgressPanel& capsule = WorkspaceApplyProgressPanel::shared();
    if (!capsuleOnScreen(capsule) || capsule.phase().kind != WorkspaceApplyProgressPanel::Phase::Kind::progress) {
      h->out() << "capsule cancel: no running restore\n";
      return;
    }
    platform::ui::Window& window = capsule.panel()->window();
    const platform::ui::AXElement tree = platform::ui::accessibilityTree(window);
    const platform::ui::AXElement* cancel = tree.find("workspace.progress.cancel");
    if (!cancel) throw ScriptError("the capsule shows no Cancel button");
    if (!cancel->enabled) {
      h->out() << "capsule cancel: already stopping\n";
      return;
    }
    // A press and release at the button's centre, through the window as the pointer's click would go.
    // A user clicks what shows: a capsule still fading in is clicked once it shows at all (the window
    // server lets clicks pass through a window drawn fully transparent).
    for (int frame = 0; frame < 60 && window.alphaValue() <= 0; ++frame) h->loop().advance(platform::seconds(1.0 / 60));
    const platform::Point origin = UserInput::globalOrigin(window);
    h->input().click({origin.x + cancel->frame.midX(), origin.y + cancel->frame.midY()});
    h->loop().runUntilIdle();
  });
}

}  // namespace quillmere::simhost
