/*
 * Draws the on-screen workspace editor for one display and turns mouse, hover and accessibility
 * input into calls on the shared model. The overlay's body reads blocks, selection, draft and
 * pending rectangle from the model and stacks them back to front, with the picker, the status
 * pills and the toolbar on top. The drawn chrome takes no clicks: one clear layer receives every
 * press, and the geometry's hit test decides what was under it. The model works in global
 * coordinates, so rectangles lose the display's origin on the way to the screen and pointer
 * positions gain it on the way back.
 */
#include "kit/workspaces-ui/WorkspaceOnScreenEditorView.h"

#include <algorithm>
#include <cmath>

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "core/appearance/DesignTokensTypography.h"
#include "core/appearance/TypeStyleModifier.h"
#include "kit/ui/ActionViewConfiguration.h"
#include "kit/ui/AppMetadataCache.h"
#include "kit/ui/CanvasLayoutRenderer.h"
#include "kit/ui/ControlButtonStyle.h"
#include "kit/ui/HelpBadge.h"
#include "kit/ui/StatusIcon.h"
#include "kit/vocabulary/Localized.h"
#include "platform/Platform.h"
#include "platform/appkit/OwnApplication.h"
#include "platform/cg/EventSystem.h"
#include "platform/runloop/Task.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Views.h"

