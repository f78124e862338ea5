// Text through pango and cairo with the fonts fontconfig finds. Layouts are cached by text, attributes
// and proposal, so measuring the same label for several proposals and then drawing it costs one layout.
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/BoundedCache.h"
#include "platform/ui/GlyphPixels.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/TextEngine.h"

namespace quillmere::platform::ui {

namespace env {
const EnvironmentKey<TextEngine*> textEngine{"textEngine", static_cast<TextEngine*>(nullptr)};
}

namespace {

struct GObjectDeleter {
  void operator()(void* p) const {
    if (p) g_object_unref(p);
  }
};

const char* familyFor(const Font& f) {
  if (f.family()) return f.family()->c_str();
  switch (f.fontDesign()) {
    case FontDesign::monospaced: return "DejaVu Sans Mono";
    case FontDesign::serif: return "DejaVu Serif";
    default: return "DejaVu Sans";
  }
}

PangoFontDescription* describe(const Font& f, double scale) {
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, familyFor(f));
  pango_font_description_set_weight(d, static_cast<PangoWeight>(numericWeight(f.fontWeight())));
  pango_font_description_set_style(d, f.isItalic() ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_font_description_set_absolute_size(d, f.pointSize() * scale * PANGO_SCALE);
  return d;
}

struct CacheKey {
  std::string text;
  TextAttributes attributes;
  double width;   // -1: none
  double height;  // -1: none
  friend bool operator==(const CacheKey&, const CacheKey&) = default;
};

// What a key holds beside the text and the attributes as given: the line limit it stands for and the
// proposal.
struct KeyParts {
  std::optional<int> lineLimit;
  double width;
  double height;
};

// A key as a lookup has it, the text and attributes where they are: a kept layout is found without
// copying them.
struct CacheKeyView {
  std::string_view text;
  const TextAttributes* attributes;
  KeyParts parts;
};

std::size_t hashOf(std::string_view text, const TextAttributes& a, const KeyParts& parts) {
  std::size_t h = std::hash<std::string_view>{}(text);
  auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
  mix(std::hash<double>{}(a.font.pointSize()));
  mix(static_cast<std::size_t>(a.font.fontWeight()));
  mix(static_cast<std::size_t>(a.font.fontDesign()));
  mix(std::hash<double>{}(a.tracking));
  mix(static_cast<std::size_t>(parts.lineLimit.value_or(-1)));
  mix(std::hash<double>{}(parts.width));
  mix(std::hash<double>{}(parts.height));
  return h;
}

struct CacheKeyHash {
  using is_transparent = void;
  std::size_t operator()(const CacheKey& k) const { return hashOf(k.text, k.attributes, {k.attributes.lineLimit, k.width, k.height}); }
  std::size_t operator()(const CacheKeyView& k) const { return hashOf(k.text, *k.attributes, k.parts); }
};

struct CacheKeyEqual {
  using is_transparent = void;
  bool operator()(const CacheKey& a, const CacheKey& b) const { return a == b; }
  bool operator()(const CacheKeyView& v, const CacheKey& k) const {
    if (k.text != v.text || k.width != v.parts.width || k.height != v.parts.height || k.attributes.lineLimit != v.parts.lineLimit)
      return false;
    // The attributes but the line limit, which the key holds as the parts say.
    TextAttributes a = *v.attributes;
    a.lineLimit = k.attributes.lineLimit;
    return a == k.attributes;
  }
  bool operator()(const CacheKey& k, const CacheKeyView& v) const { return (*this)(v, k); }
};

class PangoTextEngine final : public TextEngine {
 public:
  // `shortcuts`: proposals whose layout provably equals one already made take it; without, each
  // proposal is laid out by pango (what the shortcuts are checked against).
  explicit PangoTextEngine(bool shortcuts) : shortcuts_(shortcuts) {
    fontMap_.reset(pango_cairo_font_map_new());
    context_.reset(pango_font_map_create_context(PANGO_FONT_MAP(fontMap_.get())));
    auto* ctx = static_cast<PangoContext*>(context_.get());
    pango_cairo_context_set_resolution(ctx, 72);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(ctx, options);
    cairo_font_options_destroy(options);
  }

