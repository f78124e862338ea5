// quillmere-sim and the help demos: the catalogue, one demo playing in a small panel of the program's,
// and what the demo on screen (the panel's, or a help badge's popover) is drawing.
//
//   help demos                      one line a demo, in catalogue order: NAME LOOP_SECONDS WxH
//   help demo NAME [at SECONDS]     the demo's player, playing, in a panel centred on the main display, as
//                                   if it had played SECONDS
//   help                            help none, or help NAME time T playing|held|still (T: the time the
//                                   scene is given)
//   help close                      closes the panel
//
// The panel is dropped when the scripted run ends.
#include <cmath>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>

#include "app/sim/ScriptHost.h"
#include "kit/help/HelpDemo.h"
#include "platform/Platform.h"
#include "platform/appkit/Screens.h"
#include "platform/ui/Window.h"

namespace quillmere::simhost {

namespace {

namespace ui = platform::ui;

// Up to two decimals, without trailing zeros.
std::string twoDecimals(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

std::string threeDecimals(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

HelpDemo demoArg(const Word& word) {
  auto demo = HelpDemo::fromName(word.text);
  if (!demo) throw ScriptError("no help demo \"" + word.text + "\"");
  return *demo;
}

struct HelpSession {
  std::unique_ptr<ui::Window> panel;
};

}  // namespace

void addHelpCommands(ScriptHost& host) {
  ScriptHost* h = &host;
  auto session = std::make_shared<HelpSession>();
  host.addCommand("help demos", "help demos  (the help demos in catalogue order: NAME LOOP_SECONDS WxH)", [h](const Args& a) {
    if (!a.empty()) throw ScriptError("help demos takes no arguments");
    for (HelpDemo demo : HelpDemo::allCases) {
      const HelpDemoSceneInfo& info = helpDemoInfo(demo);
      h->out() << demo.name() << ' ' << twoDecimals(info.cycleDuration) << ' ' << twoDecimals(info.canvasSize.width) << 'x'
               << twoDecimals(info.canvasSize.height) << '\n';
    }
  });
  host.addCommand("help demo", "help demo NAME [at SECONDS]  (the demo playing in a panel on the main display)",
                  [h, session](const Args& a) {
                    if (a.empty() || (a.size() != 1 && a.size() != 3)) throw ScriptError("help demo takes a demo name and, optionally, at SECONDS");
                    const HelpDemo demo = demoArg(a[0]);
                    double played = 0;
                    if (a.size() == 3) {
                      if (a[1].text != "at") throw ScriptError("expected \"at\", not \"" + a[1].text + "\"");
                      played = parseSeconds(a[2].text, "seconds");
                    }
                    const platform::Size canvas = helpDemoInfo(demo).canvasSize;
                    platform::Rect screen{0, 0, 1440, 900};
                    if (auto* screens = h->platform().record().screens) {
                      if (auto main = screens->mainScreen()) screen = main->frame;
                    }
                    session->panel.reset();
                    auto panel = std::make_unique<ui::Window>(
                        platform::Rect{screen.origin.x + (screen.size.width - canvas.width) / 2,
                                       screen.origin.y + (screen.size.height - canvas.height) / 2, canvas.width, canvas.height},
                        ui::kBorderless | ui::kNonactivatingPanel, true);
                    panel->setContentRootView(ui::View(HelpDemoView{demo, true, played}));
                    panel->setContentSize(canvas);
                    panel->orderFrontRegardless();
                    session->panel = std::move(panel);
                    h->loop().runUntilIdle();
                    h->out() << "help demo " << demo.name() << '\n';
                  });
  host.addCommand("help close", "help close  (closes the help demo panel)", [h, session](const Args& a) {
    if (!a.empty()) throw ScriptError("help close takes no arguments");
    if (!session->panel) throw ScriptError("no help demo panel is open");
    session->panel->close();
    session->panel.reset();
    h->loop().runUntilIdle();
    h->out() << "help closed\n";
  });
  host.addCommand("help", "help  (the demo on screen: help none, or help NAME time T playing|held|still)", [h](const Args& a) {
    if (!a.empty()) throw ScriptError("unexpected \"" + a[0].text + "\"");
    const HelpDemoPlayback* playback = HelpDemoPlayback::newest();
    if (!playback) {
      h->out() << "help none\n";
      return;
    }
    const HelpDemoFrame frame = playback->frame(platform::toSeconds(h->loop().clock().uptime()));
    h->out() << "help " << playback->demo.name() << " time " << threeDecimals(frame.time) << ' ' << helpDemoModeName(frame.mode)
             << '\n';
  });
}

}  // namespace quillmere::simhost