namespace quillmere {

using namespace platform::ui;
using platform::Point;
using platform::Rect;
using G = WorkspaceOnScreenEditorGeometry;
using Model = WorkspaceOnScreenEditorModel;
namespace Tokens = DesignTokens;

namespace {

// Masks for the modifier flags read in the overlay's drag gesture: Option counts only at the
// moment of the press, Command is read again on every change.
constexpr std::uint64_t kOption = 0x80000, kCommand = 0x100000;

Color cardShadow() { return Color::gray(0, 0.18); }
// The floating control fill: white, or RGB 54, 54, 56 in the dark appearance.
Color floatingControl() { return DesignTokens::Color::dynamic(0xFFFFFF, 0x363638); }

// The band and the configuration below are built on first use and then shared, because the overlay
// draws every block with them again on each drag step.
const CanvasLayoutRenderer::BlockBand& blockBand() {
  static const CanvasLayoutRenderer::BlockBand band{Color::white(), 5, G::blockCornerRadius(), std::nullopt, true};
  return band;
}
const LayoutViewConfiguration& blockConfiguration() {
  static const LayoutViewConfiguration configuration = [] {
    // This is a copy, so the translucent accent stays out of the standard configuration that other
    // views use.
    LayoutViewConfiguration c = ActionViewConfiguration::standard().layoutConfiguration;
    c.accentColor = Tokens::Color::accentSelection().opacity(0.6);
    return c;
  }();
  return configuration;
}

std::string separator() {
  // Looked up once and kept for the life of the process; the overlay puts it between a block's
  // name and its size in the accessibility label.
  static const std::string s = appshell::localized("settings.workspaces.list.separator", ", ", "Separator between names in a list");
  return s;
}

// Sizes a view and shifts it from its parent's top-left corner to the rectangle's. The parent
// therefore has to be a stack aligned top-leading, and the rectangle has to be in that stack's
// coordinates already.
View place(View v, const Rect& r) { return v.frame(r.width(), r.height()).offset(r.minX(), r.minY()); }

}  // namespace

// ---- Status pill and toolbar

View WorkspaceOnScreenStatusPill::body(BodyContext&) const {
  // A pill without a symbol of its own shows the success icon, so a status that reports anything
  // else has to bring a symbol.
  View icon = symbol ? Image::system(*symbol, ImageOptions(false, 13)).foregroundStyle(Color::system(SystemColor::secondaryLabel))
                     : View(StatusIcon(InlineToastMessage::Kind::success, 14));
  return HStack({icon, Text(text, Font::system(13))}, VerticalAlignment::center(), 6)
      .padding(Edges::horizontal, 12)
      .padding(Edges::vertical, 4)
      .frame(FlexibleFrame().minHeight(height))
      .background(Material::regular, Shape::capsule(RoundedCornerStyle::continuous))
      .shadow(cardShadow(), Tokens::Shadow::cardRadius / 2, 0, Tokens::Shadow::cardOffset.height)
      .accessibilityElement(AccessibilityChildBehavior::combine)
      .accessibilityIdentifier("workspace.overlay.status");
}

std::string WorkspaceOnScreenToolbar::helpText() {
  return appshell::localized("workspace.editor.help",
                             "Mouse: Drag on empty space to draw a window, then choose its app\n"
                             "Drag a window to move it, or its handles to resize it\n"
                             "Keyboard: Arrow keys move the selected window, \u21e7 with an arrow resizes it, \u2325 uses smaller steps\n"
                             "Tab selects the next window, \u2318N draws a window, \u232b or its Remove button removes it, \u2318Z undoes a removal\n"
                             "Finish: Return or Done keeps your changes and closes\n"
                             "Esc discards them and closes",
                             "On-screen workspace editor · help badge listing every mouse and keyboard interaction");
}

View WorkspaceOnScreenToolbar::body(BodyContext&) const {
  const std::string name = model->workspaceName.get();
  // The button's closure holds the model weakly: a click that arrives after the model is gone does
  // nothing, and the closure does not keep the editor alive.
  std::weak_ptr<Model> weak = model;
  View title = HStack({typeStyle(Text(name), Tokens::Typography::emphasis, false, true).lineLimit(1).help(name),
                       View(HelpBadge{helpText(), BadgeSize::rowLabel})},
                      VerticalAlignment::center(), 6)
                   .padding(Edges::leading, 16);
  View divider = ColorView(Tokens::Color::hairline()).frame(1, 16).padding(Edges::horizontal, 12);
  View done = Button(appshell::localized("workspace.editor.done", "Done"),
                     [weak] {
                       auto m = weak.lock();
                       if (m && m->onDone) {
                         // The handler is copied before the call because it may close the editor
                         // and replace or clear onDone while it runs; the copy keeps the running
                         // function alive until it returns.
                         auto onDone = m->onDone;
                         onDone();
                       }
                     })
                  .buttonStyle(ControlButtonStyle::make(ControlButtonStyle::Size::large, ControlButtonStyle::Role::primary, false,
                                                        std::nullopt, false))
                  .help(appshell::localized("workspace.editor.done.help", "Keep your changes and close the editor"))
                  .padding(Edges::horizontal, 6)
                  .accessibilityIdentifier("workspace.overlay.done");
  return HStack({title, divider, done}, VerticalAlignment::center(), 0)
      .frame(std::nullopt, height)
      .background(Material::regular, Shape::capsule(RoundedCornerStyle::continuous))
      .overlay(Stroke(Shape::capsule(RoundedCornerStyle::continuous), Tokens::Color::hairline(), StrokeStyle(0.5)))
      .shadow(cardShadow(), Tokens::Shadow::cardRadius / 2, 0, Tokens::Shadow::cardOffset.height)
      .accessibilityElement(AccessibilityChildBehavior::contain)
      .accessibilityIdentifier("workspace.overlay.toolbar");
}

// ---- Application picker

double WorkspaceOnScreenAppPicker::estimatedHeight(const std::vector<Row>& rows) {
  // Gives the picker's height before it is laid out, so that placement can use it. Twelve rows
  // with both windows and applications give 2 × 22 + 10 × 28 + 55 = 379. The 55 is the 9 that
  // listHeight adds plus 46 for the search field (28), the gap under it (6) and the padding (2 ×
  // 6), so a change to those sizes in body has to be made here too.
  const bool windows = std::any_of(rows.begin(), rows.end(), [](const Row& r) { return r.kind == Row::Kind::window; });
  const bool apps = std::any_of(rows.begin(), rows.end(), [](const Row& r) { return r.kind == Row::Kind::app; });
  return (int(windows) + int(apps)) * 22.0 + static_cast<double>(std::min<std::size_t>(rows.size(), 10)) * 28 + 55;
}

double WorkspaceOnScreenAppPicker::listHeight(const std::vector<Row>& rows) {
  // Headers are counted with header(), while estimatedHeight counts the kinds present. The two
  // agree as long as the rows of one kind stand together; a kind split into two runs would get two
  // headers here and be counted once there.
  std::size_t headers = 0;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (header(rows, i)) ++headers;
  // At most ten rows are given room and the rest scroll. The 9 leaves space for the divider above
  // the Other App row with its padding of 4 on both sides.
  return static_cast<double>(std::min<std::size_t>(rows.size(), 10)) * 28 + static_cast<double>(headers) * 22 + 9;
}

Point WorkspaceOnScreenAppPicker::placement(const Rect& s, const Rect& v, double h, std::optional<double> stackTop) {
  double x;
  // The right side of the selection is tried first, then the left, and each is taken only if the
  // whole picker fits there. When neither has room, the picker lies over the selection with the
  // right edges aligned.
  if (s.maxX() + 8 + width <= v.maxX()) x = s.maxX() + 8;
  else if (s.minX() - 8 - width >= v.minX()) x = s.minX() - 288;
  else x = s.maxX() - width;
  double y = s.minY();
  // Keeps the picker inside the visible area. The upper limit is itself held at the left edge, so
  // a picker wider than the area starts at that edge instead of being pushed out past it.
  x = std::min(std::max(v.minX(), v.maxX() - width), std::max(x, v.minX()));
  // The toolbar and its pills are the layer above the picker: rows under them could not be clicked.
  const double bottom = stackTop ? std::min(v.maxY(), *stackTop - toolbarGap) : v.maxY();
  // The same clamp for the vertical position. With the top at 0, bottom at 900 and h at 379, a
  // selection starting at 700 puts the picker at 521. A picker taller than the space starts at the
  // top edge, which keeps its search field visible.
  y = std::min(std::max(v.minY(), bottom - h), std::max(y, v.minY()));
  return {x, y};
}

std::string WorkspaceOnScreenAppPicker::title(const Row& row) {
  switch (row.kind) {
    case Row::Kind::window: {
      // A window without an application name is listed by its bundle id, and a missing or empty
      // window title leaves the dash out as well.
      std::string t = row.window.appName.value_or(row.window.bundleID);
      if (row.window.title && !row.window.title->empty()) t += " \u2014 " + *row.window.title;
      return t;
    }
    case Row::Kind::app:
      return row.app.name;
    case Row::Kind::otherApp:
      break;
  }
  return appshell::localized("workspace.picker.other", "Other App", "On-screen editor · app picker: choose an app in /Applications");
}

namespace {

// An application's icon from the shared cache (an application found once or missed once is not looked up
// again); without one, a symbol.
View pickerIcon(const std::string& bundleID, const char* fallbackSymbol) {
  if (auto icon = AppMetadataCache::shared().icon(bundleID)) return *icon;
  return Image::system(fallbackSymbol, ImageOptions(false, 15)).font(Font::system(15));
}

View blockIcon(const std::string& bundleID) {
  if (auto icon = AppMetadataCache::shared().icon(bundleID)) return *icon;
  // The fallback symbol is made resizable because the overlay gives block icons a side that varies
  // with the block; a fixed symbol would keep its own size inside that frame.
  return Image::system("macwindow", ImageOptions::resizableImage()).foregroundStyle(Color::white());
}

}  // namespace

std::string WorkspaceOnScreenAppPicker::identifier(const Row& row) {
  switch (row.kind) {
    case Row::Kind::window:
      // The window id is preferred; a window without one is identified by its snapshot id, so the
      // row still gets an identifier of its own kind.
      return "workspace.picker.window." +
             (row.window.windowID ? std::to_string(*row.window.windowID) : std::to_string(row.window.snapshotID));
    case Row::Kind::app:
      return "workspace.picker.app." + row.app.bundleID;
    case Row::Kind::otherApp:
      break;
  }
  return "workspace.picker.other";
}

std::optional<std::string> WorkspaceOnScreenAppPicker::header(const std::vector<Row>& rows, std::size_t i) {
  // Only the first row of a run of one kind gets a header. For window, window, app, other the
  // headers fall on rows 0 and 2. The index has to be within rows, since the kind is read before
  // anything else.
  const Row::Kind kind = rows[i].kind;
  if (kind == Row::Kind::otherApp) return std::nullopt;
  if (i > 0 && rows[i - 1].kind == kind) return std::nullopt;
  if (kind == Row::Kind::window)
    return appshell::localized("workspace.picker.windowsUnder", "Windows Under Selection",
                               "On-screen workspace editor · app picker header of the windows under the drawn selection");
  return appshell::localized("workspace.picker.running", "Running Apps");
}

View WorkspaceOnScreenAppPicker::body(BodyContext& ctx) const {
  // Set to true when the picker appears, so typing goes to the search field without a click. It
  // also decides whether the accent border around the field is drawn.
  auto focus = ctx.focusState<bool>();
  std::weak_ptr<Model> weak = model;
  const std::int64_t highlight = model->pickerHighlight();
  // The text lives in the model, not in the view. Both directions lock the model on each use: once
  // it is gone, the field reads as empty and typed text is dropped.
  Binding<std::string> query([weak] { auto m = weak.lock(); return m ? m->pickerQuery() : std::string(); },
                             [weak](std::string q) {
                               if (auto m = weak.lock()) m->setPickerQuery(std::move(q));
                             });
  const std::string prompt = appshell::localized("workspace.picker.search", "Search apps and windows");
  View search = HStack({Image::system("magnifyingglass", ImageOptions(false, 13)).foregroundStyle(Color::system(SystemColor::secondaryLabel)),
                        // Borderless: the row's own fill and accent border are the field's frame.
                        typeStyleUnpadded(TextField(prompt, query, TextFieldOptions(prompt, false)), Tokens::Typography::control)
                            .focused(focus)
                            .accessibilityIdentifier("workspace.picker.search")},
                       VerticalAlignment::center(), 6)
                    .padding(Edges::horizontal, 8)
                    .frame(std::nullopt, 28)
                    .background(Color::system(SystemColor::controlBackground), Shape::roundedRectangle(6))
                    .overlay(Stroke(Shape::roundedRectangle(6), Color::accent(), StrokeStyle(focus.get() ? 1.5 : 0)));
  std::vector<View> items;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Each button keeps its own copy of the row. The list may be filtered again before the click
    // is handled, and an index into rows could then point at another entry.
    const Row row = rows[i];
    std::vector<View> parts;
    if (auto h = header(rows, i))
      parts.push_back(typeStyle(Text(*h), Tokens::Typography::caption, false, true)
                          .padding(Edges::horizontal, 8)
                          .frame(FlexibleFrame().maxWidth(kInfinity).minHeight(22).maxHeight(22).alignment(Alignment::bottomLeading())));
    if (row.kind == Row::Kind::otherApp) parts.push_back(Divider().padding(Edges::vertical, 4));
    // Compared as signed numbers, so a negative highlight lights no row instead of wrapping round
    // to a large index.
    const bool lit = static_cast<std::int64_t>(i) == highlight;
    View icon = row.kind == Row::Kind::otherApp ? Image::system("folder", ImageOptions(false, 15))
                : row.kind == Row::Kind::window     ? pickerIcon(row.window.bundleID, "macwindow")
                                                    : pickerIcon(row.app.bundleID, "app.dashed");
    const std::string t = title(row);
    // The title takes the row's width before the spacer does, and is cut in the middle only past it.
    View label = HStack({icon.frame(18, 18), typeStyle(Text(t), Tokens::Typography::control, false, true).lineLimit(1)
                                                  .truncationMode(TruncationMode::middle).help(t).layoutPriority(1),
                         Spacer(0)},
                        VerticalAlignment::center(), 8)
                     .foregroundStyle(lit ? Tokens::Color::onAccent() : Color::system(SystemColor::label))
                     .padding(Edges::horizontal, 8)
                     .frame(std::nullopt, 28)
                     .background(lit ? Color::accent() : Color::clear(), Shape::roundedRectangle(6))
                     .contentShape(Shape::rectangle());
    parts.push_back(Button(label, [weak, row] {
                      if (auto m = weak.lock()) m->choose(row);
                    })
                        .buttonStyle(plainButtonStyle())
                        .accessibilityLabel(t)
                        .accessibilityIdentifier(identifier(row)));
    // The row's index is its identity, and the scroll view below looks rows up by the same index.
    // Both have to be built with the same cast, or scrolling to the highlight would find nothing.
    items.push_back(VStack(std::move(parts), HorizontalAlignment::leading(), 0).id(Identity(static_cast<int>(i))));
  }
  // The highlight moved by the arrow keys stays in view: scrolled only as far as needed, never on the
  // first showing.
  View stack = VStack(std::move(items), HorizontalAlignment::leading(), 0);
  // The list is given the height from listHeight because a scroll view has no natural height along
  // its scrolling axis and would otherwise take whatever it is offered. The stack and the
  // highlight are captured by value since the closure may run after body has returned.
  View list = ScrollViewReader([stack, highlight](const ScrollViewProxy& proxy) {
                return ScrollView(stack, kScrollVertical, true)
                    .onChange<std::int64_t>(highlight, [proxy](const std::int64_t&, const std::int64_t& now) {
                      proxy.scrollTo(Identity(static_cast<int>(now)));
                    });
              }).frame(std::nullopt, listHeight(rows));
  return VStack({search, list}, HorizontalAlignment::leading(), 6)
      .padding(6)
      .background(Material::regular, Shape::roundedRectangle(10))
      .overlay(Stroke(Shape::roundedRectangle(10), Tokens::Color::hairline(), StrokeStyle(0.5)))
      .shadow(cardShadow(), Tokens::Shadow::cardRadius / 2, 0, Tokens::Shadow::cardOffset.height)
      .onAppear([focus] { focus.set(true); })
      .accessibilityElement(AccessibilityChildBehavior::contain)
      .accessibilityIdentifier("workspace.picker");
}

