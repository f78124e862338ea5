// Another application's window with a title of tens of megabytes, shown by the switcher and the Dock
// previews: the title is cut where it is read, so both cost what a short title costs, and its label is
// drawn with the one ellipsis of its truncation.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "kit/dock/DockHoverMonitor.h"
#include "kit/dock/DockPreviewService.h"
#include "kit/dock/DockWindowThumbnailProvider.h"
#include "kit/switcher/SwitcherPanel.h"
#include "kit/switcher/SwitcherService.h"
#include "kit/vocabulary/LibraryNames.h"
#include "kit/windows/DockLayout.h"
#include "platform/cg/Event.h"
#include "platform/foundation/Sanitizers.h"
#include "platform/sim/SimGestures.h"
#include "platform/ui/TextEngine.h"
#include "tests/support/MetricsTableTextEngine.h"
#include "tests/kit/dock/DockCatalogFixture.h"

namespace quillmere::testing {
namespace {

constexpr std::uint64_t kHeld = platform::EventFlags::option;

// AddressSanitizer's allocator holds freed blocks back for a while, so that a run's short-lived copies add
// up in its resident memory: the bound is the ordinary allocator's.
constexpr bool kResidentMemoryIsMeaningful = !platform::kAddressSanitizer;

// A field of /proc/self/status in kilobytes ("VmRSS", "VmHWM").
std::int64_t statusKilobytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field + ":", 0) == 0) return std::stoll(line.substr(field.size() + 1));
  return -1;
}

// The number of ellipses in the one line a label of `text` shows at `width`, truncated in its middle (the
// metrics table's lines hold their truncation marks).
int ellipsesShown(const std::string& text, double width) {
  platform::ui::TextAttributes a;
  a.font = platform::ui::Font::system(11);
  a.lineLimit = 1;
  a.truncation = platform::ui::TruncationMode::middle;
  const auto layout = platform::ui::metricsTableTextEngine().layout(text, a, width, std::nullopt);
  if (layout.lines.size() != 1) return -1;
  int n = 0;
  for (std::size_t at = layout.lines[0].find("\u2026"); at != std::string::npos; at = layout.lines[0].find("\u2026", at + 1)) ++n;
  return n;
}

class SwitcherLongTitleTest : public DockCatalogTest {
 protected:
  SwitcherLongTitleTest() {
    WindowControlBackend::setCurrent(WindowControlBackend::accessibility);
    DockLayout::invalidateCache();
    sim.hotKeys().setShortcut(platform::HotKeyShortcut(48, kHeld), "switcher.allWindows");
  }
  ~SwitcherLongTitleTest() override {
    if (switcher) switcher->stop();
    if (previews) previews->stop();
    WindowControlBackend::setCurrent(WindowControlBackend::systemEvents);
    DockLayout::invalidateCache();
  }

  void startServices() {
    auto s = SwitcherService::Dependencies::live({}, {}, {}, [] { return true; });
    s.rendersWindows = true;
    s.gestureFeedback = nullptr;
    s.isRunAllowed = [] { return true; };
    s.clock = [this] { return platform::toSeconds(loop.clock().uptime()); };
    s.loop = &loop;
    switcher = SwitcherService::make(std::move(s));
    switcher->start();

    DockPreviewService::Dependencies d;
    d.hoverMonitor = &monitor;
    d.catalog = std::make_shared<LiveDockWindowCatalog>();
    d.thumbnails = DockWindowThumbnailProvider::make();
    d.rendersWindows = true;
    d.clock = [this] { return platform::toSeconds(loop.clock().uptime()); };
    d.isContentsEnabled = [] { return false; };
    d.isScreenRecordingGranted = [this] { return desktop.screenCaptureGranted(); };
    d.isDockGesturesActive = [] { return true; };
    d.cardAction = [](const ExplicitGesture&) -> std::optional<ActionID> { return std::nullopt; };
    d.applyAction = [](ActionID, WindowRef) -> platform::Task<bool> { co_return true; };
    d.isWindowDismissingAction = [](const std::string&) { return false; };
    d.isAppWindowAction = [](const std::string&) { return false; };
    d.showDelay = [] { return 0.2; };
    d.loop = &loop;
    d.notifications = &sim.notifications();
    d.workspaceNotifications = &sim.workspace().notificationCenter();
    previews = DockPreviewService::make(std::move(d));
    previews->start();
    settle();
  }
  void settle() {
    loop.runUntilIdle();
    WindowUtil::invalidateCache();
  }
  void wait(double seconds) {
    loop.advance(platform::seconds(seconds));
    settle();
  }
  Point iconCentre(const std::string& id) {
    for (const auto& i : desktop.dockItems())
      if (i.bundleIdentifier == id) return {i.frame.midX(), i.frame.midY()};
    ADD_FAILURE() << "no Dock icon for " << id;
    return {};
  }

