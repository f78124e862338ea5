/*
 * Builds the settings section that controls when and how a workspace is restored: five switches
 * and a popup for the other apps. Each control reads a copy of the workspace entry taken when its
 * binding was made, so it shows a new value only once the section is built again from the updated
 * entry. Changes leave by two ways: the displays, wake and login switches go to the
 * requestRestoreSwitch handler, while the other controls write through mutate(). The login row
 * also reads the login-item service and offers a button when a fix is needed.
 */
#include "kit/workspaces-ui/WorkspaceRestoreSection.h"

#include "core/services/AppEnvironment.h"
#include "kit/execution/Action.h"
#include "kit/ui/ControlButtonStyle.h"
#include "kit/ui/HelpBadge.h"
#include "kit/ui/SettingsFormPopup.h"
#include "kit/ui/SettingsSwitchStyle.h"
#include "kit/ui/WarningBadge.h"
#include "kit/ui/WideGroupedFormStyle.h"
#include "kit/workspaces-ui/WorkspaceSettingsRouter.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using Policy = WorkspaceNonMemberPolicy;

namespace {

std::string text(const char* key, const char* english) { return standardLocalize(key, english); }

std::string loginTitle() { return text("settings.workspaces.restore.login", "Restore at Login"); }
std::string displaysTitle() { return text("settings.workspaces.restore.displays", "Restore When Back on These Displays"); }
std::string wakeTitle() { return text("settings.workspaces.restore.wake", "Restore After Wake or Unlock"); }
std::string appWindowsTitle() { return text("settings.workspaces.restore.appWindows", "Restore When Its Apps Open Windows"); }
std::string launchMissingTitle() { return text("settings.workspaces.detail.launchMissing", "Launch Missing Apps"); }
std::string otherAppsTitle() { return text("settings.workspaces.behavior.nonMember", "Other Apps"); }
std::string headerTitle() { return text("settings.workspaces.detail.restoringSection", "Restoring"); }

// quit leaves the switch and takes the final return, so a value outside the enumeration would also
// read as quit.
std::string policyTitle(Policy policy) {
  switch (policy) {
    case Policy::leave: return text("settings.workspaces.behavior.nonMember.leave", "Leave Unchanged");
    case Policy::hidePreviousWorkspace:
      return text("settings.workspaces.behavior.nonMember.hidePrevious", "Hide Apps of the Previous Workspace");
    case Policy::hide: return text("settings.workspaces.behavior.nonMember.hide", "Hide Other Apps");
    case Policy::minimize: return text("settings.workspaces.behavior.nonMember.minimize", "Minimize Other Apps’ Windows");
    case Policy::quit: break;
  }
  return text("settings.workspaces.behavior.nonMember.quit", "Quit Other Apps (Can’t Be Undone)");
}

// The login row: the workspace's login switch, and the fix while the program does not open at login. It
// follows the login-item service's status, so the badge and button go once the program opens at login.
struct WorkspaceLoginRow {
  WorkspaceRestoreSection section;
  std::shared_ptr<LoginItemService> service;

  ui::View body(ui::BodyContext&) const {
    // Without a service the status is taken as enabled.
    const LoginItemStatus status = service ? service->status().get() : LoginItemStatus::enabled;
    const LoginRestoreFix fix = section.loginFix(status);
    const bool needsAttention = fix != LoginRestoreFix::none;
    // One string serves both the visible text and the toggle. The text is hidden from
    // accessibility and the toggle's label from view, so the name isn't given twice.
    const std::string title = loginTitle();
    std::vector<ui::View> label{ui::Text(title).accessibilityHidden()};
    if (needsAttention)
      label.push_back(ui::View(WarningBadge{WarningBadge::Content::verbatim(loginNeedsLaunchText()), BadgeSize::rowLabel})
                          .accessibilityIdentifier("workspace.behavior.login.needsLaunch"));
    std::vector<ui::View> content;
    if (needsAttention) {
      using Style = ControlButtonStyle;
      const std::string buttonTitle = fix == LoginRestoreFix::openLoginItems
                                          ? text("settings.workspaces.restore.login.openLoginItems", "Open Login Items")
                                          : text("settings.workspaces.restore.login.enableLaunch", "Open at Login");
      // The action holds its own reference to the service, so the service stays alive as long as
      // the action does. The fix is captured with it, so a press performs the one the title names.
      const auto s = service;
      content.push_back(ui::Button(buttonTitle,
                                   [s, fix] {
                                     if (s) s->perform(fix);
                                   })
                            .buttonStyle(Style::make(Style::Size::regular, Style::Role::secondary, false, std::nullopt, false))
                            .accessibilityIdentifier("workspace.behavior.login.enableLaunch"));
    }
    content.push_back(ui::Toggle(title, section.restoreSwitchBinding(WorkspaceRestoreSwitch::login))
                          .toggleStyle(SettingsSwitchStyle::shared())
                          .labelsHidden()
                          .accessibilityIdentifier("workspace.behavior.login"));
    return ui::LabeledContent(ui::HStack(std::move(label), ui::VerticalAlignment::center(), 6),
                              ui::HStack(std::move(content), ui::VerticalAlignment::center(), 8));
  }
};

}  // namespace

