/*
 * Builds the arrangement form section for a workspace entry and carries out the edits started in
 * it. section() unwraps the entry's workspace content and gives a copy to a header and to a row;
 * the row turns its inputs into callbacks on a WorkspaceDetailCanvas, which adds the router's slot
 * state and passes everything on to the arrangement canvas. Header and row both ask hasDisplays()
 * about the current screens, so the badge and the edit button's enabled state follow one answer.
 * The callbacks hold the router as a plain pointer: it may be null, and otherwise has to outlive
 * the views.
 */
#include "kit/workspaces-ui/WorkspaceArrangementSection.h"

#include <algorithm>
#include <utility>

#include "kit/overlays/DeletionUndoOffer.h"
#include "kit/ui/ControlButtonStyle.h"
#include "kit/ui/HelpBadge.h"
#include "kit/ui/LibraryWriteFeedback.h"
#include "kit/ui/WarningBadge.h"
#include "kit/ui/WideGroupedFormStyle.h"
#include "kit/vocabulary/Localized.h"
#include "kit/workspaces-ui/WorkspaceArrangementCanvas.h"
#include "kit/workspaces-ui/WorkspaceCardMenuItems.h"
#include "kit/workspaces-ui/WorkspaceCurrentScreens.h"
#include "kit/workspaces-ui/WorkspaceOnScreenEditorGeometry.h"
#include "kit/workspaces-ui/WorkspacePresentation.h"
#include "kit/workspaces-ui/WorkspaceSettingsRouter.h"
#include "kit/workspaces/WorkspaceCommandRunner.h"
#include "kit/workspaces/WorkspaceSpacesService.h"
#include "platform/Platform.h"
#include "platform/appkit/Screens.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"
#include "platform/ui/Window.h"

namespace quillmere {

namespace ui = platform::ui;
using Section = WorkspaceArrangementSection;

// Without a router the raised and tracked slots keep the canvas's own defaults, and the rest of
// the fields are still passed on. The canvas gets copies of the content and callbacks, so it does
// not refer back to this value.
ui::View WorkspaceDetailCanvas::body(ui::BodyContext&) const {
  std::vector<UUID> slots;
  for (const auto& s : content.slots) slots.push_back(s.id);
  WorkspaceArrangementCanvas canvas;
  canvas.content = content;
  canvas.failedSlotIDs = failedSlotIDs;
  canvas.movedSlotIDs = movedSlotIDs;
  if (router) {
    canvas.raisedSlotID = router->activeSlotID(slots);
    canvas.trackedSlotID = router->hoveredSlotID();
  }
  canvas.viewportHeight = viewportHeight;
  canvas.onTrackedBlockVisibilityChange = onHoveredBlockVisibilityChange;
  canvas.onRemoveDesktop = onRemoveDesktop;
  canvas.onEdit = onEdit;
  canvas.onShowDetails = onShowDetails;
  return canvas;
}

// Asks the on-screen editor's geometry which displays it finds for this content and tests only
// whether there are any, so a partly connected workspace counts as having displays.
bool WorkspaceArrangementSection::hasDisplays(const WorkspaceContent& content, const std::vector<WorkspaceScreenSnapshot>& screens) {
  return !WorkspaceOnScreenEditorGeometry::displays(content, screens, {}).empty();
}

// The order of the tests matters: a missing display wins over everything about desktops. For
// example (false, true, true) gives disconnected, (true, true, true) gives separateDesktops and
// (true, false, true) gives currentDesktop, because separate spaces count only together with a
// spaces service.
Section::HeaderBadge WorkspaceArrangementSection::headerBadge(bool hasDisplays, bool hasSpacesService, bool displaysHaveSeparateSpaces) {
  if (!hasDisplays) return HeaderBadge::disconnected;
  if (hasSpacesService && displaysHaveSeparateSpaces) return HeaderBadge::separateDesktops;
  return HeaderBadge::currentDesktop;
}

namespace {

std::string sectionTitle() { return appshell::localized("settings.workspaces.detail.arrangementSection", "Arrangement"); }

bool displaysHaveSeparateSpaces() {
  // installed() is tested before current() is used. With no platform or no screens object the
  // answer is false, which makes headerBadge() fall back to currentDesktop for a workspace whose
  // displays are connected.
  if (!platform::Platform::installed() || !platform::Platform::current().screens) return false;
  return platform::Platform::current().screens->screensHaveSeparateSpaces();
}

// The header observes the connected screens: plugging a display in or out changes its badge.
struct ArrangementHeader {
  // The one stored value, and so the whole of what equality compares. The screens, the spaces
  // service and the separate-spaces setting are read while the body is built and take no part in
  // it.
  WorkspaceContent content;