  struct Shown {
    std::string switcherTitle;
    std::string cardTitle;
    double peakGrowthMegabytes{0};
  };
  // Application `bundle` with one window of `title` beside a mail window in front; the switcher opened by
  // its keys and drawn, then the application's Dock previews by the pointer over its icon, and drawn.
  // Answers what both show of the title and how far the resident memory rose, during the openings, above
  // where it was before them.
  Shown showTitled(const std::string& bundle, const std::string& title) {
    Shown shown;
    const pid_t pid = launch(bundle, {spec(title, {100, 100, 800, 500})});
    if (!mail) mail = launch("com.example.mail", {spec("Inbox", {300, 200, 700, 500})});
    if (!switcher) startServices();
    desktop.focusWindow(desktop.windowsOf(mail).front()->number);
    wait(1);
    // The simulated window server's own copies of the title (its list and its entries, of 60 MB each) are
    // made by now: they are the system's, not the program's.
    const std::int64_t before = statusKilobytes("VmRSS");
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here

    gestures.setModifiers(kHeld);
    settle();
    sim.hotKeys().press(48, kHeld);
    settle();
    wait(1);  // revealed, grown to full size
    EXPECT_TRUE(switcher->panel().isRevealed());
    if (switcher->session())
      for (const auto& item : switcher->session()->items)
        if (item.pid == pid) shown.switcherTitle = item.window.title;
    if (SwitcherPanel* panel = switcher->panel().panel()) (void)panel->render(2);
    gestures.setModifiers(0);
    settle();
    wait(1);

    sim.events().moveMouse(iconCentre(bundle));
    settle();
    wait(0.5);
    EXPECT_TRUE(previews->isPanelVisible());
    for (const auto& card : previews->model()->cards.peek()) shown.cardTitle = card.window.title;
    (void)previews->panel().panel().render(2);
    sim.events().moveMouse({700, 300});
    wait(1);
    shown.peakGrowthMegabytes = static_cast<double>(statusKilobytes("VmHWM") - before) / 1024.0;
    return shown;
  }

  DockHoverMonitor monitor{DockHoverMonitor::Environment::live(), std::make_unique<LiveDockItemSystemLookup>()};
  sim::GestureScript gestures{sim.events(), loop};
  std::shared_ptr<SwitcherService> switcher;
  std::shared_ptr<DockPreviewService> previews;
  pid_t mail{0};
};

// Within 300 MB of the run with a short title (the desktop holds the 60 MB itself), each label showing the
// cut's beginning with one ellipsis.
TEST_F(SwitcherLongTitleTest, ATitleOfSixtyMegabytesCostsWhatAShortOneDoesAndIsDrawnWithOneEllipsis) {
  const double shortRun = showTitled("com.example.editor", "Notes").peakGrowthMegabytes;
  const std::string title(60u << 20, 'x');
  const Shown shown = showTitled("com.example.reader", title);
  std::cout << "short title: peak " << shortRun << " MB; 60 MB title: peak " << shown.peakGrowthMegabytes << " MB\n";
  if (kResidentMemoryIsMeaningful) {
    EXPECT_LT(shown.peakGrowthMegabytes, shortRun + 300);
  }
  for (const std::string* seen : {&shown.switcherTitle, &shown.cardTitle}) {
    EXPECT_EQ(seen->size(), LibraryNames::maximumSlotTextCharacters);
    EXPECT_TRUE(title.starts_with(*seen));
    EXPECT_EQ(ellipsesShown(*seen, 200), 1);
  }
}

}  // namespace
}  // namespace quillmere::testing
