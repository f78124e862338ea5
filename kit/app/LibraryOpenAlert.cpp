#include "kit/app/LibraryOpenAlert.h"

#include <memory>

#include "core/services/AppEnvironment.h"
#include "kit/vocabulary/Localized.h"
#include "platform/Platform.h"
#include "platform/appkit/OwnApplication.h"
#include "platform/appkit/Workspace.h"
#include "platform/foundation/Localizer.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"
#include "platform/ui/Window.h"

namespace quillmere {

using appshell::localized;

LibraryOpenAlert::Content::Content(const LibraryOpenIssue& issue) {
  if (issue.kind == LibraryOpenIssue::Kind::replacedDamagedFile) {
    title = localized("library.open.damaged.title", "Your configuration was damaged");
    std::string kept = issue.url ? issue.url->filename().string() : std::string();
    message = AppDisplayName::format(
        localized("library.open.damaged.message",
                  "%1$@ started with an empty configuration\nThe damaged file is kept as \u201c%2$@\u201d in the same "
                  "folder\nShow in Finder opens it"),
        {platform::LocalizedArgument(kept)});
  } else {
    title = localized("library.open.unavailable.title", "Your configuration couldn\u2019t be opened");
    message = AppDisplayName::format(
        localized("library.open.unavailable.message",
                  "Changes in this session won\u2019t be saved\n%@ tries to open the configuration file again when "
                  "it reopens\nYour configuration file is unchanged"));
  }
  file = issue.url;
}

LibraryOpenAlert::Environment LibraryOpenAlert::Environment::live() {
  Environment e;
  e.activateApplication = [] {
    if (platform::Platform::installed() && platform::Platform::current().ownApplication) {
      platform::Platform::current().ownApplication->activate(true);
    }
  };
  e.runAlert = [](AlertRequest request) {
    namespace ui = platform::ui;
    platform::Promise<std::size_t> answer;
    // The window lives until the alert is answered.
    auto keep = std::make_shared<std::unique_ptr<ui::Window>>(
        std::make_unique<ui::Window>(platform::Rect{0, 0, 420, 10}, ui::kTitled));
    ui::Window* window = keep->get();
    std::vector<ui::View> buttons;
    for (std::size_t i = 0; i < request.buttons.size(); ++i) {
      buttons.push_back(ui::Button(request.buttons[i], [answer, keep, i] {
        answer.set(i);
        platform::Platform::current().mainLoop->post([keep] { keep->reset(); });
      }));
    }
    // Dismissing (Escape, or a button, which dismisses before its action runs) answers the default
    // button on the next turn, unless a button's answer came first.
    auto dismissed = ui::Binding<bool>([] { return true; }, [answer, keep](bool presented) {
      if (presented) return;
      platform::Platform::current().mainLoop->post([answer, keep] {
        answer.set(std::size_t{0});
        keep->reset();
      });
    });
    window->setContentRootView(ui::EmptyView().alert(request.messageText, dismissed, std::move(buttons),
                                                     ui::Text(request.informativeText)));
    window->makeKeyAndOrderFront();
    return answer.future();
  };
  e.revealInFinder = [](const std::filesystem::path& file) {
    // The Finder shows the folder with the file selected.
    if (platform::Platform::installed() && platform::Platform::current().workspace) {
      platform::Platform::current().workspace->openURL("file://" + file.parent_path().string() + "/");
    }
  };
  return e;
}

platform::Task<void> LibraryOpenAlert::present(LibraryOpenIssue issue) { return present(std::move(issue), Environment::live()); }

platform::Task<void> LibraryOpenAlert::present(LibraryOpenIssue issue, Environment environment) {
  Content content(issue);
  AlertRequest request{content.title, content.message, {localized("editor.alert.ok", "OK")}};
  if (content.file) request.buttons.push_back(localized("library.open.showInFinder", "Show in Finder"));
  if (environment.activateApplication) environment.activateApplication();
  platform::Future<std::size_t> answer = environment.runAlert(std::move(request));
  std::size_t chosen = co_await answer;
  if (chosen == 1 && content.file && environment.revealInFinder) environment.revealInFinder(*content.file);
}

}  // namespace quillmere
