// Pictures of each control of the shared kit in light and dark appearance, written into the build tree
// (ui-kit-snapshots beside the test binary) for review. Each is read back: every element assistive
// technology finds is drawn where it is laid out, its texts in the scheme, no symbol is the missing-symbol
// square, and where a picture shows a colour or a state (a surface's tone, a disabled item) that shows.
// A control that opens a popover is pictured in a window on the desktop, with the popover's window over it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <unistd.h>

#include "kit/ui/AccentSurface.h"
#include "kit/ui/EmptyStateView.h"
#include "kit/ui/GestureCard.h"
#include "kit/ui/HelpBadge.h"
#include "kit/ui/LabeledActionCard.h"
#include "kit/ui/HoverFullText.h"
#include "kit/ui/IconControls.h"
#include "kit/ui/LiteUnavailable.h"
#include "kit/ui/PermissionStatusRow.h"
#include "kit/ui/SegmentedTabs.h"
#include "kit/ui/SettingsFormPopup.h"
#include "kit/ui/SettingsSwitchStyle.h"
#include "kit/ui/StatusIcon.h"
#include "kit/ui/ToolbarCapsule.h"
#include "kit/ui/WarningBadge.h"
#include "kit/ui/WideGroupedFormStyle.h"
#include "kit/ui/WorkspaceAppIconStrip.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/ui/TextEngine.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/Views.h"
#include "tests/support/WindowedView.h"

namespace quillmere {
namespace {

namespace ui = platform::ui;
namespace fs = std::filesystem;

// Renders a table of named pictures at scale 2, once per colour scheme, saves each as a PNG and
// tests the pixels of the same bitmap. A row of pictures() supplies a view factory, an optional
// gesture and an optional extra check; the first test hosts the view, performs the gesture,
// renders, and hands the bitmap to the helpers, which compare it with the accessibility frames.
// The second test measures how far a pop-up's title is really drawn. Output goes beside the
// executable, or under the temporary directory if /proc/self/exe cannot be read.
fs::path snapshotFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  fs::path folder = (ec ? fs::temp_directory_path() : exe.parent_path()) / "ui-kit-snapshots";
  // A folder that already exists is no error, and a real error is not reported here; the assertion
  // on writePNG is what stops the test when the folder cannot be written to.
  fs::create_directories(folder, ec);
  return folder;
}

struct Picture {
  std::string name;
  // Called once per colour scheme, so each harness gets a newly built view, while whatever the
  // row's lambda captured is shared by both calls.
  std::function<ui::View()> make;
  // Handed to the harness as it is. Only the form sets it; the other rows pass nullopt and shape
  // their content with frames and padding.
  std::optional<platform::Size> size;
  // Opens the control's popover or menu before drawing.
  std::string click;
  // What the picture is for, read from its pixels (after the checks every picture gets).
  std::function<void(ui::ViewHarness&, const ui::Bitmap&, bool dark)> check;
};

// The weights add up to 1, so white gives 1 and black 0, while pure blue gives just 0.0722. They
// are applied to the channels as stored, and alpha plays no part.
double luminance(const ui::RGBA& c) { return 0.2126 * c.red + 0.7152 * c.green + 0.0722 * c.blue; }
// A sum over three channels, so it runs from 0 to 3 for channels between 0 and 1. Thresholds
// compared with it have to be read as totals, not as a change per channel.
double distance(const ui::RGBA& a, const ui::RGBA& b) {
  return std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue);
}

// The pixels of `r` (points) in the picture, each handed to `visit`.
void eachPixel(const ui::Bitmap& image, const platform::Rect& r, const std::function<void(const ui::RGBA&)>& visit) {
  const double s = image.scale();
  // Rounding down at the near edge and up at the far one takes in each pixel the rectangle
  // touches, and the clamps keep the reads inside the bitmap. At scale 2, x from 10.3 to 20.2
  // points becomes pixels 20 up to but not including 41. A rectangle wholly outside the picture
  // leaves an empty range and visits nothing.
  const int x0 = std::max(0, static_cast<int>(std::floor(r.minX() * s))), x1 = std::min(image.pixelWidth(), static_cast<int>(std::ceil(r.maxX() * s)));
  const int y0 = std::max(0, static_cast<int>(std::floor(r.minY() * s))), y1 = std::min(image.pixelHeight(), static_cast<int>(std::ceil(r.maxY() * s)));
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) visit(image.pixel(x, y));
}

