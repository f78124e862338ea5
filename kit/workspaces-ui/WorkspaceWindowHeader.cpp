/*
 * Draws the title line of a workspace window and wires its commands. The free functions hold the
 * rules: the header's body asks isWorkspaceInUse whether to add the tag, items asks
 * canRestoreWorkspace whether Restore is enabled, and the Rename item calls beginWorkspaceRename.
 * That last call changes the router, and the router's renaming id is what makes a later body swap
 * the title text for the edit field. The views keep no state of their own: they read the session
 * and router through raw pointers, which must be set before a body runs.
 */
#include "kit/workspaces-ui/WorkspaceWindowHeader.h"

#include <variant>

#include "core/appearance/DesignTokensMetrics.h"
#include "core/appearance/DesignTokensTypography.h"
#include "core/appearance/TypeStyleModifier.h"
#include "kit/execution/Action.h"
#include "kit/ui/BadgePopover.h"
#include "kit/ui/PopoverPresentation.h"
#include "kit/ui/WindowDragView.h"
#include "kit/vocabulary/Localized.h"
#include "kit/workspaces-ui/WorkspaceCardMenuItems.h"
#include "kit/workspaces-ui/WorkspaceDetailMenu.h"
#include "kit/workspaces-ui/WorkspacePresentation.h"
#include "kit/workspaces-ui/WorkspaceSettingsRouter.h"
#include "kit/workspaces-ui/WorkspaceTitleRenameField.h"
#include "kit/workspaces/StoredWorkspace.h"
#include "kit/workspaces/WorkspaceCommandRunner.h"
#include "kit/workspaces/WorkspaceSession.h"
#include "platform/Platform.h"
#include "platform/runloop/Detached.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Node.h"
#include "platform/ui/TitleBarButtons.h"
#include "platform/ui/Views.h"

#include <limits>

