// GraphicsContext: a Core-Graphics-like drawing context over cairo, used by platform views' draw calls,
// Canvas views and the layer's own drawing. It keeps a graphics state (fill and stroke colours, line
// parameters, alpha, shadow, compositing operation, clip, transform) saved and restored as a stack, a current path, gradients,
// transparency layers and shadows.
//
// Coordinates: user space starts as points with y down and the origin at the top-left of what is being
// drawn; device pixels are points × scale. Shadow offsets are in the current user space (so a y-up view
// that wants a shadow below passes a negative y). Main thread.
//
//   ctx.saveGState();
//   ctx.setShadow({0, 2}, 5, RGBA{0, 0, 0, 0.14});
//   ctx.setFillColor(canvasColor);
//   ctx.addPath(Path::roundedRect(canvas, 16));
//   ctx.fillPath();
//   ctx.restoreGState();
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/FunctionRef.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Color.h"
#include "platform/ui/Path.h"
#include "platform/ui/ShapeStyle.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_pattern cairo_pattern_t;
typedef struct _cairo_region cairo_region_t;
typedef struct _cairo_matrix cairo_matrix_t;

namespace quillmere::platform::ui {

class Bitmap;
struct PictureRows;
class KeptLayer;
class KeptDrawings;
struct LayerPlacement;
struct ComposedShadowKey;
struct ComposedShadow;
struct LayerPixelBoxes;
struct Repeats;
class MaskScratch;
class ClipBoxCache;

// Options of gradient drawing: extend the end colours before the start and after the end.
enum GradientDrawingOptions : unsigned { kDrawsBeforeStart = 1, kDrawsAfterEnd = 2 };

// How what is drawn combines with what is already there (Porter-Duff, as AppKit's compositing
// operations): `sourceOver` paints on top; `destinationOut` erases where the source is opaque.
enum class CompositingOperation : uint8_t {
  clear,
  copy,
  sourceOver,
  sourceIn,
  sourceOut,
  sourceAtop,
  destinationOver,
  destinationIn,
  destinationOut,
  destinationAtop,
  plusLighter,
};

// What a bitmap drawn into holds at first: its pixels, drawn over; or pixels never set (Bitmap::unset),
// which the context makes transparent before anything reaches them, sparing the part that the first
// drawing replaces whole.
enum class TargetPixels : uint8_t { kept, unset };

class GraphicsContext {
 public:
  // Draws into `cr` (not owned), whose device scale is `scale`; colours resolve in `appearance`.
  GraphicsContext(cairo_t* cr, double scale, Appearance appearance);
  // Draws into a bitmap (at its scale).
  explicit GraphicsContext(Bitmap& target, Appearance appearance = Appearance::aqua, TargetPixels pixels = TargetPixels::kept);
  // Draws into a bitmap whose pixels are unset (Bitmap::unset) and start as `background` (an opaque
  // colour, as Bitmap(size, scale, background) would hold it): the context fills them before anything
  // reaches them, but for the part that a first opaque fill of whole pixels replaces.
  GraphicsContext(Bitmap& target, Appearance appearance, const RGBA& background);
  ~GraphicsContext();
  GraphicsContext(const GraphicsContext&) = delete;
  GraphicsContext& operator=(const GraphicsContext&) = delete;

  Appearance appearance() const { return appearance_; }
  void setAppearance(Appearance a) { appearance_ = a; }
  double displayScale() const { return scale_; }
  // How many device pixels a user-space point spans, over the display scale: above 1 under a scale
  // effect. Blurs and shadow reaches are set in device terms and do not grow with it.
  double userSpaceMagnification() const;
  // Drawing straight through cairo draws over a transparent target. A clip set through it is not known
  // to the context: it holds for what is drawn straight through cairo, and is restored (cairo_save,
  // cairo_restore) before the context draws again.
  cairo_t* cairo() const {
    beforeWritingTarget();
    settle();
    return cr_;
  }
  // The same for drawing that stays within `userBounds` (and the clip): only the target's pixels there
  // are made ready for it.
  cairo_t* cairo(const Rect& userBounds) const {
    beforeWritingTarget();
    settleUnderBounds(userBounds);
    return cr_;
  }

  // ---- State
  void saveGState();
  void restoreGState();
  void translateBy(double x, double y);
  void scaleBy(double sx, double sy);
  void rotateBy(double radians);
  void concatenate(const AffineTransform& t);
  // The transform from user space to points of the target (device scale excluded).
  AffineTransform ctm() const;