// The strongest contrast with the window background inside the element of that label.
double contrastOf(ui::ViewHarness& h, const ui::Bitmap& image, const std::string& label) {
  const ui::AXElement tree = h.accessibility();
  const ui::AXElement* e = tree.findByLabel(label);
  EXPECT_NE(e, nullptr) << label << "\n" << tree.dump();
  // EXPECT_NE records the failure but does not return, so this guard keeps the missing element
  // from being dereferenced below.
  if (!e) return 0;
  // The point (1, 1) stands for the background, so a picture checked this way must keep its top
  // left corner free; the toolbar's padding of 12 does that.
  const double background = luminance(image.colorAt({1, 1}));
  double most = 0;
  eachPixel(image, e->frame, [&](const ui::RGBA& c) { most = std::max(most, std::abs(luminance(c) - background)); });
  return most;
}

// Every element assistive technology finds in the picture is drawn where it is laid out (its frame holds
// something unlike what lies at its corner, even a dimmed control), and each text is drawn in the scheme:
// darker than the window background in light appearance, lighter in dark.
void expectEveryElementDrawnInScheme(ui::ViewHarness& h, const ui::Bitmap& image, bool dark, const std::string& name) {
  const ui::RGBA background = image.colorAt({1, 1});
  const double backgroundLuminance = luminance(background);
  const ui::AXElement tree = h.accessibility();
  for (const ui::AXElement* e : tree.all()) {
    const platform::Rect f = e->frame;
    // Frames thinner than a point have too few pixels to judge, and the root is not a control of
    // its own.
    if (f.width() < 1 || f.height() < 1 || e == &tree) continue;
    int ink = 0;
    // Each starts at the opposite extreme, so the first pixel visited replaces it.
    double darkest = 1, lightest = 0;
    // The reference is the frame's own corner, not the window background, so an element lying on a
    // card or in a popover is compared with what is around it. Negative origins are clamped to the
    // picture.
    const ui::RGBA around = image.colorAt({std::max(0.0, f.minX()), std::max(0.0, f.minY())});
    eachPixel(image, f, [&](const ui::RGBA& c) {
      // The limit is a total: a grey shift of 0.03 in each channel (0.09) counts as ink, a shift
      // of 0.01 in each (0.03) does not.
      if (distance(c, around) > 0.06) ++ink;
      darkest = std::min(darkest, luminance(c));
      lightest = std::max(lightest, luminance(c));
    });
    EXPECT_GT(ink, 0) << name << (dark ? " dark" : " light") << ": nothing drawn for " << e->role << " \"" << e->label << "\" at " << f;
    if (e->role != "AXStaticText") continue;
    // The direction is tested, not just the contrast, so text in the wrong scheme's colour fails.
    // One pixel is enough, since thin strokes are largely blended with the background: over a
    // luminance of 0.15, some pixel must exceed 0.35.
    if (dark) EXPECT_GT(lightest, backgroundLuminance + 0.2) << name << ": text \"" << e->label << "\" is not light on dark";
    else EXPECT_LT(darkest, backgroundLuminance - 0.2) << name << ": text \"" << e->label << "\" is not dark on light";
  }
}

// Needs no captured values, so the "form" row uses the function itself as its factory. The Haptic
// feedback and Pinch switches are both bound to `off`, and choice 2 makes "Centre" the pop-up's
// selected option.
ui::View formPane() {
  ui::State<bool> on(true);
  ui::State<bool> off(false);
  ui::State<int> choice(2);
  const std::vector<SettingsFormPopupOption<int>> options{{1, "Left", true}, {2, "Centre", true}, {3, "Right", true}};
  return settingsFormStyle(
      ui::Form({ui::Section({ui::Toggle("Show previews", on.binding()), ui::Toggle("Haptic feedback", off.binding()),
                             ui::LabeledContent("Position", ui::View(SettingsFormPopup<int>("Position", choice.binding(), options)))},
                            ui::HStack({ui::Text("Dock"), HelpBadge{"Dock help", BadgeSize::sectionHeader}}, 6),
                            ui::Text("Previews show when the pointer rests on a Dock icon")),
                ui::Section({ui::LabeledContent(ui::HStack({ui::Text("Pinch to close"), LiteUnavailableBadge{FeatureUnavailableReason::notIncluded, BadgeSize::rowLabel}}, 6),
                                                liteUnavailable(ui::Toggle("Pinch", off.binding()).labelsHidden().toggleStyle(SettingsSwitchStyle::shared()), true))})}),
      WideGroupedFormMetrics::paneInsets);
}

