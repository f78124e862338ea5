// The snapshot commands of quillmere-sim: the simulated desktop drawn to a PNG file, whole or one
// display, the colour it shows at one point and what it shows in front there. A relative path is taken
// in the folder QUILLMERE_SNAPSHOTS names (created when missing), else in the current folder.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <system_error>

#include "app/sim/ScriptHost.h"
#include "platform/foundation/FileLocations.h"
#include "platform/sim/DesktopRenderer.h"

namespace quillmere::simhost {

namespace {

// An absolute name is returned unchanged. For a relative one, an empty QUILLMERE_SNAPSHOTS counts
// the same as an unset one, and the path stays relative to the current folder.
std::filesystem::path snapshotPath(const std::string& name) {
  std::filesystem::path p(name);
  if (p.is_relative()) {
    if (const char* dir = std::getenv("QUILLMERE_SNAPSHOTS"); dir && *dir) p = std::filesystem::path(dir) / p;
  }
  return p;
}

}  // namespace

// All three commands let the loop go idle first, so that pending changes are in what they report.
// snapshot and pixel render the desktop afresh on each call, while snapshot at looks through the
// list of drawn surfaces instead of pixels.
void addSnapshotCommands(ScriptHost& host) {
  ScriptHost* h = &host;  // the host outlives its command table
  host.addCommand("snapshot", "snapshot FILE.png [display N] [scale S]", [h](const Args& a) {
    if (a.empty()) throw ScriptError("missing file name");
    const std::string& file = a[0].text;
    // The comparison is case-sensitive, so "a.PNG" is refused, and so is a bare ".png", which has
    // no extension to std::filesystem.
    if (std::filesystem::path(file).extension() != ".png") throw ScriptError("the file must end in .png");
    sim::DesktopRenderOptions options;
    // Each option takes the word after it through ++i. An option left without a value falls to the
    // last branch and is reported as unexpected; a repeated one overrides the earlier value.
    for (size_t i = 1; i < a.size(); ++i) {
      if (a[i].text == "display" && i + 1 < a.size()) {
        options.display = static_cast<uint32_t>(parseWholeNumber(a[++i].text, "display number", 1, UINT32_MAX));
      } else if (a[i].text == "scale" && i + 1 < a.size()) {
        options.scale = parseNumber(a[++i].text, "scale");
        if (options.scale <= 0 || options.scale > 4) throw ScriptError("scale must be above 0 and at most 4");
      } else {
        throw ScriptError("unexpected \"" + a[i].text + "\"");
      }
    }
    if (options.display && !h->desktop().display(*options.display)) throw ScriptError("no display " + std::to_string(*options.display));
    h->loop().runUntilIdle();
    const platform::ui::Bitmap image = sim::renderDesktop(h->desktop(), options);
    if (image.isEmpty()) throw ScriptError("no display to draw");
    const std::filesystem::path path = snapshotPath(file);
    // The result is dropped because a folder that could not be made shows up as a write error just
    // below.
    if (path.has_parent_path()) (void)platform::FileLocations::createDirectories(path.parent_path());
    std::string error;
    if (!image.writePNG(path.string(), &error)) throw ScriptError("cannot write " + path.string() + ": " + error);
    h->out() << "snapshot " << file << ' ' << image.pixelWidth() << 'x' << image.pixelHeight() << '\n';
  });
  host.addCommand("pixel", "pixel X,Y  (the colour the desktop shows at that global point, as snapshot draws it: pixel X,Y #RRGGBB)",
                  [h](const Args& a) {
    if (a.size() != 1) throw ScriptError("expected X,Y");
    const platform::Point at = parsePoint(a[0].text);
    h->loop().runUntilIdle();
    // The index worked out below applies no scale, so the picture has to be drawn at one pixel a
    // point.
    const platform::ui::Bitmap image = sim::renderDesktop(h->desktop(), sim::DesktopRenderOptions(1.0));
    if (image.isEmpty()) throw ScriptError("no display to draw");
    // The whole-desktop picture starts at the arrangement's top-left less its margin.
    platform::Rect area = h->desktop().displays().front().frame;
    // Displays left of or above the main one have negative origins, so the union's corner, not
    // 0,0, is what the picture is measured from.
    for (const auto& d : h->desktop().displays()) area = area.unionWith(d.frame);
    const sim::DesktopRenderOptions options;
    // With a left edge of -1440 and a margin of 20, x = -1440 gives column 20. floor matters just
    // outside the picture: a cast alone would turn -0.5 into column 0, where floor gives -1 and
    // the check below refuses it.
    const int x = static_cast<int>(std::floor(at.x - area.minX() + options.margin));
    const int y = static_cast<int>(std::floor(at.y - area.minY() + options.margin));
    if (x < 0 || y < 0 || x >= image.pixelWidth() || y >= image.pixelHeight()) throw ScriptError("the point is off the desktop");
    const platform::ui::RGBA c = image.pixel(x, y);
    // Clamping keeps each channel to two hex digits, so "#RRGGBB" and its terminator fill hex
    // exactly. For example, 0.5 becomes 127.5, rounds to 128 and prints as 80.
    auto byte = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02X%02X%02X", byte(c.red), byte(c.green), byte(c.blue));
    h->out() << "pixel " << a[0].text << ' ' << hex << '\n';
  });
  host.addCommand("snapshot at", "snapshot at X,Y  (what a snapshot shows in front there: a window \"TITLE\" of APP, the Dock, "
                                 "a menu bar, or the desktop)",
                  [h](const Args& a) {
    if (a.size() != 1) throw ScriptError("expected a point");
    const platform::Point at = parsePoint(a[0].text);
    h->loop().runUntilIdle();
    using Kind = sim::DrawnSurface::Kind;
    const auto drawn = sim::drawnSurfaces(h->desktop());
    // The search runs from the end of the list, where the surfaces drawn last, and so in front,
    // stand.
    auto front = std::find_if(drawn.rbegin(), drawn.rend(), [&](const sim::DrawnSurface& s) { return s.frame.contains(at); });
    h->out() << "snapshot at " << a[0].text << ": ";
    // This test comes first because the branches after it dereference front.
    if (front == drawn.rend()) h->out() << "the desktop";
    else if (front->kind == Kind::dock) h->out() << "the Dock";
    else if (front->kind == Kind::menuBar) h->out() << "a menu bar";
    else h->out() << "window " << quoted(front->title) << " of " << front->owner;
    h->out() << '\n';
  });
}

}  // namespace quillmere::simhost