  void setFillColor(const RGBA& c);
  void setFillColor(const Color& c) { setFillColor(c.resolve(appearance_)); }
  void setStrokeColor(const RGBA& c);
  void setStrokeColor(const Color& c) { setStrokeColor(c.resolve(appearance_)); }
  void setLineWidth(double w);
  void setLineCap(LineCap cap);
  void setLineJoin(LineJoin join);
  // Multiplies everything drawn (0...1).
  void setAlpha(double alpha);
  double alpha() const;
  // Applies to everything drawn until changed (or the state restored); sourceOver at first. A
  // transparency layer draws inside with sourceOver and is composed with the operation it began under.
  void setCompositingOperation(CompositingOperation op);
  CompositingOperation compositingOperation() const { return gs_.compositing; }
  // A shadow under everything drawn until it is cleared (or the state restored): `blur` is the blur
  // radius in points. No colour, or a transparent one, turns shadows off.
  void setShadow(Size offset, double blur, std::optional<RGBA> color = RGBA{0, 0, 0, 1.0 / 3.0});
  void clearShadow() { setShadow({}, 0, std::nullopt); }
  bool hasShadow() const;

  // ---- The current path (consumed by fill, stroke and clip)
  void beginPath();
  void addPath(const Path& p);
  void addRect(const Rect& r);
  void addEllipse(const Rect& r);
  void move(Point p);
  void addLine(Point p);

  void fillPath(FillRule rule = FillRule::nonZero);
  void strokePath();
  // Intersects the clip with the current path.
  void clip(FillRule rule = FillRule::nonZero);

  // ---- Direct drawing
  void fill(const Path& p, const RGBA& color, FillRule rule = FillRule::nonZero);
  void fill(const Rect& r, const RGBA& color) { fill(Path(r), color); }
  // Fills with any style (gradients and materials laid over `bounds`, the shape's frame).
  void fill(const Path& p, const ShapeStyle& style, const Rect& bounds, FillRule rule = FillRule::nonZero);
  // The same, told the rectangles the shape covers whole (its Shape's interiorRects): where the target
  // holds nothing there, a gradient's pixels are copied in, and only its edges are composed.
  void fill(const Path& p, const ShapeStyle& style, const Rect& bounds, FillRule rule, const std::vector<Rect>& interior);
  void stroke(const Path& p, const RGBA& color, const StrokeStyle& style);
  void stroke(const Path& p, const ShapeStyle& style, const StrokeStyle& stroke, const Rect& bounds);
  void clip(const Path& p, FillRule rule = FillRule::nonZero);
  // Intersects the clip with `p`, of which the `interior` rectangles (user space) lie wholly inside.
  // Drawing that stays within one of them is drawn as if this clip were not there: the same pixels, since
  // the clip covers them fully, without the mask a shaped clip makes every drawing pass through.
  void clip(const Path& p, FillRule rule, const std::vector<Rect>& interior);
  void clipToRect(const Rect& r);
  // Runs `draw`, whose marks stay within `userBounds`, without the shaped clips that cover them fully
  // (see clip(p, rule, interior)); the others, and every rectangular clip, still apply.
  template <class Draw>
  void drawWithin(const Rect& userBounds, Draw&& draw) {
    const bool elided = beginClipElision(userBounds, false);
    draw();
    if (elided) endClipElision();
  }
  // The clip's bounds in user space.
  Rect clipBoundingBox() const;

  // Fills the clip with a gradient along start -> end (sRGB interpolation).
  void drawLinearGradient(const Gradient& g, Point start, Point end, unsigned options = 0);
  void drawRadialGradient(const Gradient& g, Point startCenter, double startRadius, Point endCenter, double endRadius,
                          unsigned options = 0);
  void drawImage(const Bitmap& image, const Rect& into, double opacity = 1);
  // The same at full opacity for a kept image whose rows' runs are known (PictureRows::of its surface):
  // where it falls one to one on whole device pixels its opaque runs are copied and its clear ends left
  // out, and drawn again over the pixels it was last drawn over it copies what it gave, the same bytes.
  void drawImage(const Bitmap& image, const Rect& into, PictureRows& rows);
  // A template image: its alpha as a mask, painted in `color`.
  void drawTemplateImage(const Bitmap& image, const Rect& into, const RGBA& color);

