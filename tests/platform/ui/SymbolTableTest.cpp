// The built-in symbols: every symbol name the program's sources write out has a drawing of its own, no two
// drawings of the table look alike or like the missing-symbol square, and the lookup records every name it
// has no drawing for (the runs that draw the program's surfaces fail on that record). The sources are read
// at test time, so a new dotted name without a drawing fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "platform/runloop/VirtualMainLoop.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/Views.h"
#include "quillmere_source_dir.h"

namespace quillmere::platform::ui {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> split(const std::string& name) {
  std::vector<std::string> parts;
  std::stringstream ss(name);
  std::string p;
  while (std::getline(ss, p, '.')) parts.push_back(p);
  return parts;
}

// The words a symbol name may be made of: those of the table's names, and those symbol names of the
// system are commonly built from, so that a name the table lacks is still recognised as one.
std::set<std::string> symbolWords() {
  std::set<std::string> words = {"arrow", "arrowshape", "chevron", "circle", "square", "rectangle", "app", "fill",
                                 "xmark", "checkmark", "plus", "minus", "info", "exclamationmark", "questionmark",
                                 "trash", "folder", "doc", "pencil", "gear", "gearshape", "magnifyingglass", "eye",
                                 "slash", "play", "pause", "stop", "star", "heart", "bell", "lock", "keyboard",
                                 "command", "macwindow", "display", "hand", "cursorarrow", "click", "line", "dashed",
                                 "on", "and", "up", "down", "left", "right", "forward", "backward", "clockwise",
                                 "counterclockwise", "uturn", "badge", "stack", "layers", "3d", "grid", "sidebar",
                                 "ellipsis", "sparkles", "bolt", "triangle", "icloud", "scope", "dock",
                                 "computermouse", "inset", "filled", "swap", "squarepath", "horizontal",
                                 "vertical", "decrease", "top", "bottom", "draw", "1", "2", "3", "2x2", "3x3"};
  for (const std::string& name : Image::symbolNames())
    for (const std::string& part : split(name)) words.insert(part);
  return words;
}

struct Use {
  std::string name;
  std::string where;
};

// Every string literal of the program's sources that is made of symbol words only.
std::vector<Use> symbolNamesInSources() {
  const std::set<std::string> words = symbolWords();
  const std::regex literal("\"([a-z0-9]+(\\.[a-z0-9]+)*)\"");
  std::vector<Use> uses;
  for (const char* folder : {"platform", "core", "kit", "fullkit", "app"}) {
    const fs::path root = fs::path(QUILLMERE_SOURCE_DIR) / folder;
    if (!fs::exists(root)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      const auto ext = entry.path().extension();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      std::ifstream in(entry.path());
      std::string line;
      int number = 0;
      while (std::getline(in, line)) {
        ++number;
        for (std::sregex_iterator it(line.begin(), line.end(), literal), end; it != end; ++it) {
          const std::string name = (*it)[1];
          const auto parts = split(name);
          bool all = true;
          for (const auto& p : parts) all = all && words.count(p);
          // A single word is as often an ordinary value (an edge, a direction, a menu item id) as a
          // symbol: the lookup's record checks those where the program asks for them.
          if (!all || parts.size() == 1) continue;
          uses.push_back({name, fs::relative(entry.path(), QUILLMERE_SOURCE_DIR).string() + ":" + std::to_string(number)});
        }
      }
    }
  }
  return uses;
}

Bitmap drawn(VirtualMainLoop& loop, const std::string& name) {
  ViewHarness h(loop, Image::system(name, ImageOptions(false, 24)).foregroundStyle(Color::black()).frame(32, 32),
                HarnessOptions(std::nullopt, 2, true));
  return h.render();
}

// The ink of a black drawing as a string of coarse darkness levels, for comparing drawings (a white
// glyph in a filled enclosure is no ink).
std::string ink(const Bitmap& b) {
  std::string s;
  for (int y = 0; y < b.pixelHeight(); ++y)
    for (int x = 0; x < b.pixelWidth(); ++x) {
      const RGBA p = b.pixel(x, y);
      s.push_back(static_cast<char>('0' + static_cast<int>(std::clamp(p.alpha - p.red, 0.0, 1.0) * 3.99)));
    }
  return s;
}

// Names that are one symbol under two names: the backward chevron is the left one in a left-to-right
// language.
bool alike(const std::string& a, const std::string& b) {
  return (a == "chevron.backward" && b == "chevron.left") || (a == "chevron.left" && b == "chevron.backward");
}

TEST(SymbolTableTest, EveryNameTheSourcesUseHasADrawingOfItsOwn) {
  const auto uses = symbolNamesInSources();
  // The walk finds the names it should: a sample of the program's symbols, from several folders.
  std::set<std::string> found;
  for (const Use& u : uses) found.insert(u.name);
  for (const char* name : {"square.on.square", "cursorarrow.click", "arrow.up.right", "2.circle.fill", "xmark.circle.fill"})
    EXPECT_TRUE(found.count(name)) << name;
  std::string missing;
  for (const Use& u : uses)
    if (!Image::hasSymbol(u.name)) missing += u.name + " (" + u.where + ")\n";
  EXPECT_EQ(missing, "") << "symbol names without a drawing";
}

TEST(SymbolTableTest, EachDrawingIsItsOwnAndNotTheMissingSymbol) {
  VirtualMainLoop loop;
  Image::clearMissingSymbolNames();
  const std::string blank = ink(drawn(loop, "no.such.symbol"));
  std::map<std::string, std::string> byInk;
  for (const std::string& name : Image::symbolNames()) {
    const std::string picture = ink(drawn(loop, name));
    EXPECT_NE(picture, blank) << name << " draws the missing-symbol square";
    EXPECT_NE(picture.find_first_not_of('0'), std::string::npos) << name << " draws nothing";
    const auto [it, inserted] = byInk.emplace(picture, name);
    EXPECT_TRUE(inserted || alike(name, it->second)) << name << " draws as " << it->second;
  }
  EXPECT_FALSE(Image::hasSymbol("no.such.symbol"));
  EXPECT_GE(Image::symbolNames().size(), 70u);
  Image::clearMissingSymbolNames();
}

// The lookup records each name it has no drawing for, once, in the order first asked for, wherever it is
// asked: made into an image, measured, or drawn by a control that draws symbols itself.
TEST(SymbolTableTest, TheLookupRecordsEveryNameWithoutADrawing) {
  VirtualMainLoop loop;
  Image::clearMissingSymbolNames();
  (void)drawn(loop, "xmark.circle.fill");
  (void)drawn(loop, "trash");
  EXPECT_EQ(Image::missingSymbolNames(), std::vector<std::string>{}) << "names with drawings are not recorded";
  const View made = Image::system("no.such.symbol");
  EXPECT_EQ(Image::missingSymbolNames(), std::vector<std::string>{"no.such.symbol"}) << "recorded when made";
  (void)drawn(loop, "no.such.symbol");
  ImageSource source;
  source.name = "another.missing";
  (void)Image::naturalSize(source, 16);
  EXPECT_EQ(Image::missingSymbolNames(), (std::vector<std::string>{"no.such.symbol", "another.missing"}));
  Image::clearMissingSymbolNames();
  EXPECT_TRUE(Image::missingSymbolNames().empty());
}

// Directions are read from the whole name: the diagonal arrow to the upper right puts its ink there,
// not on the vertical of a plain up arrow.
TEST(SymbolTableTest, ADiagonalArrowPointsAlongItsDiagonal) {
  VirtualMainLoop loop;
  const Bitmap upRight = drawn(loop, "arrow.up.right");
  double upperRight = 0, upperLeft = 0;
  for (int y = 0; y < upRight.pixelHeight() / 2; ++y)
    for (int x = 0; x < upRight.pixelWidth(); ++x) (x < upRight.pixelWidth() / 2 ? upperLeft : upperRight) += upRight.pixel(x, y).alpha;
  EXPECT_GT(upperRight, 3 * upperLeft);
}

}  // namespace
}  // namespace quillmere::platform::ui