// ---- Block chrome

double WorkspaceOnScreenOverlayView::cornerRadius(const Rect& r) {
  // The radius never exceeds half the shorter side, so the corners of a thin rectangle do not
  // overlap: 10 × 40 gets 5 at the most, and an empty rectangle gets 0.
  return std::min(std::min(r.width(), r.height()) * 0.5, G::blockCornerRadius());
}

View WorkspaceOnScreenSelectionShape::body(BodyContext&) const {
  const Shape shape = Shape::roundedRectangle(WorkspaceOnScreenOverlayView::cornerRadius(rect));
  // Only the too-small style changes colour. The line tells the other states apart: a pending
  // rectangle has a solid outline of 1.5, while one being drawn or refused has a dashed outline of
  // 2, with dashes of 4 and gaps of 3.
  const bool small = style == Style::tooSmall;
  const Color fill = small ? Tokens::Color::attention().opacity(0.12) : Tokens::Color::accentSelection().opacity(0.35);
  const Color line = small ? Tokens::Color::attention() : Color::accent();
  const StrokeStyle stroke = style == Style::pending ? StrokeStyle(1.5) : StrokeStyle(2, LineCap::butt, LineJoin::miter, 10, {4, 3});
  return place(ZStack({Fill(shape, ShapeStyle(fill)), Stroke(shape, line, stroke)}), rect);
}

