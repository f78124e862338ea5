/*
 * Builds the warning alert that lists the apps a restore would quit, shows it and turns the
 * pressed button into a yes or no. The button order set in alert() is what confirmQuit() relies
 * on: index 0 cancels, index 1 quits.
 */
#include "kit/workspaces-ui/WorkspaceQuitConfirmation.h"

#include "core/services/AppEnvironment.h"
#include "kit/vocabulary/Localized.h"

namespace quillmere {

using appshell::localized;
using appshell::localizedFormat;
using platform::LocalizedArgument;

ModalAlert::Request WorkspaceQuitConfirmation::alert(const WorkspaceQuitConfirmationRequest& request) {
  ModalAlert::Request alert;
  alert.style = ModalAlert::Style::warning;
  alert.messageText = localizedFormat("workspace.quit.title", "Quit Other Apps for \u201c%@\u201d",
                                      "Quit confirmation title; %@ = workspace name",
                                      {LocalizedArgument(request.workspaceName)});
  const std::string separator = localized("settings.workspaces.list.separator", ", ", "Separator between names in a list");
  std::string names;
  for (std::size_t i = 0; i < request.appNames.size(); ++i) {
    if (i) names += separator;
    names += request.appNames[i];
  }
  // The joined names fill %2$@, since AppDisplayName::format puts the app's own name in as the
  // first argument.
  alert.informativeText = AppDisplayName::format(
      localized("workspace.quit.message",
                "%2$@ will be asked to quit\nApps with unsaved changes ask first\n%1$@ doesn\u2019t reopen quit apps",
                "Quit confirmation message; %1$@ = app name, %2$@ = the apps to quit"),
      {LocalizedArgument(names)});
  alert.buttons.push_back(localized("workspace.quit.cancel", "Don\u2019t Quit", "Quit confirmation: keep the apps running"));
  // One app has its own text; any other count, zero included, takes the plural form.
  if (request.appNames.size() == 1) {
    alert.buttons.push_back(localized("workspace.quit.confirm.one", "Quit 1 App", "Quit confirmation: quit one app"));
  } else {
    alert.buttons.push_back(localizedFormat("workspace.quit.confirm", "Quit %d Apps",
                                            "Quit confirmation: quit several apps; %d = how many",
                                            {LocalizedArgument(static_cast<std::int64_t>(request.appNames.size()))}));
  }
  // Escape cancels.
  alert.cancelButton = 0;
  // An index into `buttons`, so it has to move with the push order above, as does the 1 in
  // confirmQuit().
  alert.destructiveButton = 1;
  return alert;
}

// `request` is taken by value so that the coroutine keeps its own copy. Every answer but the quit
// button's index counts as no.
platform::Task<bool> confirmQuit(WorkspaceQuitConfirmationRequest request) {
  platform::Future<std::size_t> answer = ModalAlert::run(WorkspaceQuitConfirmation::alert(request));
  const std::size_t chosen = co_await answer;
  co_return chosen == 1;
}

}  // namespace quillmere