  // Everything drawn until the matching end is composed as one image (alpha and shadow apply to it).
  // With `bounds` (user space) the layer holds only what falls inside them, which keeps large targets
  // cheap; its shadow still falls outside.
  void beginTransparencyLayer(std::optional<Rect> bounds = std::nullopt);
  void endTransparencyLayer();

  // ---- Reused layers
  // Says what fully determines the content of the next layer begun with beginReusableTransparencyLayer,
  // together with that layer's bounds, the transform and where the layer falls on the pixel grid. Answers
  // the key it replaces; the layer takes the key, so layers nested in it are drawn as usual. A layer
  // drawn again as it is at every frame (a view at rest) keeps its picture over its shadow from its first
  // draw onto a window's frame, rather than from its second.
  struct LayerKey {
    std::shared_ptr<const void> value;
    bool (*equal)(const void*, const void*){nullptr};
    bool drawnAgainAsIs{false};
    // The node's store the layer is kept in and found in first, where a node keeps it; it outlives the
    // drawing the key is set for, and is not kept with the layer.
    KeptDrawings* owner{nullptr};
  };
  std::optional<LayerKey> setLayerKey(std::optional<LayerKey> key);
  // Whether a layer of `bounds` (user space) begun now would hold drawing that gives, straight onto the
  // target, the pixels the layer composed would: no key is set for it (it would not be kept), drawing is
  // plain (full strength, over, no shadow), one rectangle of the clip holds the bounds, and the target holds
  // nothing under them. A fill of an opaque colour then lays the same bytes without the layer.
  bool layerWouldBePlainOverNothing(const Rect& bounds) const;
  // Begins a layer as beginTransparencyLayer(bounds) does. False when a layer drawn before with an equal
  // key in the same place on the pixel grid is kept: draw nothing into it, and end it as usual; the end
  // composes the kept pixels, and the shadow they cast before, in its place.
  bool beginReusableTransparencyLayer(const Rect& bounds);
  // Whether a layer of `bounds` begun now with beginReusableTransparencyLayer would find its kept pixels
  // where its group is foreseen (a layer found otherwise may be missed); nothing changes.
  bool holdsKeptLayer(const Rect& bounds) const;
  // The same where the clip keeps the layer whole, so that its pixels are those of a plain layer; under any
  // other clip a plain layer (beginTransparencyLayer(bounds)), the key set for it dropped. True as above.
  bool beginReusableTransparencyLayerAsPlain(const Rect& bounds);
  // Drawing kept as it lies on the target, with no layer, by its owner in `kept` (the last few, the
  // most recent last): where the target holds nothing under `bounds` (user space), drawing is plain (full
  // strength, over, no shadow, outside any layer) and upright, and the clip is one rectangle of whole
  // pixels, what is drawn there until endKeptDrawing is kept under the key set for the next layer
  // (setLayerKey) and its place. Drawn again with an equal key at the same place, the kept pixels are
  // copied in and false is answered: draw nothing, and end as usual. Elsewhere true, and nothing is kept.
  bool beginKeptDrawing(const Rect& bounds, std::vector<std::shared_ptr<KeptLayer>>& kept);
  void endKeptDrawing();
  static constexpr std::size_t kKeptDrawings = 2;

