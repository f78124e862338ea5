// TextEngine: measures, lays out and draws text for views. Two engines: pango with the installed fonts
// (real metrics; the default) and a deterministic metrics table (fixed advances per character class, so
// that layout numbers in tests do not depend on font files). A view hierarchy selects one through the
// environment (env::textEngine) or its host's options.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Font.h"
#include "platform/ui/UIGeometry.h"

namespace quillmere::platform::ui {

class GraphicsContext;

struct TextAttributes {
  Font font;
  double tracking{0};  // extra points between characters
  std::optional<int> lineLimit;
  TruncationMode truncation{TruncationMode::tail};
  TextAlignment alignment{TextAlignment::leading};
  double minimumScaleFactor{1};
  double lineSpacing{0};
  friend bool operator==(const TextAttributes&, const TextAttributes&) = default;
};

struct FontMetrics {
  double ascent{0};
  double descent{0};
  double leading{0};
  double lineHeight{0};  // ascent + descent + leading
  double capHeight{0};
  double xHeight{0};
};

// The result of laying out one text for a proposal.
struct TextLayout {
  Size size;                    // points, not yet snapped
  double firstBaseline{0};      // from the top
  double lastBaseline{0};
  int lineCount{0};
  bool truncated{false};
  double fontScale{1};          // < 1 when the minimum scale factor shrank the text
  std::vector<std::string> lines;  // the text of each shown line, truncation marks included
  // Engine-private data for drawing this exact layout.
  std::shared_ptr<void> handle;
};

// What an engine keeps of its layouts, and the work it did: the cache stays within `byteLimit`.
struct TextCacheStatistics {
  std::size_t entries{0};
  std::size_t bytes{0};  // an estimate of what the kept layouts hold (texts, glyphs, the engine's own data)
  std::size_t byteLimit{0};
  std::uint64_t layoutsMade{0};   // layouts made since the engine began (cache misses)
  std::uint64_t bytesLaidOut{0};  // bytes of text in them
};

class TextEngine {
 public:
  // The most of one text an engine lays out, measures or draws: past it a text is cut at a character and
  // ends with "…", so that a stored text of megabytes costs no more than this. Far above what the
  // program shows whole (its longest, a licence, is some 55 KB).
  static const std::size_t maximumLaidOutBytes;
  // Within that bound, a text with a line limit is cut at this much a line: more than a line can show on
  // the widest screen in the smallest type, so a label of a hostile text costs a short layout.
  static const std::size_t maximumLaidOutBytesPerLine;
  // `text` itself when within the bound for `lineLimit` (none or 0: no limit); else its cut, kept in
  // `storage`. Every engine reads its texts through this.
  static const std::string& bounded(const std::string& text, std::optional<int> lineLimit, std::string& storage);

  virtual ~TextEngine() = default;
  // Lays out `text` in at most `width` (none: the ideal width, no wrapping) and `height` (none: as many
  // lines as the line limit allows). A too-small height keeps at least one line. A text over the bound
  // above is laid out cut.
  virtual TextLayout layout(const std::string& text, const TextAttributes& attributes, std::optional<double> width,
                            std::optional<double> height) = 0;
  // The size layout() gives; an engine that keeps its layouts answers without copying one.
  virtual Size size(const std::string& text, const TextAttributes& attributes, std::optional<double> width,
                    std::optional<double> height) {
    return layout(text, attributes, width, height).size;
  }
  // Draws a layout made by this engine with its top-left at `origin`.
  virtual void draw(GraphicsContext& ctx, const TextLayout& layout, const std::string& text,
                    const TextAttributes& attributes, Point origin, const RGBA& color) = 0;
  // The rectangle a drawing of `layout` with its top-left at `origin` reaches at most, in the same user
  // space; none where the engine does not know it.
  virtual std::optional<Rect> reach(const TextLayout& layout, Point origin) {
    (void)layout;
    (void)origin;
    return std::nullopt;
  }
  virtual FontMetrics metrics(const Font& font) = 0;
  // The single-line width of `text` drawn in `font` (no tracking).
  virtual double width(const std::string& text, const Font& font) = 0;
  // Where the character at `byte` begins in a single line of `text` (no width, no tracking): a caret's or
  // a selection edge's place, found in the line's one layout rather than by measuring the text before it.
  virtual double offset(const std::string& text, const Font& font, std::size_t byte) {
    return width(text.substr(0, std::min(byte, text.size())), font);
  }
  virtual TextCacheStatistics cacheStatistics() const { return {}; }
  // Loads, once, what the first texts of any surface would otherwise wait for: the fonts of the system
  // families at the program's sizes and weights and their metrics (their glyphs are made as a surface
  // first shows them). Keeps no layout and draws nothing; an engine with nothing to load does nothing.
  virtual void prepare() {
    while (prepareNext()) {
    }
  }
  // The same a font at a time, for preparing between a loop's turns: loads the next of those fonts and
  // gives whether any is left to load.
  virtual bool prepareNext() { return false; }
  // Loads these fonts as prepare() loads the common ones: for a surface whose text comes in sizes the
  // common set lacks (application icons' initials, scaled to the icon).
  virtual void prepareFonts(const std::vector<Font>& fonts) { (void)fonts; }
  // Loads `font` as prepareFonts does, and makes the glyphs of `text` in it even where the font was loaded
  // already: characters beyond the common ones that many surfaces show in it (the modifier keys'
  // symbols), which may come from another font.
  virtual void prepareGlyphs(const Font& font, const std::string& text) {
    (void)font;
    (void)text;
  }
  virtual const char* name() const = 0;
};

// Pango with the fonts fontconfig finds (DejaVu under the test configuration). Main thread.
TextEngine& pangoTextEngine();
// The same engine without its shortcuts: each proposal it has not kept is laid out by pango in full,
// however another proposal's layout would answer. What the shortcuts are compared with.
TextEngine& pangoTextEngineLayingOutEachProposal();

namespace env {
// The engine views measure with; null: pango.
extern const EnvironmentKey<TextEngine*> textEngine;
}  // namespace env

inline TextEngine& textEngineOf(const EnvironmentValues& e) {
  TextEngine* engine = e.get(env::textEngine);
  return engine ? *engine : pangoTextEngine();
}

}  // namespace quillmere::platform::ui