// Fields follow the order of Picture: name, make, size, click, check; {} leaves the click empty or
// the check unset. The lambdas run after this function has returned, so they must capture its
// locals by value, not by reference.
std::vector<Picture> pictures() {
  ui::State<int> tab(1);
  ui::State<int> choice(2);
  const std::vector<SettingsFormPopupOption<int>> options{{1, "Left", true}, {2, "Centre", true}, {3, "Right", true}};
  PermissionStatusRow missing;
  missing.title = "Accessibility";
  missing.requestTitle = "Grant";
  missing.systemSettingsPaneURL = "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";
  missing.helpText = std::string("Needed to move and resize windows");
  // Copied once the shared fields are filled, so the two rows differ only in title and granted
  // state. A field set on `missing` after this line would not reach `granted`.
  PermissionStatusRow granted = missing;
  granted.isGranted = true;
  granted.title = "Screen Recording";
  ToolbarCapsule::Item add = ToolbarCapsule::Item::make("add", IconGlyph::symbol("plus"), "Add", [] {});
  ToolbarCapsule::Item edit = ToolbarCapsule::Item::make("edit", IconGlyph::edit(), "Edit", [] {});
  ToolbarCapsule::Item more = ToolbarCapsule::Item::make("more", IconGlyph::symbol("ellipsis"), "More", [] {});
  ToolbarCapsule::Item off = ToolbarCapsule::Item::make("off", IconGlyph::symbol("trash"), "Delete", [] {});
  // Has to be set before the toolbar rows below capture their copies of the item.
  off.isEnabled = false;
  // The name becomes part of the file name, so it must be unique: two rows with one name would
  // overwrite each other's pictures.
  return {
      {"form", formPane, platform::Size{460, 330}, {}, {}},
      {"help-badge-popover", [] { return ui::VStack({ui::HStack({ui::Text("Labs").font(ui::Font::system(22, ui::FontWeight::bold)), HelpBadge{"These features are experimental\nThey can be unstable and may change or be removed in a future version", BadgeSize::title}}, 6), ui::Spacer()}).frame(340, 150); }, std::nullopt, "Help", {}},
      {"warning-badge-popover", [] { return ui::VStack({WarningBadge{WarningBadge::Content::verbatim("The helper script is not installed"), BadgeSize::rowLabel}, ui::Spacer()}).frame(300, 90); }, std::nullopt, "Warning", {}},
      {"popup-26", [choice, options] { return ui::View(SettingsFormPopup<int>("Position", choice.binding(), options)).padding(12); }, std::nullopt, {}, {}},
      {"popup-15", [choice, options] { return ui::View(SettingsFormPopup<int>("Position", choice.binding(), options)).padding(12).environment(ui::env::systemVersion, ui::OperatingSystemVersion{15, 0, 0}); }, std::nullopt, {}, {}},
      {"toolbar", [add, edit, more, off] { return ui::View(ToolbarCapsule{{add, edit, more, off}}).padding(12); }, std::nullopt, {},
       // The disabled item is dimmed against the enabled ones.
       [](ui::ViewHarness& h, const ui::Bitmap& image, bool) {
         // Relative, so it holds in both schemes: if "Add" reaches a contrast of 0.6, "Delete"
         // must stay under 0.48. The general check has already required the dimmed item to show
         // some ink.
         EXPECT_LT(contrastOf(h, image, "Delete"), 0.8 * contrastOf(h, image, "Add")) << "the disabled item is not dimmed";
       }},
      {"toolbar-15", [add, edit, more, off] { return ui::View(ToolbarCapsule{{add, edit, more, off}}).padding(12).environment(ui::env::systemVersion, ui::OperatingSystemVersion{15, 0, 0}); }, std::nullopt, {}, {}},
      {"segmented-tabs", [tab] { return ui::View(SegmentedTabs{{"Trackpad", "Mouse", "Keyboard"}, tab.binding()}).frame(260, 24).padding(12); }, std::nullopt, {}, {}},
      {"permission-rows", [missing, granted] { return ui::VStack({ui::View(missing), ui::View(granted)}, 14).frame(520, std::nullopt).padding(12); }, std::nullopt, {}, {}},
      {"icon-controls", [] {
         return ui::HStack({RowDeleteButton{removeNamedLabel("Mail"), [] {}}, MoreMenu{"More", {ui::Button("Duplicate", [] {})}},
                            InUseCheckmark{}, DisclosureChevron{DisclosureChevron::Style::expandable(false)},
                            DisclosureChevron{DisclosureChevron::Style::expandable(true)}, DisclosureChevron{DisclosureChevron::Style::detail()},
                            EditIcon{16}, MenuItemLabel{"Rename", IconGlyph::edit()},
                            StatusIcon(InlineToastMessage::Kind::success), StatusIcon(InlineToastMessage::Kind::warning),
                            StatusIcon(InlineToastMessage::Kind::failure), StatusIcon(InlineToastMessage::Kind::info)},
                           10)
             .padding(12);
       }, std::nullopt, {}, {}},
      {"icon-strip", [] {
         return ui::View(WorkspaceAppIconStrip{{"com.apple.mail", "com.apple.safari", "com.apple.notes", "com.example.editor",
                                                "com.example.chat", "com.example.music", "com.example.maps", "com.example.files"},
                                               22, 3, 6, std::nullopt, nullptr})
             .padding(12);
       }, std::nullopt, {}, {}},
      {"truncation-reveal", [] {
         // Too long for one line in 120 points, so the label is cut and there is something to
         // reveal. The identifier "label" is what the row's "hover:label" step looks up.
         const std::string text = "Quarterly planning board with every window of the launch";
         return ui::VStack({hoverFullText(ui::Text(text).lineLimit(1).frame(120, 18, ui::Alignment::leading()).clipped().accessibilityIdentifier("label"),
                                          text, std::nullopt, ui::Text(text)),
                            ui::Spacer()})
             .frame(320, 110);
       }, std::nullopt, "hover:label", {}},
      {"gesture-cards", [] {
         std::vector<ui::View> cards;
         for (GestureType::Value g : {GestureType::swipeLeft, GestureType::magnifyIn, GestureType::rotateClockwise, GestureType::forceClick}) {
           std::optional<ActionViewDescriptor> bound;
           // Force click keeps an empty descriptor, which puts an unbound card beside three bound
           // ones.
           if (g != GestureType::forceClick) bound = ActionViewDescriptor::make(Action(PresetLayout::leftHalf));
           cards.push_back(ui::View(GestureCard(bound, GestureType(g).localizedName(), GestureGlyphView{g, 20}, g == GestureType::magnifyIn,
                                                ActionViewConfiguration::standard(),
                                                g == GestureType::swipeLeft ? std::optional<std::string>("Also with the mouse") : std::nullopt,
                                                GestureCautions::forGesture(g), [] {}))
                               .frame(170, std::nullopt));
         }
         return ui::HStack(std::move(cards), 8).padding(12);
       }, std::nullopt, {}, {}},
      {"gesture-glyphs", [] {
         std::vector<ui::View> glyphs;
         // Walks allCases, so a gesture added there is pictured without a change here.
         for (GestureType::Value g : GestureType::allCases) glyphs.push_back(GestureGlyphView{g, 24});
         return ui::HStack(std::move(glyphs), 8).padding(12);
       }, std::nullopt, {}, {}},
      {"labeled-cards", [] {
         LabeledActionCard selected;
         selected.descriptor = ActionViewDescriptor::make(Action(PresetLayout::rightHalf));
         selected.title = "Right Half";
         selected.isSelected = true;
         selected.onTap = [] {};
         selected.footer = ui::Text("ctrl opt right").font(ui::Font::system(11));
         // The copy keeps the descriptor, tap handler and footer, leaving selection, title and
         // title placement as the differences between the cards.
         LabeledActionCard plain = selected;
         plain.isSelected = false;
         plain.title = "A long title that wraps onto a second line and is then cut";
         plain.titlePlacement = CardTitlePlacement::abovePreview;
         return ui::HStack({ui::View(selected).frame(180, 150), ui::View(plain).frame(180, 170)}, 12).padding(12);
       }, std::nullopt, {}, {}},
      {"empty-state", [] {
         return ui::View(EmptyStateView{SettingsPrimaryTab::actions, "No Matching Actions",
                                        std::string("No action fits this filter. Choose another filter or show every action."),
                                        ui::Button("Show All Actions", [] {})})
             .frame(500, 360);
       }, std::nullopt, {}, {}},
      {"accent-surfaces", [] {
         return ui::HStack({ui::View(AccentSurface{ui::Shape::roundedRectangle(12), AccentSurfaceTone::accent}).frame(140, 60),
                            ui::View(AccentSurface{ui::Shape::roundedRectangle(12), AccentSurfaceTone::critical}).frame(140, 60),
                            ui::View(AccentSurfaceFill{AccentSurfaceTone::accent}).frame(140, 60)},
                           12)
             .padding(12);
       }, std::nullopt, {},
       // The accent surface's edge is the accent's blue, the critical one's red.
       [](ui::ViewHarness&, const ui::Bitmap& image, bool dark) {
         // Both points lie half a point inside a surface's left edge. The first surface starts at
         // the padding, x = 12; the second at 12 + 140 + 12 = 164. y = 42 is 12 plus half the
         // height of 60, well away from the rounded corners. Changing the padding, spacing or
         // frames above moves these points.
         const ui::RGBA accent = image.colorAt({12.5, 42}), critical = image.colorAt({164.5, 42});
         // Compares two channels instead of an exact colour, so one threshold serves both schemes.
         EXPECT_GT(accent.blue - accent.red, 0.08) << (dark ? "dark" : "light") << ": the accent surface is not blue";
         EXPECT_GT(critical.red - critical.blue, 0.08) << (dark ? "dark" : "light") << ": the critical surface is not red";
       }},
  };
}

