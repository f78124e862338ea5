/*
 * Builds the form section in which a slot's window matching is chosen, working on a binding to the
 * slot's draft. The section reads the draft while it is being built and gives its controls
 * bindings that cut one field out of it; a change in a control goes through such a binding back
 * into the whole draft. The match mode found at build time decides whether the text row exists.
 * The warning, the menu titles and the help come from static functions that depend on their
 * arguments and the localization alone.
 */
#include "kit/workspaces-ui/WorkspaceIdentificationEditor.h"

#include "core/services/AppEnvironment.h"
#include "kit/ui/SettingsFormPopup.h"
#include "kit/ui/WarningBadge.h"
#include "kit/vocabulary/Localized.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using TitleMatch = WindowSelector::TitleMatch;

// The looked-up format still contains its %@, which AppDisplayName::format fills afterwards; a
// translation has to carry that placeholder to show the name.
std::string WorkspaceIdentificationHelpBadge::text() {
  const std::string format = appshell::localized(
      "settings.workspaces.slot.identification.help",
      "When the workspace is restored, %@ finds this window by its app and prefers the title closest to the saved one\n"
      "With Title Contains, only windows whose title includes your text are used",
      "Settings · Workspaces · help for window identification; the first argument is the app name");
  return AppDisplayName::format(format);
}

ui::View WorkspaceIdentificationHelpBadge::body(ui::BodyContext&) const {
  return ui::View(HelpBadge{text(), size}).accessibilityIdentifier("workspace.slot.identification.help");
}

std::string WorkspaceIdentificationEditor::sameTitleWarning(const std::string& appName) {
  return appshell::localizedFormat("settings.workspaces.slot.ambiguous.warning",
                                   "Another %@ window has the same title; restoring easily mixes them up",
                                   "Window Details: warning after Title when two windows of the app share a title", {appName});
}

std::string WorkspaceIdentificationEditor::titleMatchTitle(TitleMatch match) {
  return match == TitleMatch::contains ? appshell::localized("settings.workspaces.slot.titleMatch.contains", "Title Contains")
                                       : appshell::localized("settings.workspaces.slot.titleMatch.similar", "Similar Title");
}

ui::View WorkspaceIdentificationEditor::section() const {
  // The slot's ID goes into the identifiers of the warning and the text field, which keeps them
  // apart when sections for two slots exist together.
  const std::string prefix = "workspace.slot." + slotID.uppercaseText();
  const std::string titleLabel = appshell::localized("settings.workspaces.slot.titleMatch", "Title");

  std::vector<ui::View> label{ui::Text(titleLabel)};
  if (hasSameTitleSibling)
    label.push_back(ui::View(WarningBadge{WarningBadge::Content::verbatim(sameTitleWarning(appName)), BadgeSize::rowLabel})
                        .accessibilityIdentifier(prefix + ".sameTitle"));
  // The controls call the closures after this function has returned, so they own a copy of the
  // binding and do not refer to this view.
  const auto binding = draft;
  // The setter fetches the draft at the moment of the change, alters one field and writes the
  // whole back, so an edit made to another field since the section was built is kept. Writing back
  // a draft captured at build time would undo it.
  ui::Binding<TitleMatch> match([binding] { return binding.get().titleMatch; },
                                [binding](TitleMatch m) {
                                  WorkspaceSlotDraft d = binding.get();
                                  d.titleMatch = m;
                                  binding.set(std::move(d));
                                });
  std::vector<ui::View> rows{ui::LabeledContent(
      ui::HStack(std::move(label), ui::VerticalAlignment::center(), 6),
      ui::View(SettingsFormPopup<TitleMatch>(titleLabel, match,
                                             {{TitleMatch::similar, titleMatchTitle(TitleMatch::similar), true},
                                              {TitleMatch::contains, titleMatchTitle(TitleMatch::contains), true}})))};

  // Switching to similar drops the row but leaves patternText in the draft: with "Inbox" typed, a
  // change to similar and back to contains shows "Inbox" again.
  if (draft.get().titleMatch == TitleMatch::contains) {
    const std::string patternLabel = appshell::localized("settings.workspaces.slot.pattern", "Title contains");
    ui::Binding<std::string> text([binding] { return binding.get().patternText; },
                                  [binding](std::string t) {
                                    WorkspaceSlotDraft d = binding.get();
                                    d.patternText = std::move(t);
                                    binding.set(std::move(d));
                                  });
    rows.push_back(ui::LabeledContent(ui::Text(patternLabel), ui::TextField(patternLabel, text)
                                                                 .labelsHidden()
                                                                 .frame(240, std::nullopt)
                                                                 .accessibilityIdentifier(prefix + ".pattern")));
  }
  ui::View header = ui::HStack({ui::Text(appshell::localized("settings.workspaces.slot.matchSection", "Window Identification")),
                                ui::View(WorkspaceIdentificationHelpBadge{BadgeSize::sectionHeader})},
                               ui::VerticalAlignment::center(), 6);
  return ui::Section(std::move(rows), std::move(header));
}

ui::View WorkspaceIdentificationEditor::body(ui::BodyContext&) const { return section(); }

}  // namespace quillmere