 private:
  struct GState {
    std::size_t clips{0};  // the clip records in effect (clips_)
    std::uint64_t clipState{0};  // the clip's state in clipBoxes_ when this state was saved
    RGBA fill{0, 0, 0, 1};
    RGBA stroke{0, 0, 0, 1};
    StrokeStyle line;
    double alpha{1};
    Size shadowOffset{};
    double shadowBlur{0};
    std::optional<RGBA> shadowColor;
    CompositingOperation compositing{CompositingOperation::sourceOver};
  };
  struct Layer {
    GState stateAtBegin;
    std::optional<Rect> bounds;
    std::shared_ptr<LayerPlacement> keep;  // a reusable layer drawn anew, kept when it ends
    std::shared_ptr<KeptLayer> reused;     // a reusable layer found kept: its pixels stand for the group's
    // Set where the layer's shadow may be composed with it into one picture (see ComposedShadow).
    std::shared_ptr<const ComposedShadowKey> compose;
    // A kept layer found composed with its shadow under `compose`: that picture stands for both.
    const ComposedShadow* composed{nullptr};
    // A kept layer found before any group was pushed: none is, and the kept pixels take the place (device
    // offset) the group would have had.
    bool pushed{true};
    double groupOffset[2]{};
    // A large group drawn on pooled memory by a context of its own in place of cairo's group: the
    // context drawn into until the layer ends, and the one it stands in for.
    std::shared_ptr<cairo_t> groupContext;
    cairo_t* parent{nullptr};
    // A shadowed layer begun in a group still clear, drawn straight into that group: none is pushed, the
    // pixels of the group it would have had (left, top, width, height of the target's, at `groupOffset`)
    // are read in place, and its shadow is laid under them when it ends.
    bool direct{false};
    int directBox[4]{};
    std::uint64_t clipStateAtPush{0};  // the clip's state in clipBoxes_ the group's end returns to
    KeptDrawings* owner{nullptr};      // the node's store that holds the layer, found or kept
  };
  // Pushes the group of the layer last begun: on pooled memory where `mayPool` and that draws what
  // cairo's group would (see pushPooledGroup), else cairo's own. `clipAlone`: the clip inside the group
  // is that user rectangle alone (the layer's bounds, held whole by the clip or clipped to afresh).
  void pushGroup(bool mayPool = true, const Rect* clipAlone = nullptr);
  bool pushPooledGroup(const Rect* clipAlone);
  // The group of the layer last begun taken off as a pattern, as cairo_pop_group gives it.
  cairo_pattern_t* popGroup();
  // The device rectangle and offset the group of a layer pushed now would get, where they follow from the
  // clip alone (a target on whole pixels, a transform without rotation): none otherwise.
  struct GroupPlace {
    int x{0}, y{0}, width{0}, height{0};
    double offset[2]{};
  };
  std::optional<GroupPlace> predictedGroup() const;
  // Begins the layer last pushed on `layers_` straight in the target (see Layer::direct) where the target
  // is a group still clear at `place` and the layer's shadow may be laid under its pixels; false, nothing
  // changed, otherwise.
  bool beginDirectLayer(bool targetClear, const GroupPlace& place);
  // Whether a shadowed layer of `bounds` begun now may be drawn straight into the target: a group nothing
  // has been drawn into, whose clip (less the shaped clips its end leaves out) covers the shadow's mask.
  bool clearTargetTakes(const Rect& bounds);
  // beginTransparencyLayer, drawn straight into the target where `targetClear` (clearTargetTakes) holds.
  void beginPlainLayer(std::optional<Rect> bounds, bool targetClear);
  // Ends a layer begun by beginDirectLayer; `uniform` as the layer's drawing left it.
  struct UniformBox;
  void endDirectLayer(const UniformBox& uniform);
  // Set while a direct layer's shadow is cast: drawWithEffects lays the shadow under the pixels there.
  bool shadowUnder_{false};
  // Where the mask of a shadow cast from a drawing of `userBounds` lies on the device, and its size.
  struct ShadowFrame {
    double x0{0}, y0{0};
    int factor{1};
    int width{0}, height{0};          // the mask as drawn (at 1/factor of the device)
    int fullWidth{0}, fullHeight{0};  // the finished mask
    double sigma{0};
    bool valid{false};
  };
  ShadowFrame shadowFrame(const Rect& userBounds) const;
  // A kept layer being composed through `pattern`: the shadow masks it casts are kept with it.
  struct KeptSource {
    std::shared_ptr<KeptLayer> layer;
    cairo_pattern_t* pattern{nullptr};
  };
  // A finished group being composed whose pixels lie on whole device pixels: the surface pixel under device
  // pixel (x, y) is (x + shift[0], y + shift[1]). Its shadow's mask is its alpha, copied, and no shadow is
  // composed under its opaque box (device pixels, left, top, right, bottom), which covers it whole, nor
  // under the opaque columns crossing it above and below.
  struct GroupPixels {
    struct _cairo_surface* surface{nullptr};
    int shift[2]{};
    std::array<int, 4> opaque{};
    std::array<int, 4> opaqueColumns{};
    // Device pixels: columns [repeats[0], repeats[1]) each row holds one pixel in, and rows [repeats[2],
    // repeats[3]) all alike (a panel's straight edges and plain middle); none when not measured.
    std::array<int, 4> repeats{};
    std::array<int, 4> extent{};  // the group's pixels (left, top, right, bottom)
  };
  // The group's pixels where `pattern` lays an ARGB32 image on whole device pixels; none otherwise.
  std::optional<GroupPixels> groupPixels(cairo_pattern_t* pattern) const;
  // Composes a reused layer over the shadow mask it cast before into one picture, kept with it, and paints
  // that; false (nothing drawn) when no mask is kept for this place.
  bool composeWithShadow(const KeptSource& kept, const Rect& extent, const ComposedShadowKey& key);
  // The device box (left, top, right, bottom) a layer within `extent` and its shadow draw in.
  std::optional<std::array<int, 4>> composedBox(const Rect& extent) const;
  // A kept layer about to be drawn with its shadow straight onto a window's frame that starts as the
  // background: the picture to keep of the two (its pixels copied in by keepComposedFromTarget once drawn),
  // with the pixels under it set before; none where its box is not wholly on the frame and in the clip.
  std::optional<ComposedShadow> composedOverBackground(const Rect& extent, const ComposedShadowKey& key) const;
  void keepComposedFromTarget(const KeptSource& kept, ComposedShadow composed);
  // Paints the picture where the target holds what it was composed over (see composedFits).
  void paintComposed(const ComposedShadow& composed);
  // Whether the target holds nothing (every pixel transparent) in the device rectangle: only there is the
  // composed picture byte for byte what the layer and its shadow drawn in turn give.
  bool targetClearUnder(int x, int y, int width, int height) const;
  // ---- Drawing with alpha and shadow (GraphicsContextEffects.cpp)
  // `draw` with the state's alpha and shadow. `bounds()` gives the user-space extent of the drawing; asked
  // only when a shadow or a target still unset needs it. `reach`, where given, bounds the drawing's marks
  // as well, and costs less to know than `bounds()`.
  void drawWithEffects(FunctionRef<Rect()> bounds, FunctionRef<void()> draw, const KeptSource* kept = nullptr,
                       const GroupPixels* group = nullptr, const Rect* reach = nullptr);
  // The device box of a target still unset that the drawing and its shadow (cast in `frame`) may reach;
  // none where the drawing does not go onto such a target, or its reach is not known.
  std::optional<std::array<int, 4>> effectsReach(FunctionRef<Rect()> bounds, const Rect* marks, const ShadowFrame* frame) const;
  // Where the shadow's finished mask is laid on the device: the frame moved by the offset, to whole pixels.
  std::array<int, 2> shadowMaskOrigin(const ShadowFrame& frame) const;
  // Lays the shadow of `draw` cast in `frame`; true where that drew the drawing too (under its pixels in
  // place, or with it as repeats), false where the drawing is still to be made over it.
  bool castShadow(const ShadowFrame& frame, FunctionRef<void()> draw, const KeptSource* kept, const GroupPixels* group, bool mayRepeat,
                  FunctionRef<void()> settleReach);
  // The finished mask of the shadow: the one a kept layer cast before, one made from a group's repeats, or
  // one cast anew (`scratch` holding its unblurred pixels while they are laid as they lie).
  std::shared_ptr<struct _cairo_surface> shadowMask(const ShadowFrame& frame, const cairo_matrix_t& ctm, FunctionRef<void()> draw,
                                                    const KeptSource* kept, const GroupPixels* group, std::optional<MaskScratch>& scratch);
  std::shared_ptr<struct _cairo_surface> shadowMaskOfRepeats(const ShadowFrame& frame, const GroupPixels* group) const;
  std::shared_ptr<struct _cairo_surface> castShadowMask(const ShadowFrame& frame, const cairo_matrix_t& ctm, FunctionRef<void()> draw,
                                                        bool kept, const GroupPixels* group, std::optional<MaskScratch>& scratch);
  void setShadowSource() const;
  void layShadowUnder(struct _cairo_surface* mask, int maskX, int maskY, const GroupPixels* group);
  // `plainGroup`, where given, is composed plainly over the shadow: none is laid under its opaque pixels.
  void layShadow(struct _cairo_surface* mask, int maskX, int maskY, const ShadowFrame& frame, const GroupPixels* plainGroup);
  void drawOverShadowAsRepeats(const Repeats& repeats, bool wasUnset, struct _cairo_surface* mask, int maskX, int maskY, const ShadowFrame& frame,
                               const GroupPixels& group, const cairo_matrix_t& ctm, FunctionRef<void()> draw);
  // `draw` at the state's alpha: in a group composed with it where it fades.
  void drawFadedOrPlain(FunctionRef<void()> draw);
  void paintImage(const Bitmap& image, const Rect& into, double opacity, PictureRows* rows = nullptr);
  void paintTemplateImage(const Bitmap& image, const Rect& into, const RGBA& color);
  void applyLine() const;
  void setPath(const Path& p) const;
  void setSource(const ShapeStyle& style, const Rect& bounds) const;