  const char* name() const override { return "pango"; }

  FontMetrics metrics(const Font& font) override {
    // Pango works a font's metrics out afresh at each ask (it shapes a sample text), and a size request
    // of a text given a height asks for them: a font's are kept, as its description alone decides them.
    // Asked again and again for one font (every size request of a text given a height): the last answer
    // is checked first, without making a key.
    const char* family = familyFor(font);
    const int weight = numericWeight(font.fontWeight());
    if (lastMetrics_ && lastMetrics_->first.weight == weight && lastMetrics_->first.size == font.pointSize() &&
        lastMetrics_->first.italic == font.isItalic() && lastMetrics_->first.family == family)
      return lastMetrics_->second;
    MetricsKey key{family, weight, font.isItalic(), font.pointSize()};
    const std::uint64_t hash = metricsHash(key);
    if (const KeptMetrics* kept = metrics_.find(hash, [&](const KeptMetrics& k) { return k.key == key; })) {
      lastMetrics_.emplace(key, kept->metrics);
      return kept->metrics;
    }
    auto* ctx = static_cast<PangoContext*>(context_.get());
    PangoFontDescription* d = describe(font, 1);
    PangoFontMetrics* m = pango_context_get_metrics(ctx, d, nullptr);
    FontMetrics out;
    out.ascent = pango_font_metrics_get_ascent(m) / double(PANGO_SCALE);
    out.descent = pango_font_metrics_get_descent(m) / double(PANGO_SCALE);
    out.lineHeight = out.ascent + out.descent;
    out.capHeight = out.ascent * 0.73;
    out.xHeight = out.ascent * 0.55;
    pango_font_metrics_unref(m);
    pango_font_description_free(d);
    // Text shrunk to fit asks at many sizes: the kept metrics are bounded rather than grow without end.
    lastMetrics_.emplace(key, out);
    metrics_.keep(hash, KeptMetrics{std::move(key), out}, sizeof(KeptMetrics));
    return out;
  }

  double width(const std::string& text, const Font& font) override {
    TextAttributes a;
    a.font = font;
    a.lineLimit = 1;
    return layout(text, a, std::nullopt, std::nullopt).size.width;
  }

  double offset(const std::string& whole, const Font& font, std::size_t byte) override {
    TextAttributes a;
    a.font = font;
    a.lineLimit = 1;
    std::string storage;
    const std::string& text = bounded(whole, a.lineLimit, storage);
    const TextLayout& l = kept(text, a, std::nullopt, std::nullopt);
    if (!l.handle) return 0;
    // A place past a cut text's cut (its mark included) is at its end.
    const std::size_t uncut = &text == &whole ? text.size() : text.size() - 3;
    const int index = static_cast<int>(std::min(byte, uncut));
    PangoRectangle pos;
    pango_layout_index_to_pos(static_cast<PangoLayout*>(l.handle.get()), index, &pos);
    // Past the last character, index_to_pos answers the last one's start: the end is the line's width.
    if (byte >= uncut) return l.size.width;
    return pos.x / double(PANGO_SCALE);
  }

  bool prepareNext() override {
    if (commonFonts_.empty() && nextCommonFont_ == 0) commonFonts_ = commonFonts();
    if (nextCommonFont_ >= commonFonts_.size()) return false;
    prepareFont(commonFonts_[nextCommonFont_++]);
    if (nextCommonFont_ < commonFonts_.size()) return true;
    commonFonts_ = {};
    return false;
  }

