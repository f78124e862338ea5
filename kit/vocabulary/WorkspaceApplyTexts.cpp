// The texts of a restore's results: one line per failure reason, the notes of a successful restore, the
// empty-workspace text and the note that launched applications stay open. Looked up at every call.
#include "kit/vocabulary/Localized.h"
#include "kit/vocabulary/WorkspaceApplyReport.h"

namespace quillmere {

using appshell::localized;
using appshell::localizedFormat;
using appshell::localizedPlural;
using platform::LocalizedArgument;

namespace {

// Serves the reasons whose sentence has the app name as its one argument, so `english` and its
// translations should hold a single placeholder.
std::string named(std::string_view key, std::string_view english, std::string_view comment, const std::string& appName) {
  return localizedFormat(key, english, comment, {LocalizedArgument(appName)});
}

}  // namespace

// Gives the case name, which does not vary with the language or the app, unlike
// localizedDescription().
std::string_view WorkspaceApplyOutcome::Reason::name() const {
  using K = Kind;
  switch (kind_) {
    case K::appNotRunning: return "appNotRunning";
    case K::appNotInstalled: return "appNotInstalled";
    case K::launchTimedOut: return "launchTimedOut";
    case K::noWindowAfterLaunch: return "noWindowAfterLaunch";
    case K::noMatchingWindow: return "noMatchingWindow";
    case K::fewerWindowsThanEntries: return "fewerWindowsThanEntries";
    case K::displayMissing: return "displayMissing";
    case K::fullScreen: return "fullScreen";
    case K::windowNotMovable: return "windowNotMovable";
    case K::windowNotResizable: return "windowNotResizable";
    case K::windowSizeLimit: return "windowSizeLimit";
    case K::frameNotReached: return "frameNotReached";
    case K::automationNotPermitted: return "automationNotPermitted";
    case K::accessibilityNotPermitted: return "accessibilityNotPermitted";
    case K::cancelled: return "cancelled";
  }
  // A kind_ outside the enumeration reads as the general failure, so the result is never an empty
  // name.
  return "frameNotReached";
}

// Builds one sentence per kind. Most put appName into the text through named(); the fewer-windows
// case also needs the two counts held by the reason, and the two permission cases ignore appName.
// A new kind needs a case here and in name(), or it falls through to the values after the
// switches.
std::string WorkspaceApplyOutcome::Reason::localizedDescription(const std::string& appName) const {
  switch (kind_) {
    case Kind::appNotRunning:
      return named("workspace.apply.reason.appNotRunningFix", "%@ isn\u2019t running; Retry Failed opens it",
                   "Workspace apply failure reason: the app is not running; Retry Failed launches it", appName);
    case Kind::appNotInstalled:
      return named("workspace.apply.reason.appNotInstalled", "%@ isn\u2019t installed",
                   "Workspace apply failure reason: the slot launches the app but it is not installed", appName);
    case Kind::launchTimedOut:
      // Kept apart from noWindowAfterLaunch below, although both concern an app that was launched
      // and showed no window in time: this text blames the launch, the other the absent window.
      return named("workspace.apply.reason.launchTimedOut", "%@ took too long to launch",
                   "Workspace apply failure reason: the app was launched but did not open a window in time", appName);
    case Kind::noWindowAfterLaunch:
      return named("workspace.apply.reason.noWindowAfterLaunch", "%@ opened no window",
                   "Workspace apply failure reason: the app was launched but opened no window in time", appName);
    case Kind::noMatchingWindow:
      return named("workspace.apply.reason.noMatchingWindow", "%@ window not found",
                   "Workspace apply failure reason: the app is running but no window matched", appName);
    case Kind::fewerWindowsThanEntries:
      // The plural form follows openWindows_, not entries_. With 1 open window and 3 entries the
      // singular form is used: "Editor has 1 window open, but the workspace saved 3". The numbered
      // placeholders tie each value to its place in the argument list, so a translation may
      // reorder them, but the list itself must stay in the order app, open windows, entries.
      return localizedPlural(
          "workspace.apply.reason.fewerWindows", openWindows_,
          platform::PluralForms("%1$@ has %2$d window open, but the workspace saved %3$d",
                                "%1$@ has %2$d windows open, but the workspace saved %3$d"),
          "Workspace apply failure reason: the app has fewer windows open than the workspace has entries for it "
          "(plural on %2$d); %1$@ = app, %2$d = open windows, %3$d = entries",
          {LocalizedArgument(appName), LocalizedArgument(openWindows_), LocalizedArgument(entries_)});
    case Kind::displayMissing:
      return named("workspace.apply.reason.displayMissing", "%@\u2019s display not found",
                   "Workspace apply failure reason: the recorded display is not connected", appName);
    case Kind::fullScreen:
      return named("workspace.apply.reason.fullScreen", "%@ could not change full screen state",
                   "Workspace apply failure reason: a native fullscreen transition did not complete", appName);
    case Kind::windowNotMovable:
      return named("workspace.apply.reason.windowNotMovable", "%@ window can\u2019t be moved",
                   "Workspace apply failure reason: the window reported itself as not movable", appName);
    case Kind::windowNotResizable:
      return named("workspace.apply.reason.windowNotResizable", "%@ window can\u2019t be resized",
                   "Workspace apply failure reason: the window reported itself as not resizable", appName);
    case Kind::windowSizeLimit:
      // Tells the user that the app limits the size, whereas frameNotReached below speaks of the
      // saved position.
      return named("workspace.apply.reason.windowSizeLimit", "%@ doesn\u2019t allow this window size",
                   "Workspace apply failure reason: the window reached the saved position but stopped short of the "
                   "saved size",
                   appName);
    case Kind::frameNotReached:
      return named("workspace.apply.reason.frameNotReached", "%@ didn\u2019t reach its saved position",
                   "Workspace apply failure reason: the window moved but did not reach its target frame", appName);
    case Kind::automationNotPermitted:
      // This reason and the next use runtimeToast keys and name no app, because the missing
      // permission concerns this program and not the app whose window was to be placed. A change
      // to either text must keep to the wording of its key.
      return localized("runtimeToast.automation.off", "Automation permission is off",
                       "Runtime toast second line: a window action was refused because Automation access to System "
                       "Events is off");
    case Kind::accessibilityNotPermitted:
      return localized("runtimeToast.window.failed.accessibilityOff", "Accessibility permission is off",
                       "Runtime toast second line: the window did not move because this app has no Accessibility "
                       "access");
    case Kind::cancelled:
      return named("workspace.apply.reason.cancelled", "%@ wasn\u2019t restored (cancelled)",
                   "Workspace apply failure reason: the user cancelled the restore before this window was placed",
                   appName);
  }
  // Only a kind_ outside the enumeration gets here, and it yields an empty text, while name()
  // still answers with a word.
  return {};
}

// Returns at most two lines, in a fixed order: first the windows taken from a lost display, then
// those moved off the desktop. A count of zero or less leaves its line out, so a restore with
// nothing to remark on gives an empty vector.
std::vector<std::string> WorkspaceApplyOutcome::SuccessNotes::messages() const {
  std::vector<std::string> lines;
  if (mappedWindowCount > 0) {
    // An absent name is replaced by a localized phrase that fits the same sentence: 2 windows
    // without a display name give "2 windows from a lost display were moved to the main display".
    std::string display = mappedDisplayName
                              ? *mappedDisplayName
                              : localized("workspace.apply.note.mainDisplay", "the main display",
                                          "Workspace restore note: display name used when the target display has no name");
    // The count is passed twice: once to choose the plural form, once as the first argument to be
    // printed. Both must be the same value, or the number and the noun disagree.
    lines.push_back(localizedPlural(
        "workspace.apply.note.mappedDisplay", mappedWindowCount,
        platform::PluralForms("%1$d window from a lost display was moved to %2$@",
                              "%1$d windows from a lost display were moved to %2$@"),
        "Workspace restore note: windows saved on a display that is not connected were placed on another display "
        "(plural on %1$d); %2$@ = display name",
        {LocalizedArgument(mappedWindowCount), LocalizedArgument(display)}));
  }
  if (movedOffDesktopCount > 0) {
    // The ordinal decides the wording. With 3 windows and ordinal 2 the line is "3 windows were
    // moved to Desktop 2"; without an ordinal no single desktop can be named, and the other text
    // is used.
    if (movedToDesktopOrdinal) {
      lines.push_back(localizedPlural(
          "workspace.apply.note.movedToDesktop", movedOffDesktopCount,
          platform::PluralForms("%1$d window was moved to Desktop %2$d", "%1$d windows were moved to Desktop %2$d"),
          "Workspace restore note: windows were moved to another desktop, out of sight (plural on %1$d); %2$d = "
          "desktop number",
          {LocalizedArgument(movedOffDesktopCount), LocalizedArgument(*movedToDesktopOrdinal)}));
    } else {
      // Has its own key because it takes one argument only. In English the plural changes the
      // desktops as well as the windows: "another desktop" for 1, "other desktops" for 2.
      lines.push_back(localizedPlural(
          "workspace.apply.note.movedToDesktops", movedOffDesktopCount,
          platform::PluralForms("%d window was moved to another desktop", "%d windows were moved to other desktops"),
          "Workspace restore note: windows were moved to several other desktops, out of sight (plural)",
          {LocalizedArgument(movedOffDesktopCount)}));
    }
  }
  return lines;
}

// Puts the workspace's name between the quotation marks that are part of the localized text, so
// callers should not quote it themselves.
std::string WorkspaceApplyOutcome::emptyWorkspaceMessage() const {
  return localizedFormat("workspace.apply.empty", "\u201c%@\u201d has no windows; add some in Settings",
                         "Restoring a workspace without any window entries; %@ = workspace name",
                         {LocalizedArgument(workspaceName)});
}

// Gives no note for an empty list, so a caller can tell "nothing was launched" from a text to
// show. Names appear in the order given, and duplicates are kept.
std::optional<std::string> launchedAppsStayOpenNote(const std::vector<std::string>& appNames) {
  if (appNames.empty()) return std::nullopt;
  // The separator is localized too, so that the punctuation of the list can follow the language of
  // the sentence around it.
  const std::string separator =
      localized("settings.workspaces.list.separator", ", ", "Separator between names in a list");
  std::string joined;
  for (std::size_t i = 0; i < appNames.size(); ++i) {
    // Puts the separator before each name but the first, so one name stands alone and "A", "B",
    // "C" become "A, B, C" with no trailing separator.
    if (i) joined += separator;
    joined += appNames[i];
  }
  // The names are joined beforehand, so the format needs a single placeholder however many apps
  // were launched.
  return localizedFormat("workspace.apply.launchedStayOpen", "Apps opened by this restore stay open: %@",
                         "Workspace restore cancelled or undone: apps the restore launched are not quit; %@ = app "
                         "names joined with ', '",
                         {LocalizedArgument(joined)});
}

}  // namespace quillmere