  // What each clip in effect is, in device pixels, so that drawing known to lie inside a shaped clip's
  // interior can leave it out: a rectangle, a shape with its interior rectangles, a clip of unknown shape
  // (nothing is left out under it), or the start of a group that clips afresh (what came before does not
  // apply inside it).
  struct ClipRecord {
    enum class Kind : std::uint8_t { rect, shaped, opaque, restart };
    Kind kind{Kind::opaque};
    Rect device;                 // rect: the clip; shaped: its bounds (all it may cover)
    std::vector<Rect> interior;  // shaped: rectangles it covers fully
    // shaped, told no interior: the band between its upright sides (device left, top, right, bottom),
    // which it covers fully, where its outline has one.
    std::optional<std::array<double, 4>> band{};
  };
  void noteClip(ClipRecord record);
  void noteRectClip(const Rect& userRect);
  // The user rectangle on the device, where the transform keeps rectangles upright.
  std::optional<Rect> deviceRect(const Rect& userRect) const;
  // The device rectangle the clips in effect amount to when each is a rectangle (a vast one for none).
  std::optional<Rect> rectClipInEffect() const;
  // Sets the clip to the rectangular clips in effect alone (in a saved cairo state) when every shaped clip
  // in effect covers `userBounds` (grown by its shadow with `withShadow`) fully; false, changing nothing,
  // otherwise. For a layer's picture composed (`composesLayer`), a shaped clip whose bounds cut the
  // drawing only where one of its interior rectangles does is taken as that rectangle.
  bool beginClipElision(const Rect& userBounds, bool withShadow, bool composesLayer = false);
  // The first clip record that applies (after the last restart) when a shaped clip is in effect and no
  // clip of unknown shape is; none otherwise.
  std::optional<std::size_t> elidableClipsStart() const;
  // Where a shaped clip is in effect (and no clip of unknown shape): device boxes of whole pixels that
  // every clip covers fully. Under one shaped clip, each of its interior rectangles cut by the rectangular
  // clips; under more, one box, each shaped clip taken by the interior rectangle that holds the most of
  // `near` (a device rectangle). Empty otherwise.
  std::vector<std::array<int, 4>> shapedClipsCover(const Rect& near) const;
  void endClipElision();
  std::vector<ClipRecord> clips_;
  // The clip's state in clipBoxes_ under each clip elision begun and not ended, which its end returns to.
  std::vector<std::uint64_t> elidedClipStates_;
  // The last clip elision's state of the clip: begun again from the same state, keeping the same device
  // rectangle, it makes the same clip, whose boxes are those asked for before.
  struct ElidedClip {
    std::uint64_t from{0};
    std::optional<Rect> kept;
    std::uint64_t state{0};
  };
  ElidedClip lastElidedClip_;