// The PNG is written before the pixel checks, so a picture that fails them can still be looked at.
// EXPECT failures let the run go on, whereas a failed ASSERT ends the whole test and leaves the
// later pictures undrawn.
TEST(KitSnapshotsTest, EachControlInLightAndDark) {
  const fs::path folder = snapshotFolder();
  for (const Picture& p : pictures()) {
    for (const ui::ColorScheme scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
      // A new loop for each picture, declared ahead of the harnesses so that it is destroyed after
      // them.
      platform::VirtualMainLoop loop;
      // The system's text, as the program draws it.
      ui::HarnessOptions options(p.size, 2, false);
      // Must come before either host is built, since both take the environment at construction.
      options.environment = options.environment.setting(ui::env::colorScheme, scheme);
      // Fills the area behind the control, which gives the checks at point (1, 1) a known
      // background.
      const ui::View content = p.make().background(ui::ColorView(ui::Color::system(ui::SystemColor::windowBackground)));
      // A control that opens a popover is shown in a window, where the popover's window shows over it;
      // the picture is the desktop's of the window's area.
      std::optional<ui::ViewHarness> bare;
      // Exactly one of the two optionals is filled: `bare` when the row has no click, `windowed`
      // otherwise. The gesture code below dereferences `windowed` on the strength of that.
      std::optional<testing::WindowedView> windowed;
      if (p.click.empty()) {
        bare.emplace(loop, content, options);
      } else {
        // A throwaway harness that lays the content out only to learn its size, which the window
        // needs when it is made.
        ui::ViewHarness measure(loop, content, options);
        windowed.emplace(content, measure.size(), platform::Point{200, 200}, options.environment);
      }
      ui::ViewHarness& h = bare ? *bare : windowed->harness();
      // rfind with position 0 is a starts-with test, and substr(6) drops "hover:". This branch
      // must come before the plain click, which would otherwise search for an element called
      // "hover:label".
      if (p.click.rfind("hover:", 0) == 0) {
        windowed->moveMouse(h.find(p.click.substr(6)).frame().center());
        // A reveal that takes longer than this to open fails the assertion below.
        windowed->advance(0.2);
        ASSERT_TRUE(h.popover()) << p.name;
      } else if (!p.click.empty()) {
        windowed->click(h.find(p.click));
        ASSERT_TRUE(h.popover()) << p.name;
      }
      // Without this a popover could be caught partway through opening, and its faint text would
      // fail the contrast checks.
      h.finishAnimations();
      // The windowed case renders through the window, not through `h`, so that the popover lying
      // over it is in the picture.
      const ui::Bitmap image = bare ? h.render() : windowed->render();
      const bool dark = scheme == ui::ColorScheme::dark;
      const std::string file = (folder / (p.name + (dark ? "-dark.png" : "-light.png"))).string();
      ASSERT_TRUE(image.writePNG(file)) << file;
      // The corner shows the window background of the scheme.
      const ui::RGBA corner = image.colorAt({1, 1});
      // Needed beside the element checks, which are relative to whatever background they find and
      // would not notice one from the wrong scheme.
      if (dark) EXPECT_LT(corner.red, 0.35) << p.name;
      else EXPECT_GT(corner.red, 0.8) << p.name;
      expectEveryElementDrawnInScheme(h, image, dark, p.name);
      // Calling an empty std::function throws, so rows without a check are skipped.
      if (p.check) p.check(h, image, dark);
    }
  }
  // Read after the loops, so that both schemes of each picture have been drawn by then.
  EXPECT_EQ(ui::Image::missingSymbolNames(), std::vector<std::string>{}) << "a control draws the missing-symbol square";
}

