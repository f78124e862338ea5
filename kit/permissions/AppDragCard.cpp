/*
 * Lets the user drag an application bundle out of a card, with accessibility actions as the way
 * without a mouse. The declarative card creates an AppDragSourceView and later refreshes it in
 * place; that view hosts the visible content and takes the mouse itself. A press opens a gate,
 * movement past the threshold starts one dragging session with the bundle's pasteboard entries,
 * and the session's begin and end callbacks report the drag as active or not. The shared self_
 * handle lets accessibility closures notice that the view has gone.
 */
#include "kit/permissions/AppDragCard.h"

#include <cmath>

#include "core/appearance/DesignTokensMetrics.h"
#include "core/appearance/DesignTokensTypography.h"
#include "core/appearance/TypeStyleModifier.h"
#include "core/services/AppEnvironment.h"
#include "kit/vocabulary/Localized.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/DefaultsValueJSON.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"
#include "platform/ui/Window.h"

namespace quillmere {

namespace ui = platform::ui;
using platform::Point;

namespace {

// The bundle's information dictionary: "Contents/Info.json" of the bundle folder.
std::optional<platform::DefaultsValue::Dictionary> infoDictionary(const std::filesystem::path& bundle) {
  // A file that cannot be read, text that is not JSON and a root that is not a dictionary all end
  // in nullopt. The false argument makes the parser return a discarded value instead of throwing,
  // so the caller simply falls back to the file name.
  auto contents = platform::readWholeFile(bundle / "Contents" / "Info.json");
  if (!contents) return std::nullopt;
  auto json = nlohmann::json::parse(contents.value(), nullptr, false);
  if (json.is_discarded()) return std::nullopt;
  const platform::DefaultsValue value = platform::fromJSON(json);
  if (const auto* dictionary = value.getDictionary()) return *dictionary;
  return std::nullopt;
}

// Adds the window's origin to a point in window coordinates: with the window at (100, 200), the
// point (10, 20) becomes (110, 220). A view outside a window gets its point back unchanged.
Point globalPoint(const ui::PlatformView& view, Point windowPoint) {
  const ui::Window* window = view.window();
  if (!window) return windowPoint;
  const platform::Rect frame = window->globalFrame();
  return {frame.minX() + windowPoint.x, frame.minY() + windowPoint.y};
}

}  // namespace

std::string bundleDisplayName(const std::filesystem::path& bundleURL) {
  if (auto info = infoDictionary(bundleURL)) {
    if (auto name = AppDisplayName::declared(*info)) return *name;
  }
  std::filesystem::path path = bundleURL;
  // A path ending in a separator has an empty file name, and its parent is the same path without
  // the separator. So "/Apps/Sample.app/" becomes "/Apps/Sample.app" and gives "Sample", where the
  // stem alone would be empty.
  if (path.filename().empty()) path = path.parent_path();
  return path.stem().string();
}

// ---- Payload ----------------------------------------------------------------------------------------------

std::vector<std::string> AppBundleDragPayload::writableTypes() const {
  return {fileURLType, urlType, filenamesType, promisedFileURLType, stringType};
}

std::string AppBundleDragPayload::absoluteString() const {
  std::string path = url.string();
  if (!path.empty() && path.back() != '/' && std::filesystem::is_directory(url)) path += '/';
  return "file://" + path;
}

std::optional<ui::PasteboardValue> AppBundleDragPayload::propertyList(const std::string& type) const {
  // The three URL types share one string. The file names type needs a list even for a single path,
  // and both it and plain text carry the bare path without the scheme.
  if (type == fileURLType || type == urlType || type == promisedFileURLType) return ui::PasteboardValue(absoluteString());
  if (type == filenamesType) return ui::PasteboardValue(std::vector<std::string>{url.string()});
  if (type == stringType) return ui::PasteboardValue(url.string());
  return std::nullopt;
}

std::vector<ui::PasteboardEntry> AppBundleDragPayload::entries() const {
  std::vector<ui::PasteboardEntry> all;
  // The dereference relies on propertyList() having a value for each type that writableTypes()
  // names. A type added there needs a branch here too, or an empty optional is dereferenced.
  for (const std::string& type : writableTypes()) all.push_back({type, *propertyList(type)});
  return all;
}

// ---- Content ----------------------------------------------------------------------------------------------

ui::View AppDragCardContent::body(ui::BodyContext&) const {
  const ui::Shape corner = ui::Shape::roundedRectangle(DesignTokens::Corner::small, ui::RoundedCornerStyle::continuous);
  return ui::HStack(
             {
                 ui::Image::fileIcon(url.string(), ui::ImageOptions::resizableImage()).frame(32, 32).clipShape(corner),
                 typeStyle(ui::Text(displayName), DesignTokens::Typography::emphasis, false, true).lineLimit(1).help(displayName),
                 ui::Spacer(8),
                 ui::Image::system("hand.draw")
                     .font(ui::Font::system(DesignTokens::ControlHeight::small))
                     .foregroundStyle(ui::Color::secondary())
                     .padding(ui::Edges::trailing, 4),
             },
             ui::VerticalAlignment::center(), 8)
      .padding(8)
      .background(ui::Fill(ui::Shape::roundedRectangle(14, ui::RoundedCornerStyle::continuous),
                           ui::ShapeStyle(ui::Color::system(ui::SystemColor::windowBackground).opacity(0.65))))
      .allowsHitTesting(false);
}

// ---- The drag source --------------------------------------------------------------------------------------

AppDragSourceView::AppDragSourceView(std::filesystem::path url) : url_(std::move(url)) {
  // The name must be known before the content is built, because the content receives it as a
  // value. The subview list takes ownership of the host; host_ is a plain pointer for later
  // updates.
  displayName_ = bundleDisplayName(url_);
  auto host = std::make_unique<ui::HostingView>(AppDragCardContent{url_, displayName_});
  host_ = static_cast<ui::HostingView*>(addSubview(std::move(host)));
}

// Clearing the handle makes accessibility closures that are still held return false, and
// forgetting the session keeps a running drag from calling back into a destroyed source.
AppDragSourceView::~AppDragSourceView() {
  *self_ = nullptr;
  ui::DraggingSession::forget(*this);
}

void AppDragSourceView::update(const std::filesystem::path& url) {
  // An unchanged URL skips reading the information dictionary and replacing the content. A name
  // that changes on disk under the same URL is therefore not picked up here.
  if (url == url_) return;
  url_ = url;
  displayName_ = bundleDisplayName(url_);
  host_->setRootView(AppDragCardContent{url_, displayName_});
}

platform::Size AppDragSourceView::intrinsicContentSize() const {
  // Content 30 points high still gets 44, while content 60 points high gets 60.
  return {-1, std::max(host_->fittingSize().height, minimumHeight)};
}

void AppDragSourceView::layout() { host_->setFrame(bounds()); }

// Returns this view and never the hosted content, so presses on the icon or the text also start
// here. The point arrives in the superview's coordinates: with the frame at (20, 10), the point
// (25, 15) becomes (5, 5).
ui::PlatformView* AppDragSourceView::hitTest(Point pointInSuperview) {
  const Point local = superview() ? Point{pointInSuperview.x - frame().minX(), pointInSuperview.y - frame().minY()}
                                  : pointInSuperview;
  return bounds().contains(local) ? this : nullptr;
}

// Each press replaces the gate, so the distance is measured from the newest press and a new drag
// is allowed.
void AppDragSourceView::mouseDown(const ui::MouseEvent& e) { gesture_ = DragStartGate{convertFromWindow(e.location), false}; }

void AppDragSourceView::mouseDragged(const ui::MouseEvent& e) {
  const Point location = convertFromWindow(e.location);
  if (!gesture_ || gesture_->hasStarted) return;
  // The distance is a straight line and must exceed the threshold: a move of 3 and 4 points is
  // exactly 5 and does not start a drag, a move of 6 points does.
  if (std::hypot(location.x - gesture_->pressLocation.x, location.y - gesture_->pressLocation.y) <= dragThreshold) return;
  // Set before the session begins, so that further drag events of this press return above instead
  // of starting a second session.
  gesture_->hasStarted = true;
  ui::DraggingItem item;
  item.entries = AppBundleDragPayload(url_).entries();
  const Point windowPoint = convertToWindow(location);
  // Centres the image on the pointer: at (100, 80) its corner lies at (74, 54). This frame is in
  // window coordinates, while the session's start point below is converted to global ones.
  item.draggingFrame = {windowPoint.x - dragImageSize / 2, windowPoint.y - dragImageSize / 2, dragImageSize, dragImageSize};
  item.imageName = url_.string();
  auto& session = ui::DraggingSession::begin({std::move(item)}, globalPoint(*this, e.location), *this);
  session.setAnimatesToStartingPositionsOnCancelOrFail(true);
}

void AppDragSourceView::mouseUp(const ui::MouseEvent&) { gesture_.reset(); }

void AppDragSourceView::draggingSessionWillBegin(Point) {
  if (onDragActiveChanged) onDragActiveChanged(true);
}

void AppDragSourceView::draggingSessionEnded(Point, ui::DragOperation) {
  // The gate is cleared here as well as in mouseUp, so the end of a drag does not depend on a
  // mouse-up reaching the view. The operation is ignored: a drop and a cancelled drag both report
  // inactive.
  gesture_.reset();
  if (onDragActiveChanged) onDragActiveChanged(false);
}

std::string AppDragSourceView::accessibilityHelp() const {
  return appshell::localized("permission.flow.dragSource.help", "Drag into the list in System Settings",
                             "Permission panel app card: VoiceOver help");
}

bool AppDragSourceView::accessibilityPerformPress() {
  // False tells the caller that nothing was pressed, as there is no handler to run.
  if (!onRequestAccess) return false;
  onRequestAccess();
  return true;
}

std::vector<ui::PlatformView::CustomAction> AppDragSourceView::accessibilityCustomActions() const {
  if (!onRequestAccess) return {};
  // The caller may keep the action longer than the view lives, so it holds the weak handle and not
  // this. The handler is checked again when the action runs, since an update may have removed it
  // meanwhile.
  std::weak_ptr<AppDragSourceView*> weak = self_;
  return {{appshell::localized("permission.flow.dragSource.addToList", "Add to the list in System Settings",
                               "Permission panel app card: VoiceOver action that lists the app in System Settings"),
           [weak] {
             auto self = weak.lock();
             if (!self || !*self || !(*self)->onRequestAccess) return false;
             (*self)->onRequestAccess();
             return true;
           }}};
}

// ---- The declarative card ---------------------------------------------------------------------------------

ui::View AppDragCard::body(ui::BodyContext&) const {
  const auto url = this->url;
  const auto dragChanged = onDragActiveChanged;
  const auto request = onRequestAccess;
  // The first closure creates the view and the second brings an existing one up to date, so a
  // press or drag in progress is not lost with a replaced view. The cast holds because the first
  // closure creates no other type.
  return ui::PlatformViewRepresentable(
      [url, dragChanged, request] {
        auto view = std::make_unique<AppDragSourceView>(url);
        view->onDragActiveChanged = dragChanged;
        view->onRequestAccess = request;
        return view;
      },
      [url, dragChanged, request](ui::PlatformView& platformView) {
        auto& view = static_cast<AppDragSourceView&>(platformView);
        view.update(url);
        view.onDragActiveChanged = dragChanged;
        view.onRequestAccess = request;
      });
}

}  // namespace quillmere