  ui::View body(ui::BodyContext&) const {
    const bool displays = Section::hasDisplays(content, WorkspaceCurrentScreens::shared().screens());
    ui::View badge;
    switch (Section::headerBadge(displays, WorkspaceSpaces::service() != nullptr, displaysHaveSeparateSpaces())) {
      case Section::HeaderBadge::disconnected:
        badge = ui::View(WarningBadge{WarningBadge::Content::key("settings.workspaces.detail.editOnScreen.disconnected"), BadgeSize::sectionHeader})
                    .accessibilityIdentifier("workspace.detail.editOnScreen.warning");
        break;
      case Section::HeaderBadge::separateDesktops:
        badge = HelpBadge{appshell::localized("settings.workspaces.detail.boundary",
                                              "Each window returns to the desktop it was saved on, on its own display."),
                          BadgeSize::sectionHeader};
        break;
      case Section::HeaderBadge::currentDesktop:
        badge = HelpBadge{appshell::localized("settings.workspaces.detail.boundary.currentDesktop",
                                              "Windows are placed on the current desktop of each display."),
                          BadgeSize::sectionHeader};
        break;
    }
    return ui::HStack({ui::Text(sectionTitle()), badge}, ui::VerticalAlignment::center(), 6);
  }
  friend bool operator==(const ArrangementHeader&, const ArrangementHeader&) = default;
};

// The canvas with its edit button in the top-trailing corner, reporting its width.
struct ArrangementRow {
  Section::Inputs inputs;
  // Copied from the entry in inputs once section() has found it to be a workspace, so the body
  // needs no null check.
  WorkspaceContent content;

