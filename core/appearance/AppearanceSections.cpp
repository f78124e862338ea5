/*
 * Converts the six appearance sections to and from JSON and hands out one shared standard value of
 * each. Decoding checks that the input is an object, fills a local section member by member and
 * returns it, so a throw on the way yields no half-read section. Encoding writes the same member
 * names that decoding reads, which lets a written section be read back. The free to_json and
 * from_json functions at the end connect both directions to the JSON library. Apart from the
 * standard values, which are constant once built, the code holds no changing state.
 */
#include "core/appearance/AppearanceSections.h"

#include <algorithm>
#include <array>

#include "core/appearance/JSONReading.h"

namespace quillmere {

namespace {

using coding::childPath;
using coding::readBool;
using coding::readDouble;
using coding::readString;
using coding::readValue;
using coding::requireObject;

// Indexed by the enumerator's number, so the order must be that of WindowTransformCurve: easeOut
// is 2 and finds the third name. These texts are also what is stored in JSON, so renaming one
// makes values written earlier unreadable.
constexpr std::array<std::string_view, 4> kCurveNames = {"easeInOut", "easeIn", "easeOut", "linear"};

// Every section is read through the same wrapper so that `from_json` and nested reads agree.
template <typename T>
void fromJSON(const nlohmann::json& json, T& value) {
  // The path is left at its empty default, so error paths start at this section. The assignment
  // happens only after decode has returned; if it throws, value keeps what it had.
  value = T::decode(json);
}

}  // namespace

// MotionAppearance

std::string_view rawValue(MotionAppearance::WindowTransformCurve curve) {
  // No bounds check: curve must be one of the four enumerators. The view points at text that lives
  // as long as the program.
  return kCurveNames[static_cast<std::size_t>(curve)];
}

// The match is exact, including case: "easeOut" is found at position 2 and becomes the enumerator
// with that number, while "EaseOut" or an empty text gives nullopt.
std::optional<MotionAppearance::WindowTransformCurve> windowTransformCurveFromRawValue(std::string_view raw) {
  auto it = std::find(kCurveNames.begin(), kCurveNames.end(), raw);
  if (it == kCurveNames.end()) return std::nullopt;
  return static_cast<MotionAppearance::WindowTransformCurve>(it - kCurveNames.begin());
}

// The enumerator's own number is the result, so reordering the enum would change the curve handed
// to the platform as well as the pairing with kCurveNames.
int animationCurve(MotionAppearance::WindowTransformCurve curve) { return static_cast<int>(curve); }

const MotionAppearance& MotionAppearance::standard() {
  // Built from the field initialisers in the header on the first call; the language guarantees
  // that this happens once even when threads race for it. Being local to the function, it is ready
  // for static objects in other source files whatever the order they are initialised in. The other
  // standard() functions work the same way.
  static const MotionAppearance value;
  return value;
}

// The local section starts with the standard values, but each field is then overwritten, so the
// defaults do not stand in for missing members. The path goes along with every read so that an
// error can name the place where it arose. A new field has to be added here and in encode(); if
// only this side reads it, the section's own output no longer decodes.
MotionAppearance MotionAppearance::decode(const nlohmann::json& json, const std::string& path) {
  requireObject(json, path, "MotionAppearance");
  MotionAppearance m;
  m.snapDuration = readDouble(json, path, "snapDuration");
  m.snapCurve = readValue<AppearanceTimingCurve>(json, path, "snapCurve");
  std::string curve = readString(json, path, "windowTransformCurve");
  auto parsed = windowTransformCurveFromRawValue(curve);
  // An unknown curve name is an error and does not fall back to easeInOut. The error points at the
  // member, not at the section, and quotes the text it found.
  if (!parsed)
    throw DecodingError::dataCorrupted(childPath(path, "windowTransformCurve"),
                                       "Cannot initialize WindowTransformCurve from invalid String value " + curve);
  m.windowTransformCurve = *parsed;
  m.previewCloseDelay = readDouble(json, path, "previewCloseDelay");
  m.paletteReorderSpring = readValue<AppearanceSpring>(json, path, "paletteReorderSpring");
  return m;
}

nlohmann::json MotionAppearance::encode() const {
  // The library turns a braced list of pairs that each begin with a string into an object. Its
  // keys are kept sorted, so the order written here does not show in the output. The curve goes
  // out as its name, not its number, since decode() reads a string.
  return nlohmann::json{{"snapDuration", snapDuration},
                        {"snapCurve", snapCurve.encode()},
                        {"windowTransformCurve", std::string(rawValue(windowTransformCurve))},
                        {"previewCloseDelay", previewCloseDelay},
                        {"paletteReorderSpring", paletteReorderSpring.encode()}};
}

// PreviewAppearance

const PreviewAppearance& PreviewAppearance::standard() {
  static const PreviewAppearance value;
  return value;
}

// Same scheme as the motion section. Colour and fade curve are objects with decoders of their own;
// the remaining members are plain numbers and one boolean.
PreviewAppearance PreviewAppearance::decode(const nlohmann::json& json, const std::string& path) {
  requireObject(json, path, "PreviewAppearance");
  PreviewAppearance p;
  p.outlineColor = readValue<AppearanceColor>(json, path, "outlineColor");
  p.baseBorderWidth = readDouble(json, path, "baseBorderWidth");
  p.padding = readDouble(json, path, "padding");
  p.cornerRadius = readDouble(json, path, "cornerRadius");
  p.borderWidth = readDouble(json, path, "borderWidth");
  p.backgroundBlur = readBool(json, path, "backgroundBlur");
  p.backgroundAccentOpacity = readDouble(json, path, "backgroundAccentOpacity");
  p.cursorCardFadeDuration = readDouble(json, path, "cursorCardFadeDuration");
  p.cursorCardFadeCurve = readValue<AppearanceTimingCurve>(json, path, "cursorCardFadeCurve");
  return p;
}

// Nested values are encoded explicitly, giving the sub-objects that the matching readValue calls
// take apart again.
nlohmann::json PreviewAppearance::encode() const {
  return nlohmann::json{{"outlineColor", outlineColor.encode()},
                        {"baseBorderWidth", baseBorderWidth},
                        {"padding", padding},
                        {"cornerRadius", cornerRadius},
                        {"borderWidth", borderWidth},
                        {"backgroundBlur", backgroundBlur},
                        {"backgroundAccentOpacity", backgroundAccentOpacity},
                        {"cursorCardFadeDuration", cursorCardFadeDuration},
                        {"cursorCardFadeCurve", cursorCardFadeCurve.encode()}};
}

// PaletteAppearance

const PaletteAppearance& PaletteAppearance::standard() {
  static const PaletteAppearance value;
  return value;
}

// The hover has a duration but no curve in this record, unlike the visibility change, which reads
// both.
PaletteAppearance PaletteAppearance::decode(const nlohmann::json& json, const std::string& path) {
  requireObject(json, path, "PaletteAppearance");
  PaletteAppearance p;
  p.containerBorder = readValue<AppearanceStroke>(json, path, "containerBorder");
  p.containerShadow = readValue<AppearanceShadow>(json, path, "containerShadow");
  p.visibilityDuration = readDouble(json, path, "visibilityDuration");
  p.visibilityCurve = readValue<AppearanceTimingCurve>(json, path, "visibilityCurve");
  p.hoverDuration = readDouble(json, path, "hoverDuration");
  return p;
}

nlohmann::json PaletteAppearance::encode() const {
  return nlohmann::json{{"containerBorder", containerBorder.encode()},
                        {"containerShadow", containerShadow.encode()},
                        {"visibilityDuration", visibilityDuration},
                        {"visibilityCurve", visibilityCurve.encode()},
                        {"hoverDuration", hoverDuration}};
}

// ToastAppearance

const ToastAppearance& ToastAppearance::standard() {
  static const ToastAppearance value;
  return value;
}

double ToastAppearance::dismissDelay(bool hasSecondLine, bool isClickable) const {
  // Tested first, so that a clickable toast gets its own delay whatever its number of lines. With
  // the standard values, a clickable two-line toast stays 3.0 seconds, a plain two-line one 2.5
  // and a plain one-line one 2.0.
  if (isClickable) return clickableDismissDelay;
  return hasSecondLine ? twoLineDismissDelay : oneLineDismissDelay;
}

// The empty result means that no timer should run, which a delay of zero could not express. After
// the pointer has left, the standard delay is 1.0 second, however long the toast had been up
// before.
std::optional<double> ToastAppearance::hoverDismissDelay(bool isHovering) const {
  if (isHovering) return std::nullopt;
  return hoverExitDismissDelay;
}

// The three tints are read as separate members, so a record may change one of them but must still
// spell out the other two.
ToastAppearance ToastAppearance::decode(const nlohmann::json& json, const std::string& path) {
  requireObject(json, path, "ToastAppearance");
  ToastAppearance t;
  t.border = readValue<AppearanceStroke>(json, path, "border");
  t.shadow = readValue<AppearanceShadow>(json, path, "shadow");
  t.partialTint = readValue<AppearanceColor>(json, path, "partialTint");
  t.failedTint = readValue<AppearanceColor>(json, path, "failedTint");
  t.doneTint = readValue<AppearanceColor>(json, path, "doneTint");
  t.oneLineDismissDelay = readDouble(json, path, "oneLineDismissDelay");
  t.twoLineDismissDelay = readDouble(json, path, "twoLineDismissDelay");
  t.clickableDismissDelay = readDouble(json, path, "clickableDismissDelay");
  t.hoverExitDismissDelay = readDouble(json, path, "hoverExitDismissDelay");
  t.undoCountdownDuration = readDouble(json, path, "undoCountdownDuration");
  t.transitionDuration = readDouble(json, path, "transitionDuration");
  t.panelFadeDuration = readDouble(json, path, "panelFadeDuration");
  return t;
}

// All four dismiss delays are written, including those that dismissDelay() and hoverDismissDelay()
// choose between; the choice itself is made at run time and is not stored.
nlohmann::json ToastAppearance::encode() const {
  return nlohmann::json{{"border", border.encode()},
                        {"shadow", shadow.encode()},
                        {"partialTint", partialTint.encode()},
                        {"failedTint", failedTint.encode()},
                        {"doneTint", doneTint.encode()},
                        {"oneLineDismissDelay", oneLineDismissDelay},
                        {"twoLineDismissDelay", twoLineDismissDelay},
                        {"clickableDismissDelay", clickableDismissDelay},
                        {"hoverExitDismissDelay", hoverExitDismissDelay},
                        {"undoCountdownDuration", undoCountdownDuration},
                        {"transitionDuration", transitionDuration},
                        {"panelFadeDuration", panelFadeDuration}};
}

// DockBubbleAppearance

const DockBubbleAppearance& DockBubbleAppearance::standard() {
  static const DockBubbleAppearance value;
  return value;
}

// Appearing and dismissing have separate durations and scales, so both pairs must be present even
// where the values are equal, as the two standard durations of 0.16 are.
DockBubbleAppearance DockBubbleAppearance::decode(const nlohmann::json& json, const std::string& path) {
  requireObject(json, path, "DockBubbleAppearance");
  DockBubbleAppearance b;
  b.border = readValue<AppearanceStroke>(json, path, "border");
  b.shadow = readValue<AppearanceShadow>(json, path, "shadow");
  b.appearDuration = readDouble(json, path, "appearDuration");
  b.appearScale = readDouble(json, path, "appearScale");
  b.contentChangeDuration = readDouble(json, path, "contentChangeDuration");
  b.dismissDuration = readDouble(json, path, "dismissDuration");
  b.dismissScale = readDouble(json, path, "dismissScale");
  return b;
}

nlohmann::json DockBubbleAppearance::encode() const {
  return nlohmann::json{{"border", border.encode()},
                        {"shadow", shadow.encode()},
                        {"appearDuration", appearDuration},
                        {"appearScale", appearScale},
                        {"contentChangeDuration", contentChangeDuration},
                        {"dismissDuration", dismissDuration},
                        {"dismissScale", dismissScale}};
}

// DockPreviewAppearance

const DockPreviewAppearance& DockPreviewAppearance::standard() {
  static const DockPreviewAppearance value;
  return value;
}

// A single fadeCurve is stored beside separate appear and dismiss durations. There is no dismiss
// scale here, unlike in the bubble section.
DockPreviewAppearance DockPreviewAppearance::decode(const nlohmann::json& json, const std::string& path) {
  requireObject(json, path, "DockPreviewAppearance");
  DockPreviewAppearance d;
  d.border = readValue<AppearanceStroke>(json, path, "border");
  d.shadow = readValue<AppearanceShadow>(json, path, "shadow");
  d.appearDuration = readDouble(json, path, "appearDuration");
  d.appearScale = readDouble(json, path, "appearScale");
  d.dismissDuration = readDouble(json, path, "dismissDuration");
  d.fadeCurve = readValue<AppearanceTimingCurve>(json, path, "fadeCurve");
  d.hoverDuration = readDouble(json, path, "hoverDuration");
  d.inactiveThumbnailOpacity = readDouble(json, path, "inactiveThumbnailOpacity");
  return d;
}

// The opacity written is the one for inactive thumbnails only; the 1.0 for the others is fixed in
// thumbnailOpacity() and does not appear in the JSON.
nlohmann::json DockPreviewAppearance::encode() const {
  return nlohmann::json{{"border", border.encode()},
                        {"shadow", shadow.encode()},
                        {"appearDuration", appearDuration},
                        {"appearScale", appearScale},
                        {"dismissDuration", dismissDuration},
                        {"fadeCurve", fadeCurve.encode()},
                        {"hoverDuration", hoverDuration},
                        {"inactiveThumbnailOpacity", inactiveThumbnailOpacity}};
}

// The JSON library finds these overloads by argument-dependent lookup, so they must stay in the
// namespace of the section types. Its usual get<T>() first default-constructs a section and then
// passes it to from_json, which works because every field has an initialiser.
void to_json(nlohmann::json& json, const MotionAppearance& value) { json = value.encode(); }
void from_json(const nlohmann::json& json, MotionAppearance& value) { fromJSON(json, value); }
void to_json(nlohmann::json& json, const PreviewAppearance& value) { json = value.encode(); }
void from_json(const nlohmann::json& json, PreviewAppearance& value) { fromJSON(json, value); }
void to_json(nlohmann::json& json, const PaletteAppearance& value) { json = value.encode(); }
void from_json(const nlohmann::json& json, PaletteAppearance& value) { fromJSON(json, value); }
void to_json(nlohmann::json& json, const ToastAppearance& value) { json = value.encode(); }
void from_json(const nlohmann::json& json, ToastAppearance& value) { fromJSON(json, value); }
void to_json(nlohmann::json& json, const DockBubbleAppearance& value) { json = value.encode(); }
void from_json(const nlohmann::json& json, DockBubbleAppearance& value) { fromJSON(json, value); }
void to_json(nlohmann::json& json, const DockPreviewAppearance& value) { json = value.encode(); }
void from_json(const nlohmann::json& json, DockPreviewAppearance& value) { fromJSON(json, value); }

}  // namespace quillmere