  // Makes the pixels of a target still unset transparent (or the background it starts as). Each drawing
  // sets first those of them it may reach; a composed picture or an opaque fill that replaces a whole
  // part of the target leaves that part out, and an opaque fill of the background's own colour over pixels
  // still unset is left to the background. What no drawing reached is set when the context ends.
  void settle() const;
  // settle() where drawing goes onto that target itself: drawing into a group over it leaves it unset
  // until the group is composed, which may then spare part of the clearing.
  void settleUnder() const;
  // settleUnder() for a drawing that stays within the device box (left, top, right, bottom): only the
  // unset pixels inside it are set.
  void settleUnder(const std::array<int, 4>& box) const;
  // settleUnder(box) for the box a drawing within `userBounds` may reach (see drawingBox), or all of it.
  void settleUnderBounds(const Rect& userBounds) const;
  // The device pixels a drawing within `userBounds` may reach, inside the clip: none when a compositing
  // operation that reaches the whole clip is in effect, or the target's pixels are not the device's.
  std::optional<std::array<int, 4>> drawingBox(const Rect& userBounds) const;
  // Sets the unset pixels inside the device box and takes the box out of those unset.
  void settleIn(const std::array<int, 4>& box) const;
  // Sets every pixel of the device box, all of them still unset, to `pixel` (what a drawing over the
  // colour they start as leaves) in one pass, and takes the box out of those unset.
  void setUnsetAs(const std::array<int, 4>& box, std::uint32_t pixel) const;
  // The same but for the pixels inside `hole`, which whoever takes the box out sets itself.
  void settleAround(const std::array<int, 4>& box, const std::array<int, 4>& hole) const;
  // Sets the unset pixels of the repeats' frame but those their copies set (see drawWithEffects).
  void settleAroundCopies(const Repeats& repeats) const;
  // Takes the device box out of the pixels unset, unchanged: a drawing sets every one of them whole.
  void coverUnset(const std::array<int, 4>& box) const;
  // Whether every pixel of the device box (within the target) is still unset, the drawing going onto
  // that target itself.
  bool unsetHolds(const std::array<int, 4>& box) const;
  // The boxes of the device box (within the target) set already, none where the drawing does not go
  // onto the target still partly unset.
  std::optional<std::vector<std::array<int, 4>>> setBoxesIn(const std::array<int, 4>& box) const;
  // Whether the composed picture stands for its layer and shadow here (see ComposedShadow). Where it does
  // though the pixels under it are set in other boxes than when it was composed, `setElsewhere` (when
  // given) takes those boxes, for the picture to be kept with them.
  bool composedFits(const ComposedShadow& composed, std::optional<std::vector<std::array<int, 4>>>* setElsewhere = nullptr) const;
  // The target's pixels in the device boxes, row after row, box after box.
  std::vector<std::uint32_t> pixelsOfTarget(const std::vector<std::array<int, 4>>& boxes) const;
  // Whether the target, set now in `setNow` (device boxes within the picture's), holds under the picture
  // the pixels it was composed over, wherever they were set then: unset pixels read as the colour they
  // start as.
  bool readsAsComposedOver(const ComposedShadow& composed, const std::vector<std::array<int, 4>>& setNow) const;
  // Where a fill of `color` replaces whole pixels of a target still unset (opaque, on whole pixels of
  // rectangular clips): takes them out of those unset (`covers`), or leaves them unset where they all are
  // and start as that very colour, the fill then needless. A translucent one over pixels all still unset
  // sets each of them at once to the colour over what they start as (a screen's dim over a transparent
  // window: one pass where clearing, reading and composing took three), the fill then done.
  enum class FillOverUnset : std::uint8_t { drawn, covers, needless };
  FillOverUnset settleAroundFill(const Path& p, const RGBA& color, FillRule rule);
  // For an opaque fill of a rounded rectangle on whole pixels over a target still unset: takes the
  // pixels the shape covers fully out of those unset, so that only its edges and corners are set first.
  void coverRoundedInterior(const Path& p, const RGBA& color);
  // A kept layer composed plainly over pixels still unset: its pixels over the colour those start as,
  // kept with it, are copied in (see KeptLayer::overUnset). False, nothing drawn, where that does not hold.
  bool composeOverUnset(const KeptSource& kept, cairo_pattern_t* group, const LayerPixelBoxes* boxes);
  // The target, while a kept drawing holds its pixels as they stand rather than a copy: whatever draws
  // on it gives that drawing its copy first.
  mutable struct _cairo_surface* sharedTarget_{nullptr};
  void beforeWritingTarget() const {
    clearGroup_ = nullptr;
    uniform_.surface = nullptr;
    if (unclearedGroup_) clearUnclearedGroup();
    if (!sharedTarget_) return;
    Bitmap::beforeWriting(sharedTarget_);
    sharedTarget_ = nullptr;
  }
  // The group of the layer begun last while nothing has been drawn into it: cairo knows it clear.
  mutable const struct _cairo_surface* clearGroup_{nullptr};
  // The device box (left, top, right, bottom) of the unset frame a direct layer and its shadow fall in,
  // as clearTargetTakes last found it; set to the frame's start as the layer begins.
  std::optional<std::array<int, 4>> unsetUnderDirectLayer_;
  // The group of the layer begun last, on pooled memory, while nothing has touched it: it is cleared (by
  // cairo, which then knows it clear) before the first drawing, but for a first fill that covers most of
  // it, which sets the pixels it covers whole and clears only the rest (fillOverUnclearedGroup).
  mutable struct _cairo_surface* unclearedGroup_{nullptr};
  void clearUnclearedGroup() const;
  // A fill as the first drawing of the uncleared group: plain (full strength, over, no shadow), upright,
  // its band between upright sides inside every clip over most of the group. Its whole pixels there are
  // set to the colour composed over a clear pixel, the rest of the group cleared, and cairo fills around
  // the band as over a group it knows clear. False, the group cleared and nothing drawn, otherwise.
  bool fillOverUnclearedGroup(const Path& p, const RGBA& color, FillRule rule);
  // The box of the layer's group's pixels (left, top, right, bottom) that such a fill set whole to one
  // pixel, while what is drawn after it leaves them alone (a border stroked along the plate's outline): the
  // layer's end measures the group's repeats without reading them.
  struct UniformBox {
    const struct _cairo_surface* surface{nullptr};
    std::array<int, 4> box{};
    std::uint32_t pixel{0};
  };
  mutable UniformBox uniform_{};
  // What of the uniform box `was` a stroke of `p` that reaches `reach` (user space) from it leaves alone.
  void keepUniformBoxBeside(const UniformBox& was, const Path& p, double reach);