// Compares the measured width first with the laid-out frame and then with the drawn pixels,
// because a wide enough frame does not prove that the glyphs in it were not cut.
TEST(KitSnapshotsTest, ThePopUpBeforeVersion26DrawsItsWholeTitle) {
  // The title keeps its width beside the chevron: the drawn text reaches as far as the title measures.
  for (const std::string title : {"Centre", "Animated", "Preview First"}) {
    platform::VirtualMainLoop loop;
    ui::State<int> choice(1);
    // Option 1 is the selected one, so the title under test is what the closed pop-up shows.
    const std::vector<SettingsFormPopupOption<int>> options{{1, title, true}, {2, "Other", true}};
    ui::HarnessOptions harness(std::nullopt, 2, false);
    ui::ViewHarness h(loop,
                      ui::View(SettingsFormPopup<int>("Position", choice.binding(), options))
                          .padding(12)
                          .environment(ui::env::systemVersion, ui::OperatingSystemVersion{15, 0, 0})
                          .background(ui::ColorView(ui::Color::white())),
                      harness);
    const ui::NodeRef text = h.findText(title);
    ASSERT_TRUE(text) << title;
    const double measured = ui::pangoTextEngine().width(title, ui::Font::body());
    // The 0.01 absorbs rounding in the layout.
    EXPECT_GE(text.frame().width() + 0.01, measured) << title;
    const ui::Bitmap image = h.render();
    // The rightmost dark pixel in the title's band: where the drawn title ends.
    const platform::Rect f = text.frame();
    // Starts at the left edge, so a title with no dark pixels gives a reach of 0 and fails. The
    // scan works in pixels at scale 2 and stops 2 points past the frame, so that marks further
    // right are not taken for the title; x / 2.0 turns the pixel back into points.
    double reach = f.minX();
    for (int y = static_cast<int>(f.minY() * 2); y < static_cast<int>(f.maxY() * 2); ++y)
      for (int x = static_cast<int>(f.minX() * 2); x < image.pixelWidth(); ++x)
        if (x < static_cast<int>((f.maxX() + 2) * 2) && image.pixel(x, y).red < 0.5) reach = std::max(reach, x / 2.0);
    // Three points of slack cover the blank margin after the last letter and its pale edge pixels:
    // a title measuring 44 points must be drawn past 41.
    EXPECT_GT(reach - f.minX(), measured - 3) << title << ": the drawn title ends early (cut)";
  }
}

}  // namespace
}  // namespace quillmere