  ui::View body(ui::BodyContext&) const {
    const bool displays = Section::hasDisplays(content, WorkspaceCurrentScreens::shared().screens());
    WorkspaceSettingsRouter* router = inputs.router;
    // The callbacks below run after this body has returned, so they capture copies of the entry
    // and its id, not references into the row.
    const CatalogAction workspace = inputs.workspace;
    const ActionID id = workspace.id;
    // Shared by the canvas's edit callback and the corner button, so both open the editor in the
    // same way. With a null router it does nothing.
    auto edit = [id, router] {
      if (router) Section::editOnScreen(id, *router);
    };
    // Filled by position, so the values must stay in the order in which WorkspaceDetailCanvas
    // declares its fields. The failed and moved sets have the same type: swapping them would still
    // compile and mark the wrong blocks.
    WorkspaceDetailCanvas canvas{router,
                                 content,
                                 inputs.failedSlotIDs,
                                 inputs.movedSlotIDs,
                                 inputs.viewportHeight,
                                 inputs.onHoveredBlockVisibilityChange,
                                 [workspace, router](std::int64_t n) {
                                   // The optional arguments are left null, so the removal uses the
                                   // shared runner, undo offer and feedback. The restore it
                                   // answers is not kept here.
                                   if (router) Section::removeDesktopWindows(workspace, n, *router);
                                 },
                                 edit,
                                 [id, router](const UUID& slotID) {
                                   if (router) router->openWindowDetails(slotID, id);
                                 }};
    // The button shows just an image, so this text serves as both its tooltip and its spoken
    // label.
    const std::string label = appshell::localized("settings.workspaces.detail.editOnScreen", "Edit on Screen");
    ui::View button = ui::Button(ui::Image::system("arrow.up.left.and.arrow.down.right"), edit)
                          .buttonStyle(ControlButtonStyle::make(ControlButtonStyle::Size::regular, ControlButtonStyle::Role::secondary, true,
                                                                std::nullopt, false))
                          .help(label)
                          .accessibilityLabel(label)
                          .accessibilityIdentifier("workspace.detail.editOnScreen")
                          .disabled(!displays)
                          .padding(10);
    const auto report = inputs.onArrangementWidthChange;
    // Measures the width from behind the canvas with a clear view, so that nothing visible is
    // added.
    ui::View widthReader = ui::GeometryReader([report](const ui::GeometryProxy& proxy) {
      const double width = proxy.size().width;
      // onAppear reports the first width and onChange the later ones; without onAppear the
      // listener would hear nothing until the first resize. The change closure reports the new
      // value it is handed, not the width captured when it was made.
      return ui::ColorView(ui::Color::clear())
          .onAppear([report, width] {
            if (report) report(width);
          })
          .onChange<double>(width, [report](const double&, const double& now) {
            if (report) report(now);
          });
    });
    return ui::View(canvas).overlay(button, ui::Alignment::topTrailing()).background(widthReader);
  }
};

}  // namespace

// The content pointer leads into inputs, which belongs to the caller, so the header and the row
// take copies of what it points to.
ui::View WorkspaceArrangementSection::section(const Inputs& inputs) {
  const WorkspaceContent* content = inputs.workspace.content.workspace();
  if (!content) return ui::EmptyView();
  // The wide form of later systems lets the canvas fill the row; the older form ignores the mark.
  ui::View row = ui::View(ArrangementRow{inputs, *content}).containerValue(settingsFormRowIsFlush, true);
  return ui::Section({row}, ui::View(ArrangementHeader{*content}));
}

void WorkspaceArrangementSection::editOnScreen(const ActionID& workspaceID, WorkspaceSettingsRouter& router) {
  editWorkspaceOnScreen(workspaceID, router);
}

// Turns the ordinal into slot ids, has the runner remove them and hands the resulting change to
// the undo offer. Null comes back when the entry is not a workspace, when the desktop has no
// windows or when the removal fails; the first two are silent, and the last posts a notice to the
// router.
std::shared_ptr<DeletionRestore> WorkspaceArrangementSection::removeDesktopWindows(const CatalogAction& workspace, std::int64_t ordinal,
                                                                                  WorkspaceSettingsRouter& router, WorkspaceCommandRunner* runner,
                                                                                  const DeletionUndoOffer* offer, LibraryWriteFeedback* feedback) {
  const WorkspaceContent* content = workspace.content.workspace();
  if (!content) return nullptr;
  const auto slotIDs = WorkspaceDesktopPresentation::slotIDs(ordinal, *content);
  // Taken before the removal and passed to the offer. It stays empty when no window is key.
  std::optional<platform::Screen> screen;
  if (ui::Window* key = ui::Window::keyWindow()) screen = key->screen();
  if (slotIDs.empty()) return nullptr;
  WorkspaceCommandRunner* r = runner ? runner : &WorkspaceCommandRunner::shared();
  const auto result = r->removeSlots(workspace.id.rawValue(), slotIDs, ordinal);
  // A result without a change counts as a failure too: there would be nothing to hand to revert(),
  // so no undo could be offered.
  if (!result || !result->change) {
    router.post({InlineToastMessage::Kind::failure,
                 appshell::localized("settings.workspaces.update.failed", "Couldn’t update this workspace; try again"), std::nullopt});
    return nullptr;
  }
  // The count is the one the runner reports as removed, not the number of ids asked for.
  const std::string title = DeletionUndoOffer::desktopWindowsRemovedMessage(result->removedSlotCount, ordinal);
  const std::string desktopLabel = appshell::localizedFormat("settings.workspaces.desktop.label", "Desktop %d", {}, {ordinal});
  const DeletionUndoOffer& undo = offer ? *offer : DeletionUndoOffer::shared();
  LibraryWriteFeedback& writeFeedback = feedback ? *feedback : LibraryWriteFeedback::shared();
  // The undo goes through the same runner that made the change. The closure holds it as a plain
  // pointer, so a runner passed in by the caller has to live as long as the restore can still be
  // run.
  return undo.offer(*result->change, title, desktopLabel, screen, writeFeedback,
                    std::function<bool(const WorkspacePositionsChange&)>([r](const WorkspacePositionsChange& change) { return r->revert(change); }));
}

}  // namespace quillmere