  // The sizes and weights the program's text styles and labels use.
  static std::vector<Font> commonFonts() {
    struct Face {
      FontDesign design;
      FontWeight weight;
      std::vector<double> sizes;
    };
    const std::vector<double> common{9, 10, 11, 12, 13, 14, 15, 17};
    const std::vector<Face> faces{
        {FontDesign::standard, FontWeight::regular, {9, 10, 11, 12, 13, 14, 15, 17, 22, 26}},
        {FontDesign::standard, FontWeight::medium, common},
        {FontDesign::standard, FontWeight::semibold, {9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 22}},
        {FontDesign::standard, FontWeight::bold, {9, 10, 11, 12, 13, 15, 17, 22, 24, 26}},
        {FontDesign::monospaced, FontWeight::regular, {11, 12, 13}},
    };
    std::vector<Font> fonts;
    for (const Face& face : faces)
      for (const double size : face.sizes) fonts.push_back(Font::system(size, face.weight, face.design));
    return fonts;
  }

  void prepareFonts(const std::vector<Font>& fonts) override {
    for (const Font& font : fonts) prepareFont(font);
  }

  void prepareGlyphs(const Font& font, const std::string& text) override {
    prepareFont(font);
    drawGlyphs(font, text);
  }

  // Loads one font: its metrics and its fontset (held). Its glyphs are made as a surface first shows
  // them: drawn ahead for every common size, they held some 8 MB from the start on.
  void prepareFont(const Font& font) {
    MetricsKey key{familyFor(font), numericWeight(font.fontWeight()), font.isItalic(), font.pointSize()};
    if (std::find(preparedFonts_.begin(), preparedFonts_.end(), key) != preparedFonts_.end()) return;
    preparedFonts_.push_back(std::move(key));
    metrics(font);
    // Pango keeps only its last few fontsets: one held here keeps its patterns and fonts (their
    // shaping plans and glyphs) for the first texts of any surface, which find it again by its font.
    auto* ctx = static_cast<PangoContext*>(context_.get());
    PangoFontDescription* d = describe(font, 1);
    fontsets_.emplace_back(pango_font_map_load_fontset(PANGO_FONT_MAP(fontMap_.get()), ctx, d, pango_context_get_language(ctx)));
    pango_font_description_free(d);
    shapeTracked(font);
  }

  // A tracked text is shaped without ligatures, by a shaping plan of its own that each face makes on its
  // first such text: made here, once a face, rather than by the first tracked title a surface shows.
  void shapeTracked(const Font& font) {
    FaceKey face{familyFor(font), numericWeight(font.fontWeight()), font.isItalic()};
    if (std::find(trackedFaces_.begin(), trackedFaces_.end(), face) != trackedFaces_.end()) return;
    trackedFaces_.push_back(std::move(face));
    TextAttributes a;
    a.font = font;
    a.tracking = 1;
    PangoLayout* layout = makeLayout("Ag", a, std::nullopt, 0, 1);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    g_object_unref(layout);
  }

  // The glyphs of `sample` in `font` drawn once at twice the size (their outlines, images and kept masks
  // made), with the font's metrics.
  void drawGlyphs(const Font& font, const std::string& sample) {
    constexpr double kScale = 2;
    const double size = font.pointSize();
    TextAttributes a;
    a.font = font;
    metrics(a.font);
    PangoLayout* layout = makeLayout(sample, a, 24 * size, 0, 1);
    const TextLayout measured = measure(layout, sample, 1, 0, 0);
    const int w = static_cast<int>(std::ceil(measured.size.width * kScale)) + 2;
    const int h = static_cast<int>(std::ceil(measured.size.height * kScale)) + 2;
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* cr = cairo_create(image);
    cairo_scale(cr, kScale, kScale);
    pango_cairo_show_layout(cr, layout);
    cairo_move_to(cr, 0, 0);
    prepareLayoutGlyphs(cr, layout);
    cairo_destroy(cr);
    cairo_surface_destroy(image);
    g_object_unref(layout);
  }

  TextCacheStatistics cacheStatistics() const override {
    return {cache_.count(), cache_.bytes(), kCacheByteLimit, layoutsMade_, bytesLaidOut_};
  }