namespace quillmere {

namespace ui = platform::ui;
using Kind = InlineToastMessage::Kind;

namespace {

// A missing entry gives an empty name, so the header still lays out its line, with a blank title
// and no commands.
std::string titleOf(const std::optional<CatalogAction>& workspace) {
  if (!workspace) return {};
  return displayName(workspace->name);
}

}  // namespace

// Dormancy is tested first, so a matching current id does not count while the session is dormant.
// Without a current id the answer is false too.
bool isWorkspaceInUse(const WorkspaceSession& session, const ActionID& workspaceID) {
  if (session.isInUseDormant().get()) return false;
  const std::optional<std::string>& current = session.currentWorkspaceID().get();
  return current && *current == workspaceID.rawValue();
}

bool canRestoreWorkspace(const WorkspaceSession& session, const std::optional<CatalogAction>& workspace) {
  if (session.isApplying().get() || !workspace) return false;
  const WorkspaceContent* content = workspace->content.workspace();
  return content && !content->slots.empty();
}

// An already selected workspace has only its window brought up, and only if a presenter is
// registered; any other one goes through select.
void beginWorkspaceRename(const ActionID& workspaceID, WorkspaceSettingsRouter& router) {
  if (router.selectedWorkspaceID() == workspaceID) {
    if (WorkspaceDetailPresenting* presenter = router.detailPresenter()) presenter->show(workspaceID);
  } else {
    router.select(workspaceID);
  }
  // Set in both branches, with or without a presenter. The header whose workspaceID equals this id
  // then draws the rename field.
  router.setRenamingWorkspaceID(workspaceID);
}

// Derived from the sidebar metrics, so a change there moves the header too. The static keeps the
// first result for the rest of the run.
double WorkspaceWindowHeader::height() {
  static const double h = DesignTokens::SidebarMetrics::topInset - DesignTokens::SidebarMetrics::itemInset;
  return h;
}

// For a button area ending at x = 70 this gives 70 + 24 = 94. The padding is the floor, which
// decides only if the area ends below zero.
double WorkspaceWindowHeader::leadingInset() {
  return std::max(horizontalPadding, ui::kTitleBarButtonsArea.maxX() + horizontalPadding);
}

ui::View WorkspaceWindowHeader::body(ui::BodyContext&) const {
  const std::string name = titleOf(workspace);
  const std::optional<ActionID>& renaming = router->renamingWorkspaceID();
  const bool isRenaming = renaming && *renaming == workspaceID;

  // The field is identified by the workspace id, so a rename of another workspace gets a field of
  // its own instead of taking over this one's editing state.
  ui::View title = isRenaming ? ui::View(WorkspaceTitleRenameField{workspaceID, name, router, store}).id(ui::Identity(workspaceID.rawValue()))
                              : ui::Text(name);
  title = typeStyle(title, DesignTokens::Typography::paneTitle, false, true)
              .lineLimit(1)
              .truncationMode(ui::TruncationMode::middle)
              // Outside a rename a press on the title reaches the drag area and moves the window.
              .allowsHitTesting(isRenaming)
              .accessibilityAddTraits(ui::kTraitHeader);

  std::vector<ui::View> line{title};
  // The fixed size keeps the tag whole when space is short; the one-line title truncates in the
  // middle instead.
  if (isWorkspaceInUse(*session, workspaceID)) line.push_back(ui::View(WorkspaceActiveTag{}).fixedSize());
  line.push_back(ui::Spacer(0));
  if (workspace) line.push_back(ui::View(WorkspaceWindowTitlebarCommands{*workspace, router, session}));

  // The paddings come before the frames and the background last, so the drag area fills the full
  // width and height of the band, insets included.
  return ui::HStack(std::move(line), ui::VerticalAlignment::center(), spacing)
      .padding(ui::Edges::leading, leadingInset())
      .padding(ui::Edges::trailing, horizontalPadding)
      .frame(ui::FlexibleFrame().maxWidth(std::numeric_limits<double>::infinity()).alignment(ui::Alignment::leading()))
      .frame(std::nullopt, height())
      .background(ui::View(SettingsWindowDragArea{}));
}

ui::View WorkspaceActiveTag::body(ui::BodyContext& ctx) const {
  const std::string label = standardLocalize("settings.workspaces.inUse", "In Use");
  const std::string help = standardLocalize("settings.workspaces.inUse.help", "These are the windows you restored last");

  ui::View face = ui::HStack({ui::Image::system("checkmark").font(ui::Font::system(11, ui::FontWeight::semibold)),
                              ui::Text(label).font(ui::Font::system(12, ui::FontWeight::semibold))},
                             ui::VerticalAlignment::center(), 4)
                      .foregroundStyle(ui::Color::accent())
                      .padding(ui::Edges::horizontal, 8)
                      .frame(std::nullopt, height)
                      .background(ui::View(ui::Fill(ui::Shape::capsule(), ui::Color::accent().opacity(0.14))));
  // Captures the locals by reference, so it may run only while this body does. The popover content
  // below copies its text and has no such limit.
  auto anchor = [&](std::function<void()> onClick) {
    return ui::Button(face, std::move(onClick))
        .buttonStyle(ui::plainButtonStyle())
        .contentShape(ui::Shape::capsule())
        .help(help)
        .accessibilityLabel(label)
        .accessibilityHint(help)
        .accessibilityIdentifier("workspace.detail.inUse");
  };
  auto content = [help] {
    return popoverContent(typeStyle(ui::Text(help), DesignTokens::Typography::callout, false, false).foregroundStyle(ui::Color::primary()),
                          DesignTokens::SettingsSpacing::formWidth);
  };
  return clickPopover(ctx, anchor, content);
}

// The actions capture the id and the router pointer by value, never this view, so they stay usable
// after the view value is gone as long as the router lives.
std::vector<ToolbarCapsule::Item> WorkspaceWindowTitlebarCommands::items() const {
  WorkspaceSettingsRouter* r = router;
  const ActionID id = workspace.id;
  ToolbarCapsule::Item restoreItem = ToolbarCapsule::Item::make(
      "restore", IconGlyph::symbol("play"),
      appshell::localized("settings.workspaces.detail.apply", "Restore", "Workspace detail titlebar: restore the workspace"),
      [id, r] { restoreWorkspaceFromSettings(id, *r); });
  // Evaluated when the items are built: it changes on screen only once body builds them again.
  restoreItem.isEnabled = canRestoreWorkspace(*session, workspace);
  restoreItem.accessibilityIdentifier = "workspace.detail.apply";

  ToolbarCapsule::Item rename = ToolbarCapsule::Item::make(
      "rename", IconGlyph::edit(),
      appshell::localized("settings.workspaces.detail.rename", "Rename", "Workspace detail titlebar: rename the workspace in place"),
      [id, r] { beginWorkspaceRename(id, *r); });
  rename.accessibilityIdentifier = "workspace.detail.rename";

  ToolbarCapsule::Item more = ToolbarCapsule::Item::make(
      "more", IconGlyph::symbol("ellipsis"),
      appshell::localized("settings.workspaces.detail.more", "More",
                          "Workspace detail titlebar: menu with Duplicate, Copy Link, Add Current Windows, Replace All and Delete"),
      [] {});
  more.accessibilityIdentifier = "workspace.detail.more";
  // The item's own action is empty; its commands are these menu entries.
  more.menuItems = workspaceDetailMenuItems(id, *r);
  return {restoreItem, rename, more};
}

ui::View WorkspaceWindowTitlebarCommands::body(ui::BodyContext&) const { return ui::View(ToolbarCapsule{items()}); }

}  // namespace quillmere