  // ---- A layer's end, step by step (GraphicsContextLayerEnd.cpp)
  struct LayerEnd;
  // The layer's pixels as a pattern: its group popped, or the kept pixels found for it (null when none).
  cairo_pattern_t* takeLayerPixels();
  // The kept layer being composed: the one found (its pixels taking the group's place), or the layer
  // drawn anew, kept now; none where it is not kept.
  std::optional<KeptSource> keepLayerPixels(cairo_pattern_t*& group);
  // Takes the layer off the stack and returns to the state it began under.
  void popEndingLayer(LayerEnd& end);
  // What is known of the layer's pixels: where they lie on the device, their opaque and repeating boxes.
  void measureLayerEnd(LayerEnd& end, const UniformBox& uniform);
  // A faded layer without a shadow, composed at once with its alpha (`elided`: a clip's mask left out).
  void composeFadedLayer(LayerEnd& end, bool elided);
  // The layer composed as a kept picture where one stands for it, else with its alpha and shadow.
  void composeLayer(LayerEnd& end);
  // The layer's pixels painted (onto `target` or into a shadow's mask).
  void paintLayerPixels(const LayerEnd& end, cairo_t* target);
  mutable struct _cairo_surface* unset_{nullptr};
  mutable cairo_region_t* unsetRegion_{nullptr};  // the device pixels of unset_ still unset
  std::uint32_t unsetPixel_{0};  // what the unset pixels start as (premultiplied ARGB)

