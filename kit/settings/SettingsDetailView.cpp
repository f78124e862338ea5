/*
 * Keeps a process-wide table of view factories, keyed by tab, and builds the settings window's
 * right column from it. A run of the column's body resolves the stored selection to a pane, asks
 * the table for that pane's view and stacks it under a header that draws its title, help badge and
 * commands from the same pane value. Measurements and backdrop reports flow back through shared
 * cells, and pane changes go out through one replaceable reporter. The table and the reporter are
 * statics without a lock, so registering, replacing and drawing must share one thread.
 */
#include "kit/settings/SettingsDetailView.h"

#include <map>

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/TypeStyleModifier.h"
#include "core/services/AppPreferences.h"
#include "kit/overlays/InlineToast.h"
#include "kit/settings/CycleMembersEditorView.h"
#include "kit/settings/SettingsWindowChrome.h"
#include "kit/ui/AppMetadataCache.h"
#include "kit/ui/HelpBadge.h"
#include "kit/ui/HelpDemoPlayer.h"
#include "kit/ui/SettingsPaneKeys.h"
#include "kit/vocabulary/MenuBarIconNotifications.h"
#include "platform/Platform.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

using namespace platform::ui;
using DesignTokens::ColorTokenID;

// ---- Registry -------------------------------------------------------------------------------------

namespace {

// The maps are independent: a tab may have header commands without a pane, or the reverse. They
// hold factories, not views, so whatever a factory captures lives until it is replaced, erased or
// reset.
struct Registry {
  std::map<SettingsPrimaryTab::Value, SettingsPaneViews::Factory> panes;
  std::map<SettingsPrimaryTab::Value, SettingsPaneViews::Factory> commands;
};

// Constructed on the first call, so a registration made while another source's statics are being
// initialised still finds it ready.
Registry& registry() {
  static Registry r;
  return r;
}

// An empty factory erases the entry instead of being stored. This keeps each stored factory
// callable, which make relies on: calling an empty std::function throws. A second registration for
// a tab replaces the first.
void store(std::map<SettingsPrimaryTab::Value, SettingsPaneViews::Factory>& map, SettingsPrimaryTab tab,
           SettingsPaneViews::Factory factory) {
  if (factory) {
    map[tab] = std::move(factory);
  } else {
    map.erase(tab);
  }
}

std::optional<View> make(const std::map<SettingsPrimaryTab::Value, SettingsPaneViews::Factory>& map,
                         SettingsPrimaryTab tab) {
  auto it = map.find(tab);
  if (it == map.end()) return std::nullopt;
  // Builds a new view on each lookup. The iterator points into the live map while the factory
  // runs, so a factory must not replace or erase its own entry.
  return it->second();
}

}  // namespace

void SettingsPaneViews::setPane(SettingsPrimaryTab tab, Factory factory) { store(registry().panes, tab, std::move(factory)); }
void SettingsPaneViews::setTrailingCommands(SettingsPrimaryTab tab, Factory factory) {
  store(registry().commands, tab, std::move(factory));
}
std::optional<View> SettingsPaneViews::pane(SettingsPrimaryTab tab) { return make(registry().panes, tab); }
std::optional<View> SettingsPaneViews::trailingCommands(SettingsPrimaryTab tab) { return make(registry().commands, tab); }
void SettingsPaneViews::reset() { registry() = Registry(); }

// ---- Header ---------------------------------------------------------------------------------------

std::optional<View> SettingsPaneHeader::helpBadge(const SettingsPane& pane) {
  // The help text alone decides whether there is a badge: a tab with a demo but no text gets
  // neither. The demo itself is optional and reaches the badge through the environment.
  const auto text = pane.helpText();
  if (!text) return std::nullopt;
  return View(HelpBadge{*text, BadgeSize::title})
      .environment(helpDemo, pane.helpDemo())
      .accessibilityIdentifier(helpBadgeIdentifier);
}

View SettingsPaneHeader::body(BodyContext&) const {
  std::vector<View> titleGroup;
  // The title lets presses through to the drag area behind the header.
  titleGroup.push_back(typeStyle(Text(pane.title()), DesignTokens::Typography::paneTitle, false, true)
                           .lineLimit(1)
                           .truncationMode(TruncationMode::tail)
                           .allowsHitTesting(false)
                           .accessibilityAddTraits(kTraitHeader));
  // Added as a sibling of the title, so the title's disabled hit testing does not extend to the
  // badge and it still takes clicks.
  if (auto badge = helpBadge(pane)) titleGroup.push_back(std::move(*badge));

  // The title group takes the width it needs before the spacer does.
  std::vector<View> row{HStack(std::move(titleGroup), VerticalAlignment::center(), 6).layoutPriority(1), Spacer()};
  if (auto commands = SettingsPaneViews::trailingCommands(pane.tab())) row.push_back(std::move(*commands));

  // The column paints the same surface colour behind everything, so the clear choice makes a
  // visible difference only where pane content reaches under the header.
  const View surface = paintsSurface ? ColorView(DesignTokens::color(ColorTokenID::surface)).ignoresSafeArea()
                                     : ColorView(Color::clear());
  // The fixed height leaves out the top padding: the header takes 52 + 12 = 64 in all. Both
  // backgrounds come after the padding and cover all 64, with the drag area in front of the
  // surface because it is applied first.
  return HStack(std::move(row), VerticalAlignment::center(), 8)
      .padding(Edges::horizontal, horizontalPadding)
      .frame(FlexibleFrame().maxWidth(kInfinity).alignment(Alignment::leading()))
      .frame(std::nullopt, height)
      .padding(Edges::top, topPadding)
      .background(View(SettingsWindowDragArea{}))
      .background(surface);
}

// ---- Detail column --------------------------------------------------------------------------------