View WorkspaceOnScreenSelectionChrome::body(BodyContext&) const {
  const Shape outline = Shape::roundedRectangle(WorkspaceOnScreenOverlayView::cornerRadius(rect));
  // The rectangle is in the coordinates of the stack that holds this view; the overlay passes the
  // block's rectangle relative to the usable area, not to the display.
  std::vector<View> parts{place(Stroke(outline, Color::accent().opacity(0.85), StrokeStyle(1.5)), rect)};
  for (G::Handle h : G::allHandles) {
    // Each handle is a square of 8 centred on its point: a handle at 100, 50 covers 96 to 104
    // across and 46 to 54 down. The squares are only drawn; a press on one is recognised by the
    // geometry's hit test in the interaction layer.
    const Point p = G::handlePoint(h, rect);
    const Shape square = Shape::roundedRectangle(2);
    parts.push_back(place(ZStack({Fill(square, ShapeStyle(Color::white())), Stroke(square, Color::accent(), StrokeStyle(1))}),
                          Rect{p.x - 4, p.y - 4, 8, 8}));
  }
  return ZStack(std::move(parts), Alignment::topLeading()).allowsHitTesting(false);
}

View WorkspaceOnScreenRemoveButton::body(BodyContext& ctx) const {
  // Hover and press come in as plain values from the overlay, because this view takes no mouse
  // events of its own. It is hidden from accessibility as well, where removal is offered as an
  // action of the block. With reduced motion the hover no longer scales the button, but the
  // pressed fade remains.
  const bool reduceMotion = ctx.environment(env::reduceMotion);
  return HStack({Image::system("trash", ImageOptions(false, 12)), Text(G::removeTitle(), Font::system(12, FontWeight::medium)).lineLimit(1)},
                VerticalAlignment::firstTextBaseline(), 4)
      .foregroundStyle(Tokens::Color::danger())
      .padding(Edges::horizontal, 10)
      .frame(std::nullopt, 24)
      .background(floatingControl(), Shape::capsule(RoundedCornerStyle::continuous))
      .shadow(Color::gray(0, 0.14), 1.5, 0, 0.5)
      .scaleEffect(isHovered && !reduceMotion ? Tokens::Hover::scale : 1)
      .opacity(isPressed ? 0.75 : 1)
      .animation(Animation::easeOut(0.15), isHovered)
      .allowsHitTesting(false)
      .accessibilityHidden(true);
}

View WorkspaceOnScreenSizeLabel::body(BodyContext&) const {
  std::vector<View> parts;
  if (isWarning) parts.push_back(Image::system("exclamationmark.triangle.fill", ImageOptions(false, 11)));
  // Digits of equal width keep the label from changing size with every step while a rectangle is
  // dragged.
  parts.push_back(typeStyle(Text(text), Tokens::Typography::caption, false, true).monospacedDigit());
  const std::string hint = isWarning ? appshell::localized("workspace.editor.tooSmall.help", "Windows need at least 120 × 80 points") : "";
  return HStack(std::move(parts), VerticalAlignment::center(), 4)
      .foregroundStyle(isWarning ? Tokens::Color::attention() : Color::system(SystemColor::label))
      .padding(Edges::horizontal, 8)
      .frame(std::nullopt, 22)
      .background(Material::ultraThin, Shape::capsule(RoundedCornerStyle::continuous))
      .preferredColorScheme(ColorScheme::dark)
      .accessibilityElement(AccessibilityChildBehavior::combine)
      .accessibilityHint(hint);
}

// ---- Overlay

std::string WorkspaceOnScreenOverlayView::percentText(const Model& model, const Rect& rect, const Rect& usable) {
  // Both rectangles have to be in the same coordinates; the overlay passes global ones. Results of
  // 50 and 100 read as "50% × 100%", with the doubled percent signs in the format printing one
  // each.
  const auto [w, h] = G::sizePercent(rect, usable);
  (void)model;
  return appshell::localizedFormat("workspace.editor.size", "%d%% \u00d7 %d%%", "", {std::int64_t(w), std::int64_t(h)});
}

platform::SystemCursor WorkspaceOnScreenOverlayView::cursor(const G::Hit& hit, bool frameResize) {
  using K = platform::SystemCursor::Kind;
  switch (hit.kind) {
    case G::Hit::Kind::block:
      return platform::SystemCursor::of(K::openHand);
    case G::Hit::Kind::removeButton:
      return platform::SystemCursor::of(K::pointingHand);
    case G::Hit::Kind::empty:
      return platform::SystemCursor::of(K::crosshair);
    case G::Hit::Kind::handle:
      break;
  }
  // The handle's number is used directly as the cursor position, so the two enumerations have to
  // list the same handles with the same values. Reordering one of them alone would show the wrong
  // resize cursor.
  if (frameResize) return platform::SystemCursor::frameResizeAt(static_cast<platform::SystemCursor::Position>(hit.handle));
  switch (hit.handle) {
    case G::Handle::top:
    case G::Handle::bottom:
      return platform::SystemCursor::of(K::resizeUpDown);
    case G::Handle::left:
    case G::Handle::right:
      return platform::SystemCursor::of(K::resizeLeftRight);
    // The remaining handles are the corners. Without frame resize cursors there is no diagonal one
    // to show, so they get the crosshair.
    default:
      return platform::SystemCursor::of(K::crosshair);
  }
}

