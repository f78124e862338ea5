// quillmere-sim commands for the Dock window previews of the running program:
//
//   dock previews                                what the panel shows: hidden, or the panel's frame and
//                                                application, then one line per card
//   dock preview click|close|minimize|fullscreen N   a click on card N's picture (from 1, in panel order) or
//                                                on one of its window buttons, where the card draws it:
//                                                the pointer goes there, clicks, and goes back
//   ... at dock-card N                           a gesture position: the centre of card N's picture
//   defaults write KEY true|false                a Boolean preference of the program, as the defaults tool
//                                                writes it ("dockPreviewThumbnailsEnabled")
#include <ostream>
#include <sstream>

#include "app/sim/ProgramPalette.h"
#include "app/sim/UserInput.h"
#include "app/sim/ScriptHost.h"
#include "app/sim/UIElements.h"
#include "kit/dock/DockPreviewService.h"
#include "kit/dock/DockPreviewView.h"

namespace quillmere::simhost {

namespace {

std::shared_ptr<DockPreviewService> previews() {
  auto service = programDockPreviews();
  if (!service) throw ScriptError("the program is not running");
  return service;
}

std::string rectText(const platform::Rect& r) {
  std::ostringstream s;
  s << r.minX() << ',' << r.minY() << ',' << r.width() << ',' << r.height();
  return s.str();
}

// Card N (from 1) of a shown panel, with its rectangle.
std::pair<DockPreviewCard, platform::Rect> shownCard(DockPreviewService& service, const std::string& number) {
  const auto& cards = service.model()->cards.peek();
  if (!service.isPanelVisible() || !service.panel().containerFrame()) throw ScriptError("no Dock preview panel is shown");
  const auto n = parseWholeNumber(number, "card", 1, static_cast<std::int64_t>(std::max<std::size_t>(cards.size(), 1)));
  if (cards.empty()) throw ScriptError("the panel shows no cards");
  const std::size_t index = static_cast<std::size_t>(n - 1);
  return {cards[index], DockPreviewService::cardRect(index, *service.panel().containerFrame(), service.model()->grid.peek())};
}

void printPreviews(ScriptHost& h) {
  auto service = previews();
  std::ostream& out = h.out();
  if (!service->isPanelVisible() || !service->panel().containerFrame() || !service->shownTarget()) {
    out << "hidden\n";
    return;
  }
  const auto& target = *service->shownTarget();
  out << "panel " << rectText(*service->panel().containerFrame()) << ' ' << target.bundleIdentifier.value_or("?") << '\n';
  const auto& model = *service->model();
  const auto images = model.images.peek();
  const bool hasIcon = model.appIcon.peek().has_value();
  int n = 0;
  for (const auto& card : model.cards.peek()) {
    out << "card " << ++n << ' ' << card.id() << " \"" << card.window.title << '"';
    if (card.window.isMinimized) out << " minimized";
    if (card.window.isAppHidden) out << " hidden";
    out << (images.count(card.id()) ? " thumbnail" : hasIcon ? " icon" : " placeholder") << '\n';
  }
}

}  // namespace

void addDockPreviewCommands(ScriptHost& host) {
  ScriptHost* h = &host;
  host.addCommand("dock previews",
                  "dock previews  (hidden, or panel X,Y,W,H BUNDLE_ID, then per card: card N ID \"TITLE\" [minimized] "
                  "[hidden] thumbnail|icon|placeholder)",
                  [h](const Args& a) {
                    if (!a.empty()) throw ScriptError("dock previews takes no arguments");
                    printPreviews(*h);
                  });
  host.addCommand("dock preview", "dock preview click|close|minimize|fullscreen N  (a click on card N or its window button)",
                  [h](const Args& a) {
                    if (a.size() != 2) throw ScriptError("expected click, close, minimize or fullscreen and a card number");
                    std::optional<DockPreviewTrafficLight> light;
                    if (a[0].text == "close") light = DockPreviewTrafficLight::close;
                    else if (a[0].text == "minimize") light = DockPreviewTrafficLight::minimize;
                    else if (a[0].text == "fullscreen") light = DockPreviewTrafficLight::fullScreen;
                    else if (a[0].text != "click")
                      throw ScriptError("expected click, close, minimize or fullscreen, not \"" + a[0].text + "\"");
                    auto service = previews();
                    const auto [card, rect] = shownCard(*service, a[1].text);
                    platform::Point target = DockPreviewService::thumbnailRect(rect, service->model()->grid.peek()).center();
                    if (light) {
                      if (*light == DockPreviewTrafficLight::minimize &&
                          !DockPreviewTrafficLights::isEnabled(DockPreviewTrafficLight::minimize, card.window)) {
                        throw ScriptError("the minimize button of a minimised window is disabled");
                      }
                      const std::string id = std::string(DockPreviewTrafficLights::key(*light)) + "." + std::to_string(card.id());
                      const auto place = findUIElement(*h, id);
                      if (!place) throw ScriptError("card " + a[1].text + " draws no window buttons");
                      target = place->frame.center();
                    }
                    // The pointer goes to the control (the card lights its buttons as it arrives), clicks,
                    // and goes back where the script left it.
                    const platform::Point was = h->desktop().pointer();
                    h->input().movePointer(target);
                    h->input().click(target);
                    if (!h->input().reachedProgram()) throw ScriptError("the panel is not under the pointer");
                    h->input().movePointer(was);
                  });
  host.addPosition("dock-card", [](const Word& argument) {
    auto service = previews();
    const auto [card, rect] = shownCard(*service, argument.text);
    return DockPreviewService::thumbnailRect(rect, service->model()->grid.peek()).center();
  });
}

}  // namespace quillmere::simhost
