/*
 * Turns a library's open issue into a title, a message and an optional file, shows them as an
 * alert and waits for the answer. The alert, the program's activation and the Finder are reached
 * through replaceable functions, and live() supplies the real ones. The file decides whether there
 * is a second button, and the chosen index whether the Finder opens.
 */
#include "kit/app/LibraryOpenAlert.h"

#include "core/services/AppEnvironment.h"
#include "kit/vocabulary/Localized.h"
#include "platform/Platform.h"
#include "platform/appkit/Workspace.h"
#include "platform/foundation/FileURL.h"
#include "platform/foundation/Localizer.h"

namespace quillmere {

using appshell::localized;

LibraryOpenAlert::Content::Content(const LibraryOpenIssue& issue) {
  if (issue.kind == LibraryOpenIssue::Kind::replacedDamagedFile) {
    title = localized("library.open.damaged.title", "Your configuration was damaged");
    // Only the last path component goes into the message: a file at folder/library.db shows as
    // library.db.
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
  e.activateApplication = [] { ModalAlert::activateApplication(); };
  e.runAlert = [](ModalAlert::Request request) {
    // An installed runner goes before the live alert. It is looked up at each call, so one
    // installed after live() returned still applies.
    const ModalAlert::Runner& runner = ModalAlert::runner();
    return runner ? runner(std::move(request)) : ModalAlert::live()(std::move(request));
  };
  e.revealInFinder = [](const std::filesystem::path& file) {
    // The Finder shows the folder with the file selected.
    if (platform::Platform::installed() && platform::Platform::current().workspace) {
      platform::Platform::current().workspace->openURL(platform::fileURL(file.parent_path(), true));
    }
  };
  return e;
}

platform::Task<void> LibraryOpenAlert::present(LibraryOpenIssue issue) { return present(std::move(issue), Environment::live()); }

// The issue and environment are taken by value, so the coroutine keeps its own copies across the
// wait for the answer.
platform::Task<void> LibraryOpenAlert::present(LibraryOpenIssue issue, Environment environment) {
  Content content(issue);
  ModalAlert::Request request;
  request.messageText = content.title;
  request.informativeText = content.message;
  request.buttons = {localized("editor.alert.ok", "OK")};
  if (content.file) request.buttons.push_back(localized("library.open.showInFinder", "Show in Finder"));
  if (environment.activateApplication) environment.activateApplication();
  // Called without a test, so an environment must set runAlert; the other two functions may be
  // empty.
  platform::Future<std::size_t> answer = environment.runAlert(std::move(request));
  std::size_t chosen = co_await answer;
  // Answers count from 0 in the order of the buttons: 0 is OK, 1 is Show in Finder, which was
  // added only with a file.
  if (chosen == 1 && content.file && environment.revealInFinder) environment.revealInFinder(*content.file);
}

}  // namespace quillmere