const std::vector<std::string>& WorkspaceOnScreenOverlayView::blockActionKeys() {
  // Three lists are matched by index: these keys, the English names in body and the commands in
  // blockActionCommand. An action added, removed or moved has to change in all three. Index 5, for
  // example, is the "wider" key, the name "Wider" and a resize with the right arrow.
  static const std::vector<std::string> keys{"workspace.editor.action.select",   "workspace.editor.action.moveLeft",
                                             "workspace.editor.action.moveRight", "workspace.editor.action.moveUp",
                                             "workspace.editor.action.moveDown",  "workspace.editor.action.wider",
                                             "workspace.editor.action.narrower",  "workspace.editor.action.taller",
                                             "workspace.editor.action.shorter",   "workspace.editor.action.remove"};
  return keys;
}

Model::BlockCommand WorkspaceOnScreenOverlayView::blockActionCommand(std::size_t i) {
  using K = Model::BlockCommand::Kind;
  using A = G::ArrowKey;
  // Size changes are expressed as arrow keys, as on the keyboard: right and left make a block
  // wider and narrower, down and up make it taller and shorter. The index has to be below the
  // number of action keys; the overlay takes it from a loop over them.
  static const Model::BlockCommand commands[] = {
      Model::BlockCommand::of(K::select),           Model::BlockCommand::of(K::move, A::left),    Model::BlockCommand::of(K::move, A::right),
      Model::BlockCommand::of(K::move, A::up),      Model::BlockCommand::of(K::move, A::down),    Model::BlockCommand::of(K::resize, A::right),
      Model::BlockCommand::of(K::resize, A::left),  Model::BlockCommand::of(K::resize, A::down),  Model::BlockCommand::of(K::resize, A::up),
      Model::BlockCommand::of(K::remove)};
  return commands[i];
}