  PangoLayout* makeLayout(const std::string& text, const TextAttributes& a, std::optional<double> width, int maxLines,
                          double scale) {
    auto* ctx = static_cast<PangoContext*>(context_.get());
    PangoLayout* layout = pango_layout_new(ctx);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    PangoFontDescription* d = describe(a.font, scale);
    pango_layout_set_font_description(layout, d);
    pango_font_description_free(d);
    PangoAttrList* attrs = pango_attr_list_new();
    if (a.tracking != 0) pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(static_cast<int>(a.tracking * PANGO_SCALE)));
    if (a.font.hasMonospacedDigits()) pango_attr_list_insert(attrs, pango_attr_font_features_new("tnum=1"));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
    if (a.lineSpacing > 0) pango_layout_set_spacing(layout, static_cast<int>(a.lineSpacing * PANGO_SCALE));
    switch (a.alignment) {
      case TextAlignment::leading: pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT); break;
      case TextAlignment::center: pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER); break;
      case TextAlignment::trailing: pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT); break;
    }
    if (width) {
      // Pango widths are ints of 1/1024 point: very wide proposals (layout probes) are capped.
      pango_layout_set_width(layout, static_cast<int>(std::floor(std::clamp(*width, 0.0, 1e6) * PANGO_SCALE)));
      pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
      PangoEllipsizeMode mode = PANGO_ELLIPSIZE_END;
      if (a.truncation == TruncationMode::head) mode = PANGO_ELLIPSIZE_START;
      if (a.truncation == TruncationMode::middle) mode = PANGO_ELLIPSIZE_MIDDLE;
      pango_layout_set_ellipsize(layout, mode);
      pango_layout_set_height(layout, maxLines > 0 ? -maxLines : -1000000);
    }
    return layout;
  }

  TextLayout measure(PangoLayout* layout, const std::string& text, double scale, int maxLines, double tracking) {
    TextLayout out;
    out.fontScale = scale;
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    const int count = pango_layout_get_line_count(layout);
    const int shown = maxLines > 0 ? std::min(count, maxLines) : count;
    double widest = 0, bottom = 0;
    PangoLayoutIter* it = pango_layout_get_iter(layout);
    int index = 0;
    do {
      if (index >= shown) break;
      PangoRectangle lineLogical;
      pango_layout_iter_get_line_extents(it, nullptr, &lineLogical);
      // Pango's extents leave out the letter spacing at the two ends of a line, but it breaks and
      // ellipsizes with it: a line given only its extents' width would lose its last character.
      PangoLayoutLine* shownLine = pango_layout_iter_get_line_readonly(it);
      const double ends = tracking > 0 && shownLine->length > 0 ? tracking : 0;
      widest = std::max(widest, lineLogical.width / double(PANGO_SCALE) + ends);
      bottom = (lineLogical.y + lineLogical.height) / double(PANGO_SCALE);
      const double baseline = pango_layout_iter_get_baseline(it) / double(PANGO_SCALE);
      if (index == 0) out.firstBaseline = baseline;
      out.lastBaseline = baseline;
      PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
      const int start = line->start_index, len = line->length;
      std::string s = start >= 0 && start + len <= static_cast<int>(text.size()) ? text.substr(start, len) : std::string();
      while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
      out.lines.push_back(std::move(s));
      ++index;
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
    out.lineCount = shown;
    out.truncated = pango_layout_is_ellipsized(layout) || shown < count;
    out.size = {widest, shown > 0 ? bottom : logical.height / double(PANGO_SCALE)};
    return out;
  }

  TextLayout layoutAt(const std::string& text, const TextAttributes& a, std::optional<double> width,
                      std::optional<double> height, double scale) {
    // Single-line text (or none proposed) measures its ideal width first.
    int maxLines = a.lineLimit.value_or(0);
    if (!width) maxLines = a.lineLimit.value_or(0);
    if (height) {
      const FontMetrics m = metrics(a.font.size(a.font.pointSize() * scale));
      const int fit = std::max(1, static_cast<int>(std::floor((*height + a.lineSpacing + 0.5) / std::max(1.0, m.lineHeight + a.lineSpacing))));
      maxLines = maxLines > 0 ? std::min(maxLines, fit) : fit;
    }
    std::optional<double> w = width;
    if (!w && maxLines > 0) {
      // No width but a line limit: lay out naturally; only explicit newlines make lines.
      w = std::nullopt;
    }
    PangoLayout* layout = makeLayout(text, a, w, maxLines, scale);
    TextLayout out = measure(layout, text, scale, maxLines, a.tracking);
    if (width) out.size.width = std::min(out.size.width, std::max(0.0, *width));
    out.handle = std::shared_ptr<void>(layout, GObjectDeleter{});
    return out;
  }

  TextLayout layout(const std::string& text, const TextAttributes& a, std::optional<double> width,
                    std::optional<double> height) override {
    return kept(text, a, width, height);
  }

  Size size(const std::string& whole, const TextAttributes& a, std::optional<double> width,
            std::optional<double> height) override {
    // A single line that fits is as wide and as tall at any width it fits in, however it is aligned there:
    // its natural layout answers a size without a layout (or a kept entry) for each width a stack probes.
    // Where it is drawn, aligned within its width, the layout of that width is made.
    if (shortcuts_ && width) {
      std::string storage;
      const std::string& text = bounded(whole, a.lineLimit, storage);
      if (const TextLayout* natural = fittingNatural(text, a, width, true)) return natural->size;
    }
    return kept(whole, a, width, height).size;
  }

  // The kept layout for these inputs, made now when missing; valid until the next layout is made.
  const TextLayout& kept(const std::string& whole, const TextAttributes& a, std::optional<double> width,
                         std::optional<double> height) {
    std::string storage;
    const std::string& text = bounded(whole, a.lineLimit, storage);
    const KeyParts parts = shortcuts_ ? partsFor(text, a, width, height) : KeyParts{a.lineLimit, width ? *width : -1, height ? *height : -1};
    if (const TextLayout* found = find(CacheKeyView{text, &a, parts})) return *found;
    CacheKey key = keyOf(text, a, parts);
    if (shortcuts_ && !width && key != keyFor(text, a, std::nullopt, std::nullopt)) {
      // With no width pango makes the same lines whatever the height: the height only decides how many of
      // them are shown, so the layout without it answers, measured again if it shows more lines.
      const int maxLines = key.attributes.lineLimit.value_or(0);
      TextLayout shown = kept(text, a, std::nullopt, std::nullopt);
      if (shown.handle && shown.lineCount > maxLines) {
        std::shared_ptr<void> handle = shown.handle;
        shown = measure(static_cast<PangoLayout*>(handle.get()), text, 1, maxLines, a.tracking);
        shown.handle = std::move(handle);
      }
      return keep(std::move(key), text, std::move(shown));
    }
    if (const TextLayout* natural = shortcuts_ ? fittingNatural(text, a, width) : nullptr)
      return keep(std::move(key), text, TextLayout(*natural));
    if (shortcuts_ && width && showsMarkAlone(text, key)) return keep(std::move(key), text, markAlone(text, key));
    TextLayout l = layoutAt(text, key.attributes, width, key.height >= 0 ? std::optional<double>(key.height) : std::nullopt, 1);
    if (l.truncated && a.minimumScaleFactor < 1 && width) {
      double lo = std::max(0.05, a.minimumScaleFactor), hi = 1;
      TextLayout best = layoutAt(text, key.attributes, width, height, lo);
      if (!best.truncated) {
        for (int i = 0; i < 10; ++i) {
          const double mid = (lo + hi) / 2;
          TextLayout t = layoutAt(text, key.attributes, width, height, mid);
          if (t.truncated) hi = mid;
          else lo = mid, best = std::move(t);
        }
      }
      l = std::move(best);
    }
    ++layoutsMade_;
    bytesLaidOut_ += text.size();
    return keep(std::move(key), text, std::move(l));
  }

  // What a layout follows from. A height matters only through the number of lines it lets a text show
  // (besides in a shrink to fit, which tries other sizes), and a limit beyond the most lines the text
  // could make is none: proposals that differ only there share one layout.
  CacheKey keyFor(const std::string& text, const TextAttributes& a, std::optional<double> width,
                  std::optional<double> height) {
    return keyOf(text, a, partsFor(text, a, width, height));
  }
  static CacheKey keyOf(const std::string& text, const TextAttributes& a, const KeyParts& parts) {
    CacheKey key{text, a, parts.width, parts.height};
    key.attributes.lineLimit = parts.lineLimit;
    return key;
  }
  KeyParts partsFor(const std::string& text, const TextAttributes& a, std::optional<double> width,
                    std::optional<double> height) {
    KeyParts key{a.lineLimit, width ? *width : -1, height ? *height : -1};
    if (a.minimumScaleFactor < 1 && width) return key;
    int maxLines = a.lineLimit.value_or(0);
    if (height) {
      const FontMetrics m = metrics(a.font);
      const int fit = std::max(1, static_cast<int>(std::floor((*height + a.lineSpacing + 0.5) / std::max(1.0, m.lineHeight + a.lineSpacing))));
      maxLines = maxLines > 0 ? std::min(maxLines, fit) : fit;
    }
    // Every line holds at least one byte of the text, or ends at one of its line breaks.
    if (maxLines < 0 || static_cast<std::size_t>(maxLines) > text.size() + 1) maxLines = 0;
    key.lineLimit = maxLines > 0 ? std::optional<int>(maxLines) : std::nullopt;
    key.height = -1;
    return key;
  }

  const TextLayout* find(const CacheKeyView& view) {
    const Kept* kept = cache_.find(CacheKeyHash{}(view), [&](const Kept& k) { return CacheKeyEqual{}(view, k.key); });
    return kept ? &kept->layout : nullptr;
  }

  const TextLayout& keep(CacheKey key, const std::string& text, TextLayout l) {
    // Bounded by count and by bytes: a long text typed character by character must not keep a layout of
    // every state it went through.
    const std::size_t cost = costOf(text, l);
    if (cost > cache_.byteBound()) {
      // Larger than the whole bound: held until the next layout is made.
      uncached_ = std::move(l);
      return uncached_;
    }
    const std::uint64_t hash = CacheKeyHash{}(key);
    return cache_.keep(hash, Kept{std::move(key), std::move(l)}, cost)->layout;
  }

  // A single line that fits the proposed width lays out as with no width at all when it starts at the
  // left (left to right, left aligned: nothing to wrap, cut or move): the natural layout stands in for a
  // new one, so a label measured and placed at several widths at least its own is shaped once. A short
  // text of one paragraph is laid out naturally first for it; a longer one only when asked. With
  // `anyAlignment`, for a size alone: a line centred or set right in a width it fits is as big.
  const TextLayout* fittingNatural(const std::string& text, const TextAttributes& a, std::optional<double> width,
                                   bool anyAlignment = false) {
    if (!width || (!anyAlignment && a.alignment != TextAlignment::leading)) return nullptr;
    if (text.find_first_of("\n\r") != std::string::npos || text.find("\u2029") != std::string::npos ||
        text.find("\u2028") != std::string::npos)
      return nullptr;
    const TextLayout* natural = nullptr;
    if (text.size() <= kNaturalFirstBytes) {
      natural = &kept(text, a, std::nullopt, std::nullopt);
    } else {
      natural = find(CacheKeyView{text, &a, partsFor(text, a, std::nullopt, std::nullopt)});
      if (!natural) return nullptr;
    }
    if (!natural->handle || natural->lineCount != 1 || natural->truncated || natural->size.width > *width) return nullptr;
    PangoLayoutLine* line = pango_layout_get_line_readonly(static_cast<PangoLayout*>(natural->handle.get()), 0);
    if (!line || line->resolved_dir != PANGO_DIRECTION_LTR) return nullptr;
    return natural;
  }

  // A one-line text proposed less room than its truncation mark alone takes shows the mark alone: pango
  // takes every character away (none fits beside the mark) and keeps the mark, shaped in the font the
  // attributes choose, at the line's start. A short text read left to right, of one paragraph, that does
  // not fit: its layout is the mark's line for those attributes and that width, whatever the text.
  bool showsMarkAlone(const std::string& text, const CacheKey& key) {
    const TextAttributes& a = key.attributes;
    if (a.lineLimit != 1 || a.tracking != 0 || a.minimumScaleFactor < 1 || a.alignment != TextAlignment::leading ||
        key.width < 0 || text.empty() || text.size() > kNaturalFirstBytes)
      return false;
    if (text.find_first_of("\n\r") != std::string::npos || text.find("\u2029") != std::string::npos ||
        text.find("\u2028") != std::string::npos)
      return false;
    // Asked of a stack's least-width probes (none, or a hundredth for a baseline): a wider proposal is
    // not worth the mark's own layouts.
    if (!(key.width < 1)) return false;
    // The mark is an ellipsis, or three full stops in a font without one.
    const double mark = std::min(kept("\u2026", a, std::nullopt, std::nullopt).size.width, kept("...", a, std::nullopt, std::nullopt).size.width);
    if (!(key.width < mark)) return false;
    const TextLayout& natural = kept(text, a, std::nullopt, std::nullopt);
    if (!natural.handle || !(natural.size.width > key.width)) return false;
    PangoLayoutLine* line = pango_layout_get_line_readonly(static_cast<PangoLayout*>(natural.handle.get()), 0);
    return line && line->resolved_dir == PANGO_DIRECTION_LTR;
  }

  // The mark's line for the text's attributes and width, made from the first text that asks for it; each
  // text keeps its own text as the line's.
  TextLayout markAlone(const std::string& text, const CacheKey& key) {
    CacheKey shared{std::string(), key.attributes, key.width, -1};
    const std::uint64_t hash = CacheKeyHash{}(shared);
    if (const KeptMarkLine* kept = markLines_.find(hash, [&](const KeptMarkLine& k) { return k.key == shared; })) {
      TextLayout l = kept->line;
      l.lines = {trimmedLine(text)};
      return l;
    }
    TextLayout l = layoutAt(text, key.attributes, key.width, std::nullopt, 1);
    ++layoutsMade_;
    bytesLaidOut_ += text.size();
    if (l.lineCount == 1 && l.truncated && l.lines.size() == 1 && l.lines[0] == trimmedLine(text)) {
      markLines_.keep(hash, KeptMarkLine{std::move(shared), l}, sizeof(KeptMarkLine) + costOf({}, l));
    }
    return l;
  }

  static std::string trimmedLine(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
  }

  std::optional<Rect> reach(const TextLayout& layout, Point origin) override {
    if (!layout.handle) return std::nullopt;
    return reachOf(static_cast<PangoLayout*>(layout.handle.get()), origin);
  }

  // A layout's ink and lines with a point around them, where its drawing at `origin` lays pixels.
  static Rect reachOf(PangoLayout* layout, Point origin) {
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    const double left = std::min(ink.x, logical.x), top = std::min(ink.y, logical.y);
    const double right = std::max(ink.x + ink.width, logical.x + logical.width), bottom = std::max(ink.y + ink.height, logical.y + logical.height);
    return Rect{origin.x + left - 1, origin.y + top - 1, right - left + 2, bottom - top + 2};
  }

  void draw(GraphicsContext& ctx, const TextLayout& layout, const std::string& text, const TextAttributes& a,
            Point origin, const RGBA& color) override {
    std::shared_ptr<void> handle = layout.handle;
    if (!handle) handle = this->layout(text, a, layout.size.width, layout.size.height).handle;
    if (!handle || color.alpha <= 0) return;
    // Only the pixels under the text's ink and lines are made ready for it.
    cairo_t* cr = ctx.cairo(reachOf(static_cast<PangoLayout*>(handle.get()), origin));
    const bool fade = ctx.alpha() < 1;
    cairo_save(cr);
    if (fade) cairo_push_group(cr);
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
    cairo_move_to(cr, origin.x, origin.y);
    // Composed here where the pixels are the same; cairo composes each glyph otherwise.
    if (fade || !showLayoutOnPixels(cr, static_cast<PangoLayout*>(handle.get())))
      pango_cairo_show_layout(cr, static_cast<PangoLayout*>(handle.get()));
    if (fade) {
      cairo_pop_group_to_source(cr);
      cairo_paint_with_alpha(cr, ctx.alpha());
    }
    cairo_restore(cr);
  }

 private:
  static constexpr std::size_t kCacheEntryLimit = 4096;
  static constexpr std::size_t kMetricsLimit = 1024;
  static constexpr std::size_t kNaturalFirstBytes = 256;
  static constexpr std::size_t kMarkLinesLimit = 256;

  // What a font's metrics follow from: the description `describe` gives pango.
  struct MetricsKey {
    std::string family;
    int weight;
    bool italic;
    double size;
    friend bool operator==(const MetricsKey&, const MetricsKey&) = default;
  };
  static constexpr std::size_t kCacheByteLimit = 32u << 20;

  struct Kept {
    CacheKey key;
    TextLayout layout;
  };

  // What a kept layout holds: the key's text and the layout's own copy, the shown lines, pango's glyph
  // strings and character attributes (some 40 bytes a character) and the objects around them.
  static std::size_t costOf(const std::string& text, const TextLayout& l) {
    std::size_t lines = 0;
    for (const auto& s : l.lines) lines += s.size();
    return 2048 + 2 * text.size() + lines + 40 * text.size();
  }

  const bool shortcuts_;
  std::unique_ptr<void, GObjectDeleter> fontMap_;
  std::unique_ptr<void, GObjectDeleter> context_;
  std::vector<std::unique_ptr<void, GObjectDeleter>> fontsets_;
  std::vector<MetricsKey> preparedFonts_;
  struct FaceKey {
    std::string family;
    int weight;
    bool italic;
    friend bool operator==(const FaceKey&, const FaceKey&) = default;
  };
  std::vector<FaceKey> trackedFaces_;
  struct KeptMetrics {
    MetricsKey key;
    FontMetrics metrics;
  };
  static std::uint64_t metricsHash(const MetricsKey& key) {
    CacheHash h;
    h.mix(std::hash<std::string>{}(key.family));
    h.mix(static_cast<std::uint64_t>(key.weight) << 1 | (key.italic ? 1 : 0));
    h.mixBits(key.size);
    return h.value;
  }
  BoundedCache<KeptMetrics> metrics_{"font metrics", kMetricsLimit * sizeof(KeptMetrics)};
  std::optional<std::pair<MetricsKey, FontMetrics>> lastMetrics_;
  BoundedCache<Kept> cache_{"text layouts", kCacheByteLimit, kCacheEntryLimit};
  TextLayout uncached_;
  // The lines that show the truncation mark alone, by attributes and width (no text).
  struct KeptMarkLine {
    CacheKey key;
    TextLayout line;
  };
  BoundedCache<KeptMarkLine> markLines_{"truncation mark lines", kMarkLinesLimit * (sizeof(KeptMarkLine) + 2048), kMarkLinesLimit};
  // The common fonts still to load, from the next one on; emptied once all are in.
  std::vector<Font> commonFonts_;
  std::size_t nextCommonFont_{0};
  std::uint64_t layoutsMade_{0};
  std::uint64_t bytesLaidOut_{0};
};

}  // namespace

TextEngine& pangoTextEngine() {
  static PangoTextEngine engine(true);
  return engine;
}

TextEngine& pangoTextEngineLayingOutEachProposal() {
  static PangoTextEngine engine(false);
  return engine;
}

}  // namespace quillmere::platform::ui