namespace {

// Returned by reference so that setPaneReporter can swap it in place. It starts empty, and report
// then does nothing.
SettingsDetailView::PaneReporter& reporter() {
  // The settings window controller installs itself when it is made.
  static SettingsDetailView::PaneReporter r;
  return r;
}

void report(const SettingsPane& pane) {
  if (reporter()) reporter()(pane);
}

// The header over the panes' report of their backdrop: a report builds the header again, not the column
// and its pane.
struct ReportedHeader {
  SettingsPane pane;
  State<std::optional<bool>> reportedBackdrop;

  View body(BodyContext&) const {
    // Reading the cell here, not in the column's body, is what makes this view the one that
    // depends on it. No report and true both paint the surface; only false clears it.
    return View(SettingsPaneHeader{pane, SettingsDetailView::headerPaintsSurface(reportedBackdrop.get())});
  }
  friend bool operator==(const ReportedHeader&, const ReportedHeader&) = default;
};

}  // namespace

// The new reporter is not told of the pane already on show; it first hears at the next appearance
// or pane change. An empty replacement silences the reports.
SettingsDetailView::PaneReporter SettingsDetailView::setPaneReporter(PaneReporter replacement) {
  return std::exchange(reporter(), std::move(replacement));
}

View SettingsDetailView::paneContent(const SettingsPane& pane) {
  View content = SettingsPaneViews::pane(pane.tab()).value_or(ColorView(Color::clear()));
  return content.frame(FlexibleFrame().maxWidth(kInfinity).maxHeight(kInfinity));
}

View SettingsDetailView::body(BodyContext& ctx) const {
  // Holds the preference store for as long as the view stays, since the stored-selection cell refers to it.
  auto store = ctx.stateObject<platform::UserDefaults>([] { return AppPreferences::defaults(); });
  auto selected = ctx.appStorage<std::string>(AppPreferences::Key::selectedSettingsPrimaryTab,
                                              AppPreferences::Default::selectedSettingsPrimaryTab, store.get());
  // Neither is read here: the measured height reaches its readers below, the report the header alone.
  const SettingsPaneHeight paneHeight = *ctx.stateObject<SettingsPaneHeight>([] { return std::make_shared<SettingsPaneHeight>(); });
  auto reportedBackdrop = ctx.state<std::optional<bool>>(std::nullopt);

  // The selection is only read here, never corrected. While its pane is hidden another one is
  // shown, and the stored choice counts again once a later run finds that pane visible.
  const SettingsPane pane = SettingsPane::resolve(selected.get(), SettingsPane::visiblePanes());

  // The pane comes later in the stack and would be drawn over the header without the raised index.
  View header = View(ReportedHeader{pane, reportedBackdrop}).zIndex(1);
  // As a background this takes the column's size without influencing it. The height includes the
  // header: in a column 600 high the readers get 600, of which the header occupies 64. onAppear
  // supplies the first value, since onChange fires only for later differences.
  View measure = GeometryReader([paneHeight](const GeometryProxy& proxy) {
    const double height = proxy.size().height;
    return ColorView(Color::clear())
        .onAppear([paneHeight, height] { paneHeight.set(height); })
        .onChange<double>(height, [paneHeight](const double&, const double& now) { paneHeight.set(now); });
  });

  // The backdrop preference climbs from the pane to this stack, and the cell carries it back down
  // to the header, the pane's sibling.
  View column = VStack({header, paneContent(pane)}, HorizontalAlignment::leading(), 0)
                    .onPreferenceChange<std::optional<bool>>(
                        SettingsHeaderBackdropKey,
                        [reportedBackdrop](const std::optional<bool>& v) { reportedBackdrop.set(v); })
                    .background(ColorView(DesignTokens::color(ColorTokenID::surface)).ignoresSafeArea())
                    .frame(FlexibleFrame().maxWidth(kInfinity).maxHeight(kInfinity).alignment(Alignment::topLeading()))
                    .coordinateSpace(coordinateSpaceName)
                    .background(measure)
                    .ignoresSafeArea()
                    .environment(settingsPaneHeight, paneHeight);

  // A failed library write anywhere in the panes shows the one shared failure toast.
  View shown = libraryWriteFailureToast(settingsModalScrim(std::move(column)), LibraryWriteFeedback::shared())
                   .onAppear([pane] { report(pane); })
                   .onChange<std::string>(pane.id(), [](const std::string&, const std::string& now) {
                     // What is watched is the resolved pane's id, not the stored text, so two
                     // stored values that resolve to the same pane cause no second report. Only
                     // the id arrives here, hence the pane is rebuilt from it.
                     if (auto tab = SettingsPrimaryTab::fromRawValue(now)) report(SettingsPane::builtIn(*tab));
                     // The cycle editor belongs to the Actions pane and goes with it.
                     if (now != SettingsPane::builtIn(SettingsPrimaryTab::actions).id()) CycleEditorPresentation::dismiss();
                   })
                   .sheet(Binding<bool>([] { return CycleEditorPresentation::request().get().has_value(); },
                                        [](bool on) {
                                          // The binding has no storage of its own: the sheet is
                                          // open while a request exists. Closing it drops the
                                          // request, and writing true does nothing.
                                          if (!on) CycleEditorPresentation::dismiss();
                                        }),
                          [] { return CycleEditorPresentation::sheet(); });
  if (!platform::Platform::installed() || !platform::Platform::current().notifications) return shown;
  // Each showing looks applications up afresh, so ones installed, removed or renamed meanwhile are seen.
  return shown.onReceive(*platform::Platform::current().notifications, MenuBarIconNotifications::settingsWindowDidShow,
                         [](const platform::Notification&) { AppMetadataCache::shared().removeAll(); });
}

}  // namespace quillmere