View WorkspaceOnScreenOverlayView::body(BodyContext& ctx) const {
  // The position is used as an index straight away, so it has to name an entry of the model's
  // displays for as long as this view is shown.
  const auto& display = model->displays[static_cast<std::size_t>(position)];
  const Rect F = display.screen.frame, U = display.screen.visibleFrame;
  const Point origin{F.minX(), F.minY()};
  // The usable area relative to the display. A frame at 1440, 0 with its visible part at 1440, 25
  // gives an origin of 1440, 0 and a usable area starting at 0, 25.
  const Rect usable{U.minX() - F.minX(), U.minY() - F.minY(), U.width(), U.height()};
  // These three values outlive a single build of the body. The first tells the start of a press
  // from its later changes; the other two name the block whose remove button is under the pointer
  // or held down.
  auto isPressing = ctx.state(false);
  auto hoveredRemove = ctx.state(std::optional<UUID>());
  auto pressedRemove = ctx.state(std::optional<UUID>());
  std::weak_ptr<Model> weak = model;
  const std::int64_t pos = position;

  const auto blocks = model->visibleBlocks(position);
  const auto contents = G::contents(blocks, U);
  const auto selected = model->selectedSlotID.get();
  const auto interaction = model->interaction.get();
  const auto active = interaction.activeSlot();
  const auto draft = model->draft.get();
  const auto refused = model->refusedSelection.get();
  const auto pending = model->pendingSelection.get();
  // Global to display coordinates. It is for layers that span the whole display; whatever goes
  // into the block stack is measured from the usable area instead, because that stack is shifted
  // as a whole.
  auto toView = [&](const Rect& r) { return Rect{r.minX() - F.minX(), r.minY() - F.minY(), r.width(), r.height()}; };

  std::vector<View> layers;
  layers.push_back(ColorView(Color::black().opacity(0.35)).accessibilityHidden(true));

  // Blocks, the first of the list on top. The plate is light in both appearances, so the name and size on it
  // are drawn in the light scheme: dark text, legible in the dark appearance too.
  // The action names are looked up once; every drag step builds every block's element again.
  static const char* const englishNames[] = {"Select",  "Move Left", "Move Right", "Move Up", "Move Down",
                                              "Wider",   "Narrower",  "Taller",     "Shorter", "Remove"};
  static const std::vector<std::string> actionNames = [] {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < blockActionKeys().size(); ++i)
      names.push_back(appshell::localized(blockActionKeys()[i], englishNames[i]));
    return names;
  }();
  std::vector<View> blockViews, removeButtons, elements;
  // Walked backwards because later views in a stack lie on top, which leaves the first block of
  // the list uppermost. The accessibility elements are collected in the same order.
  for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
    const G::Block& b = *it;
    // A block being moved or resized is highlighted too, even when the selection does not name it.
    const bool highlighted = (selected && *selected == b.slotID) || (active && *active == b.slotID);
    // Measured from the usable area's corner, since the finished block stack is offset by usable
    // further down. Using toView here would count that offset twice.
    const Rect L{b.rect.minX() - U.minX(), b.rect.minY() - U.minY(), b.rect.width(), b.rect.height()};
    // Looked up by slot id, and a block may have no entry. Its plate, highlight and size label are
    // still drawn in that case.
    const auto c = contents.find(b.slotID);
    const std::string percent = percentText(*model, b.rect, U);
    std::vector<View> parts;
    // The block as the whole of a card of its own size: the same drawing as a card over the usable area
    // with the block at its fractions, without a canvas the size of the display for every block.
    parts.push_back(place(View(CanvasLayoutRenderer(0, 0, 1, 1, false, blockConfiguration(), true, false, blockBand(), 0.0, false)), L));
    if (c != contents.end()) {
      const auto& content = c->second;
      if (content.icon) {
        const double side = content.icon->side;
        // The geometry gives the icon's centre, while place needs its corner: a centre at 200 with
        // a side of 64 starts at 168, before the usable area's origin is taken off.
        parts.push_back(place(blockIcon(b.bundleID).accessibilityHidden(true),
                              Rect{content.icon->center.x - side / 2 - U.minX(), content.icon->center.y - side / 2 - U.minY(), side, side}));
      }
      if (content.nameFrame) {
        const Rect n = *content.nameFrame;
        parts.push_back(place(Text(model->appName(b.slotID), Font::system(13, FontWeight::semibold))
                                  .lineLimit(1)
                                  .preferredColorScheme(ColorScheme::light)
                                  .accessibilityHidden(true),
                              Rect{n.minX() - U.minX(), n.minY() - U.minY(), n.width(), n.height()}));
      }
      if (content.sizeFrame) {
        const Rect s = *content.sizeFrame;
        // The caption's secondary grey is too faint on the plate; this one keeps a contrast above 4.5:1.
        parts.push_back(place(typeStyle(Text(percent), Tokens::Typography::caption, true, false)
                                  .foregroundStyle(Color::system(SystemColor::label).opacity(0.75))
                                  .lineLimit(1)
                                  .preferredColorScheme(ColorScheme::light)
                                  .accessibilityHidden(true),
                              Rect{s.minX() - U.minX(), s.minY() - U.minY(), s.width(), s.height()}));
      }
      if (content.removeButton) {
        const Rect r = *content.removeButton;
        // Remove buttons go into a list of their own that is stacked above all blocks, so a block
        // lying over another cannot hide its button. That stack is not shifted, hence toView. An
        // empty hover or press state equals no block's id.
        removeButtons.push_back(place(View(WorkspaceOnScreenRemoveButton{hoveredRemove.get() == std::optional<UUID>(b.slotID),
                                                                         pressedRemove.get() == std::optional<UUID>(b.slotID)}),
                                      toView(r)));
      }
    }
    if (highlighted) parts.push_back(View(WorkspaceOnScreenSelectionChrome{L}).transition(Transition::opacity()));
    if (c == contents.end() || !c->second.sizeFrame) {
      // When the size has no place inside the block, it is drawn in a pill: 8 below the block's
      // other content if there is any, otherwise from the block's middle down. Content ending at
      // 400 puts the pill at 408. The pill's frame is as wide as the block, which centres it.
      const double top = (c != contents.end() && c->second.bottom) ? *c->second.bottom + 8 : b.rect.midY();
      parts.push_back(View(WorkspaceOnScreenSizeLabel{percent, false}).frame(L.width(), std::nullopt).offset(L.minX(), top - U.minY()).accessibilityHidden(true));
    }
    // The slot id serves as the identity, so a block that changes its place in the list remains
    // the same view and its highlight animates instead of being built anew.
    blockViews.push_back(ZStack(std::move(parts), Alignment::topLeading())
                             .frame(U.width(), U.height(), Alignment::topLeading())
                             .animation(Animation::easeOut(0.15), highlighted)
                             .id(Identity(b.slotID.uppercaseText())));
    // The block's accessibility element with its ten actions.
    View element = ColorView(Color::clear()).frame(L.width(), L.height());
    // Name and size are read as one label, and the drawn text, icon and button are hidden from
    // accessibility so that nothing is announced twice. The element has no drawing of its own and
    // sits exactly over the block.
    element = element.accessibilityElement(AccessibilityChildBehavior::ignore)
                  .accessibilityLabel(model->appName(b.slotID) + separator() + percent)
                  .accessibilityIdentifier("workspace.overlay.block." + b.slotID.uppercaseText());
    if (highlighted) element = element.accessibilityAddTraits(kTraitSelected);
    // Modifiers list outermost first: added from the last so that "select" comes first.
    for (std::size_t i = blockActionKeys().size(); i-- > 0;) {
      // Slot and index are captured by value. The action fires long after this build, when the
      // block and the loop counter no longer exist.
      const UUID slot = b.slotID;
      element = element.accessibilityAction(actionNames[i], [weak, slot, i] {
        if (auto m = weak.lock()) m->perform(blockActionCommand(i), slot);
      });
    }
    // Placed by padding, not offset, so that the element's frame is the block's.
    elements.push_back(element.padding(EdgeInsets{L.minY() + usable.minY(), L.minX() + usable.minX(), 0, 0}));
  }
  // The stack has the size of the usable area and is moved there as one piece, which is why
  // everything inside it is measured from that area's corner.
  layers.push_back(ZStack(std::move(blockViews), Alignment::topLeading())
                       .frame(U.width(), U.height(), Alignment::topLeading())
                       .offset(usable.minX(), usable.minY())
                       .allowsHitTesting(false));
  layers.push_back(ZStack(std::move(removeButtons), Alignment::topLeading()).allowsHitTesting(false));

  // Selection shapes.
  std::vector<View> shapes;
  // No outline is drawn while an existing block is being moved or resized, because the block
  // itself shows the change. The guides below have no such test and appear in both cases.
  if (draft && draft->display == position && !active)
    shapes.push_back(View(WorkspaceOnScreenSelectionShape{toView(draft->rect), draft->isTooSmall ? WorkspaceOnScreenSelectionShape::Style::tooSmall
                                                                                                : WorkspaceOnScreenSelectionShape::Style::drawing}));
  // A refused rectangle is in the model only briefly: the change handler at the end of this method
  // asks the model to drop it as soon as it shows up, and the transition given here turns that
  // into a fade.
  if (refused && refused->display == position)
    shapes.push_back(View(WorkspaceOnScreenSelectionShape{toView(refused->rect), WorkspaceOnScreenSelectionShape::Style::tooSmall})
                         .transition(Transition::opacity()));
  if (pending && pending->display == position)
    shapes.push_back(View(WorkspaceOnScreenSelectionShape{toView(pending->rect), WorkspaceOnScreenSelectionShape::Style::pending}));
  layers.push_back(ZStack(std::move(shapes), Alignment::topLeading()).allowsHitTesting(false));

  // Snap guides, centred on their values.
  // Always a layer (empty without a draft), so that the interaction layer above keeps its place and its
  // gesture while a press goes on.
  std::vector<View> guides;
  if (draft && draft->display == position) {
    // Moving a line of width 1 back by half centres it on the snapped value: a guide at 300 on a
    // display starting at 0 covers 299.5 to 300.5.
    for (double x : draft->guides.xs) guides.push_back(ColorView(Color::accent()).frame(1, F.height()).offset(x - F.minX() - 0.5, 0));
    for (double y : draft->guides.ys) guides.push_back(ColorView(Color::accent()).frame(F.width(), 1).offset(0, y - F.minY() - 0.5));
  }
  layers.push_back(ZStack(std::move(guides), Alignment::topLeading()).allowsHitTesting(false));

  // The interaction layer: every press not on the picker or the toolbar.
  auto hitAt = [weak, pos, U](Point global) {
    auto m = weak.lock();
    if (!m) return G::Hit::empty();
    return G::hit(global, m->visibleBlocks(pos), m->selectedSlotID.peek(), U);
  };
  // A minimum distance of zero makes the gesture report the press itself. With a larger one, a
  // plain click to select or remove a block would never reach the model.
  DragGesture gesture = DragGesture(0)
                            .onChanged([weak, origin, isPressing, pressedRemove, hitAt](const DragValue& v) {
                              auto m = weak.lock();
                              if (!m) return;
                              auto& platform = platform::Platform::current();
                              // Without an event system the flags read as zero, the same as no
                              // modifier held down.
                              const std::uint64_t flags = platform.events ? platform.events->modifierFlags() : 0;
                              if (!isPressing.get()) {
                                isPressing.set(true);
                                // The press uses the gesture's start, not its current location,
                                // because the pointer may already have moved when the first change
                                // is reported. Adding the origin turns the view's point into a
                                // global one.
                                const Point start{v.startLocation.x + origin.x, v.startLocation.y + origin.y};
                                const G::Hit hit = hitAt(start);
                                pressedRemove.set(hit.kind == G::Hit::Kind::removeButton ? std::optional<UUID>(hit.slotID) : std::nullopt);
                                // A press also brings the application to the front if another one
                                // is active, since keys go to the active application and the
                                // editor is used with the keyboard too.
                                if (platform.ownApplication && !platform.ownApplication->isActive()) platform.ownApplication->activate(true);
                                m->press(start, (flags & kOption) != 0);
                              }
                              // This also runs for the first change, right after press, so the
                              // model sees a press before any drag. The second argument is true
                              // while Command is up, and the key can be pressed or let go in the
                              // middle of a drag.
                              m->drag({v.location.x + origin.x, v.location.y + origin.y}, (flags & kCommand) == 0);
                            })
                            .onEnded([weak, isPressing, pressedRemove](const DragValue&) {
                              // The view's own press state is reset before the model is asked for,
                              // so it is cleared even when the model is gone and the next press
                              // starts afresh.
                              isPressing.set(false);
                              pressedRemove.set(std::nullopt);
                              if (auto m = weak.lock()) m->release();
                            });
  // A clear colour alone takes no hits, so the content shape makes the whole area respond. The
  // size follows from the stack, which covers the display.
  layers.push_back(ColorView(Color::clear())
                       .contentShape(Shape::rectangle())
                       .gesture(gesture)
                       .onContinuousHover(CoordinateSpace::local(),
                                          [origin, isPressing, hoveredRemove, hitAt](const HoverPhase& phase) {
                                            if (!phase.active) {
                                              hoveredRemove.set(std::nullopt);
                                              return;
                                            }
                                            // While a button is held, the hovered block and the
                                            // cursor stay as they were at the press, even if the
                                            // pointer crosses other blocks.
                                            if (isPressing.get()) return;
                                            const G::Hit hit = hitAt({phase.location.x + origin.x, phase.location.y + origin.y});
                                            hoveredRemove.set(hit.kind == G::Hit::Kind::removeButton ? std::optional<UUID>(hit.slotID) : std::nullopt);
                                            // The platform may have no cursor service. Where there
                                            // is one, it also tells whether the frame resize
                                            // cursors exist, which picks the branch taken in
                                            // cursor().
                                            if (auto* c = platform::Platform::current().cursor) c->set(cursor(hit, c->hasFrameResizeCursors()));
                                          })
                       .accessibilityHidden(true));
  // These lie above the interaction layer for accessibility only; with hit testing off, the mouse
  // passes through to the layer below.
  layers.push_back(ZStack(std::move(elements), Alignment::topLeading()).allowsHitTesting(false));

  // The size beside the pointer while drawing.
  if (model->showsDraftSelection() && draft && draft->display == position) {
    // A rectangle that is too small is given in points, rounded to the nearest, so it can be
    // compared with the minimum: 99.6 by 70.2 reads as "100 × 70 pt". Any other size is shown as a
    // share of the usable area.
    std::string text = draft->isTooSmall
                           ? appshell::localizedFormat("workspace.editor.tooSmall", "%d \u00d7 %d pt", "",
                                                       {std::int64_t(std::lround(draft->rect.width())), std::int64_t(std::lround(draft->rect.height()))})
                           : percentText(*model, draft->rect, U);
    // The label ends 8 to the left of the pointer and starts 8 below it. With the pointer at 500,
    // 300 its frame is 492 wide and aligned to the trailing edge, and its top is at 308. Close to
    // the left edge the width is held at 0, since a frame cannot be negative.
    const Point p{draft->pointer.x - F.minX(), draft->pointer.y - F.minY()};
    layers.push_back(View(WorkspaceOnScreenSizeLabel{text, draft->isTooSmall})
                         .frame(FlexibleFrame().minWidth(std::max(p.x - 8, 0.0)).maxWidth(std::max(p.x - 8, 0.0)).alignment(Alignment::trailing()))
                         .offset(0, p.y + 8)
                         .allowsHitTesting(false));
  }

  // The status pills stacked above the toolbar, on its display.
  std::vector<View> pills;
  // Declared outside the branch because the toolbar's stack further down uses it as the value that
  // triggers its animation.
  std::optional<std::string> status;
  if (position == model->toolbarDisplay) {
    status = model->status.get();
    if (auto notice = model->otherDesktopsText())
      pills.push_back(View(WorkspaceOnScreenStatusPill{*notice, std::string("square.on.square")}).accessibilityIdentifier("workspace.overlay.otherDesktops"));
    // The hint about an inactive application gives way to a status message, while the notice about
    // other desktops is independent of both. The stack therefore holds two pills at most.
    if (status) pills.push_back(View(WorkspaceOnScreenStatusPill{*status, model->statusSymbol.get()}).transition(Transition::opacity()));
    else if (!model->isAppActive.get())
      pills.push_back(View(WorkspaceOnScreenStatusPill{appshell::localized("workspace.editor.inactive", "Click the screen to keep editing, or click Done",
                                                                           "On-screen editor · hint while another app is active"),
                                                       std::string("cursorarrow.click")})
                          .accessibilityIdentifier("workspace.overlay.inactive"));
  }

  // The picker beside the pending rectangle.
  if (pending && pending->display == position) {
    // The same rows serve the height estimate and the picker itself, so the position is worked out
    // for the list that is shown.
    const auto rows = model->pickerRows();
    // The top of the toolbar's stack depends on how many pills it holds, so the pills have to be
    // complete before this point. On a display without the toolbar, the picker may reach down to
    // the bottom of the visible area.
    const std::optional<double> stackTop =
        position == model->toolbarDisplay ? std::optional<double>(WorkspaceOnScreenToolbar::stackTop(U, pills.size())) : std::nullopt;
    const Point at = WorkspaceOnScreenAppPicker::placement(pending->rect, U, WorkspaceOnScreenAppPicker::estimatedHeight(rows), stackTop);
    layers.push_back(View(WorkspaceOnScreenAppPicker{model, rows}).frame(WorkspaceOnScreenAppPicker::width, std::nullopt).offset(at.x - F.minX(), at.y - F.minY()));
  }

  // Added after the picker, so the notice covers it, but without taking hits: presses still reach
  // the interaction layer beneath.
  if (model->currentDesktop(position).kind == Model::DisplayDesktopState::Kind::fullScreenSpace) {
    layers.push_back(View(WorkspaceOnScreenStatusPill{model->localized("workspace.editor.fullScreen",
                                                                       "This display is showing a full-screen Space\nSwitch to a desktop to arrange windows"),
                                                      std::string("rectangle.inset.filled")})
                         .accessibilityIdentifier("workspace.overlay.fullScreen")
                         .frame(usable.width(), usable.height())
                         .offset(usable.minX(), usable.minY())
                         .allowsHitTesting(false));
  }

  View root = ZStack(std::move(layers), Alignment::topLeading());
  if (position == model->toolbarDisplay) {
    // The pills are moved out only now, after the picker has used their count. The toolbar is
    // added last and so stands at the bottom, with the pills above it.
    std::vector<View> stack = std::move(pills);
    stack.push_back(View(WorkspaceOnScreenToolbar{model}));
    const bool reduceMotion = ctx.environment(env::reduceMotion);
    platform::MainLoop* timerLoop = loop;
    // The timer follows this serial and not the text, so a message repeated word for word can
    // still start a new period as long as its serial changes.
    const std::int64_t serial = model->statusSerial.get();
    root = ZStack({root, VStack(std::move(stack), HorizontalAlignment::center(), WorkspaceOnScreenStatusPill::stackSpacing)
                             .frame(usable.width(), std::max(usable.maxY() - WorkspaceOnScreenToolbar::bottomMargin, 0.0), Alignment::bottom())
                             .offset(usable.minX(), 0)
                             .animation(reduceMotion ? std::nullopt : std::optional<Animation>(Animation::easeOut(0.15)), status)},
                  Alignment::topLeading())
               .onChange<std::int64_t>(serial, [weak, timerLoop](const std::int64_t&, const std::int64_t& started) {
                 // A loop given to the view takes precedence over the platform's. With neither, no
                 // timer is started and the status stays until something else clears it.
                 platform::MainLoop* l = timerLoop ? timerLoop : platform::Platform::current().mainLoop;
                 if (!l) return;
                 // The coroutine takes its values as parameters, not captures. The lambda object
                 // is destroyed when this handler returns, while the coroutine is still asleep;
                 // parameters are copied into the coroutine's own frame and stay valid.
                 auto clear = [](std::weak_ptr<Model> weak, platform::MainLoop* l, std::int64_t started) -> platform::Task<void> {
                   const bool slept = co_await platform::sleep(*l, platform::seconds(3), platform::OnCancel::Return);
                   (void)slept;
                   auto m = weak.lock();
                   // A timer clears only the message it was started for. If message 5 replaces
                   // message 4 after two seconds, the timer of 4 finds serial 5 and leaves it
                   // alone, and 5 gets its full three seconds. The model is held weakly during the
                   // wait, so the timer does not prolong its life.
                   if (m && m->statusSerial.peek() == started) m->status.set(std::nullopt);
                 };
                 platform::spawn(*l, clear(weak, l, started));
               });
  }
  const bool fadesOut = !ctx.environment(env::reduceMotion);
  root = root.onChange<std::optional<Model::Draft>>(refused, [weak, pos, fadesOut](const std::optional<Model::Draft>&, const std::optional<Model::Draft>& now) {
    // The model is shared by the overlays of all displays, so only the one showing the refused
    // rectangle dismisses it. A change to no rectangle, which follows the dismissal, ends here
    // too.
    if (!now || now->display != pos) return;
    auto m = weak.lock();
    if (!m) return;
    // The shape drawn for this one update fades out as the model lets it go.
    withAnimation(fadesOut ? std::optional<Animation>(Animation::easeOut(0.2)) : std::nullopt, [&] { m->dismissRefusedSelection(now); });
  });
  // The view has to cover the display's whole frame, including the part outside the safe area; an
  // inset would shift the drawing against the global coordinates used for presses.
  return root.frame(F.width(), F.height(), Alignment::topLeading())
      .ignoresSafeArea()
      .accessibilityElement(AccessibilityChildBehavior::contain)
      .accessibilityLabel(appshell::localized("workspace.editor.accessibilityLabel", "On-screen workspace editor"))
      .accessibilityAction(appshell::localized("workspace.editor.action.addHere", "Add a Window Here"), [weak, pos] {
        // Lets a window be added through accessibility, without drawing a rectangle with the
        // mouse.
        if (auto m = weak.lock()) m->addBlock(pos);
      })
      .accessibilityIdentifier("workspace.overlay." + std::to_string(display.displayID));
}

}  // namespace quillmere