  cairo_t* cr_{nullptr};
  cairo_t* owned_{nullptr};
  // The clip's device boxes per state of the clip, for a context of its own (none over a context given).
  std::unique_ptr<ClipBoxCache> clipBoxes_;
  // The clip changed: its boxes are asked for anew.
  void clipMayChange();
  double scale_{1};
  Appearance appearance_{Appearance::aqua};
  GState gs_;
  std::vector<GState> stack_;
  std::vector<Layer> layers_;
  Path path_;
  std::optional<LayerKey> layerKey_;
  // The kept drawings begun and not ended: where each is kept when it ends (none when it is not), and
  // the device pixels it covers.
  struct KeptDrawing {
    std::shared_ptr<LayerPlacement> keep;
    std::vector<std::shared_ptr<KeptLayer>>* kept{nullptr};
    int x{0}, y{0}, width{0}, height{0};
  };
  std::vector<KeptDrawing> keptDrawings_;
  // Opens a kept drawing's entry, taking the key set for the next layer: the place of `bounds` on the
  // target's device pixels (its width and height, and the box, for the caller to settle) where a
  // drawing straight onto the window's image under no layer, fade, shadow or turn could be kept; none
  // where it could not.
  std::shared_ptr<LayerPlacement> openKeptDrawing(const Rect& bounds);
  void keepWholeTarget(const KeptDrawing& drawing, std::vector<std::shared_ptr<KeptLayer>>& kept);
};

// Blurs an A8 or ARGB32 cairo image surface in place (three box passes ≈ a Gaussian of `sigma` pixels).
void blurSurface(struct _cairo_surface* surface, double sigma);

}  // namespace quillmere::platform::ui