std::string loginNeedsLaunchText() {
  return AppDisplayName::format(text("settings.workspaces.restore.login.needsLaunch",
                                     "%@ doesn’t open at login, so this workspace can’t restore then."));
}

// Builds the row without a body context, so section() can place it directly and give it an id;
// body() returns the same view.
ui::View WorkspaceSwitchRow::row() const {
  std::vector<ui::View> label{ui::Text(title).accessibilityHidden()};
  if (help) label.push_back(ui::View(HelpBadge{*help, BadgeSize::rowLabel}));
  return ui::LabeledContent(ui::HStack(std::move(label), ui::VerticalAlignment::center(), 6),
                            ui::Toggle(title, isOn).toggleStyle(SettingsSwitchStyle::shared()).labelsHidden().accessibilityIdentifier(identifier));
}

ui::View WorkspaceSwitchRow::body(ui::BodyContext&) const { return row(); }

// Returns a reference into `workspace`, valid as long as this section keeps that entry. For an
// entry that isn't a workspace it is a default content with static lifetime, so the controls show
// defaults, and mutate() ignores their writes.
const WorkspaceContent& WorkspaceRestoreSection::content() const {
  static const WorkspaceContent none;
  if (const WorkspaceContent* c = workspace.content.workspace()) return *c;
  return none;
}

// The bindings share one copy of the section: a binding is copied with every view that holds it, and a
// workspace entry carries all of its slots.
ui::Binding<bool> WorkspaceRestoreSection::restoreSwitchBinding(WorkspaceRestoreSwitch restoreSwitch) const {
  const auto entry = std::make_shared<const CatalogAction>(workspace);
  const RequestRestoreSwitch request = requestRestoreSwitch;
  // The setter stores nothing itself: it passes the wanted state to the handler, and without a
  // handler the switch does nothing.
  return ui::Binding<bool>([entry, restoreSwitch] { return isRestoreSwitchOn(entry->content.workspace(), restoreSwitch); },
                           [entry, request, restoreSwitch](bool on) {
                             if (request) request(*entry, restoreSwitch, on);
                           });
}

// Makes a binding from a getter and a setter over a content. `set` runs on the copy mutate()
// makes, never on the section's own entry, and a result equal to the stored content causes no
// write.
ui::Binding<bool> WorkspaceRestoreSection::contentBinding(std::function<bool(const WorkspaceContent&)> get,
                                                          std::function<void(WorkspaceContent&, bool)> set) const {
  const auto self = std::make_shared<const WorkspaceRestoreSection>(*this);
  return ui::Binding<bool>([self, get] { return get(self->content()); },
                           [self, set](bool value) {
                             // Without a router of its own the section sends the failure notice to
                             // the shared one.
                             mutate(self->workspace, self->router ? *self->router : WorkspaceSettingsRouter::shared(), libraryWorkspaceWrite(),
                                    [set, value](WorkspaceContent& c) { set(c, value); });
                           });
}

// No stored policy is shown as leave. A pick stores an explicit value, so picking leave doesn't go
// back to having none.
ui::Binding<Policy> WorkspaceRestoreSection::policyBinding() const {
  const auto self = std::make_shared<const WorkspaceRestoreSection>(*this);
  return ui::Binding<Policy>([self] { return self->content().nonMemberPolicy.value_or(Policy::leave); },
                             [self](Policy policy) {
                               mutate(self->workspace, self->router ? *self->router : WorkspaceSettingsRouter::shared(), libraryWorkspaceWrite(),
                                      [policy](WorkspaceContent& c) { c.nonMemberPolicy = policy; });
                             });
}

// Needs both the workspace's login switch and the program's login status; an entry that isn't a
// workspace counts as switched off.
LoginRestoreFix WorkspaceRestoreSection::loginFix(LoginItemStatus status) const {
  return loginRestoreFix(isRestoreSwitchOn(workspace.content.workspace(), WorkspaceRestoreSwitch::login), status);
}

// The null becomes an empty std::function, which leaves the header as it is.
ui::View WorkspaceRestoreSection::section() const { return section(nullptr); }

// Rows come out in a fixed order, each with a constant id, so a row's id doesn't depend on its
// localized title or on whether a badge is showing.
ui::View WorkspaceRestoreSection::section(const std::function<ui::View(ui::View)>& attachments) const {
  std::vector<ui::View> rows;
  rows.push_back(WorkspaceSwitchRow{displaysTitle(), std::nullopt,
                                    restoreSwitchBinding(WorkspaceRestoreSwitch::displays), "workspace.behavior.b1"}
                     .row()
                     .id(ui::Identity("b1")));
  rows.push_back(WorkspaceSwitchRow{wakeTitle(), std::nullopt,
                                    restoreSwitchBinding(WorkspaceRestoreSwitch::wake), "workspace.behavior.b2"}
                     .row()
                     .id(ui::Identity("b2")));
  // The login row is a view of its own instead of a plain switch row, because its badge and button
  // depend on the service's status as well as on the entry.
  rows.push_back(ui::View(WorkspaceLoginRow{*this, loginItems ? loginItems : LoginItemService::shared()}).id(ui::Identity("login")));
  // The hint is left out once the workspace is in use, when the condition it explains is already
  // met.
  std::optional<std::string> appWindowsHelp;
  if (!isInUse)
    appWindowsHelp = text("settings.workspaces.restore.appWindows.help",
                          "Works while this workspace is in use: restoring it makes it the one in use.");
  rows.push_back(WorkspaceSwitchRow{appWindowsTitle(), appWindowsHelp,
                                    contentBinding([](const WorkspaceContent& c) { return c.restoresWhenAppsOpen(); },
                                                   [](WorkspaceContent& c, bool on) { c.setRestoresWhenAppsOpen(on); }),
                                    "workspace.behavior.b3"}
                     .row()
                     .id(ui::Identity("b3")));
  // An unset value shows as off; switching it off stores false, not an unset value.
  rows.push_back(WorkspaceSwitchRow{launchMissingTitle(), std::nullopt,
                                    contentBinding([](const WorkspaceContent& c) { return c.launchMissingApps.value_or(false); },
                                                   [](WorkspaceContent& c, bool on) { c.launchMissingApps = on; }),
                                    "workspace.behavior.b4"}
                     .row()
                     .id(ui::Identity("b4")));

  const std::string otherApps = otherAppsTitle();
  std::vector<ui::View> label{ui::Text(otherApps).accessibilityHidden()};
  // Compares the optional itself, so an unset policy shows no warning, in line with the popup,
  // which shows it as leave.
  if (content().nonMemberPolicy == Policy::quit)
    label.push_back(ui::View(WarningBadge{WarningBadge::Content::verbatim(text("settings.workspaces.behavior.nonMember.quitWarning",
                                                                                "Apps that aren’t part of this workspace quit "
                                                                                "when it restores, and unsaved work may be lost.")),
                                          BadgeSize::rowLabel})
                        .accessibilityIdentifier("workspace.behavior.b5.warning"));
  SettingsFormPopup<Policy>::Sections sections;
  // Keeps the grouping of the policy list: four options in the first section and quit alone in the
  // second.
  for (const auto& group : workspaceNonMemberPolicyMenuGroups()) {
    std::vector<SettingsFormPopupOption<Policy>> options;
    for (Policy policy : group) options.push_back({policy, policyTitle(policy), true});
    sections.push_back(std::move(options));
  }
  rows.push_back(ui::LabeledContent(ui::HStack(std::move(label), ui::VerticalAlignment::center(), 6),
                                    ui::View(SettingsFormPopup<Policy>(otherApps, policyBinding(), std::move(sections)))
                                        .accessibilityIdentifier("workspace.behavior.b5"))
                     .id(ui::Identity("b5")));
  ui::View header = ui::Text(headerTitle());
  // Calling an empty std::function would throw, hence the test. The callback gets the finished
  // header, and the view it returns takes the header's place.
  if (attachments) header = attachments(header);
  return ui::Section(std::move(rows), header).id(ui::Identity("workspace.detail.restore"));
}

}  // namespace quillmere
