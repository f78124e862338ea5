/*
 * Converts gestures, their modifier levels and their bindings to stored text or JSON and back, and
 * works out which level and action apply. A gesture's enum value indexes both the text table and
 * the table of defaults, so their rows must follow the enum's order. Levels read from JSON are
 * normalised on the way in; later edits through setAux and appendLevel keep out repeated modifiers
 * and the trigger's own. The flag lookups turn held modifiers into a level index, and that index
 * together with the gesture selects a binding or a default.
 */
#include "kit/vocabulary/GestureVocabulary.h"

#include <algorithm>

#include "core/appearance/DecodingError.h"
#include "core/backends/WindowControlBackend.h"
#include "core/services/HapticFeedback.h"
#include "platform/Platform.h"
#include "platform/foundation/Localizer.h"

namespace quillmere {

namespace {

struct GestureText {
  const char* raw;
  const char* english;
  const char* comment;
};

// Row n belongs to enum value n, so a new gesture needs its row at the same position. Rows 10 and
// 11 are the second stages, whose stored names differ from their case names.
constexpr GestureText kTexts[] = {
    {"swipeLeft", "Swipe Left", "Gesture: Swipe Left"},
    {"swipeRight", "Swipe Right", "Gesture: Swipe Right"},
    {"swipeUp", "Swipe Up", "Gesture: Swipe Up"},
    {"swipeDown", "Swipe Down", "Gesture: Swipe Down"},
    {"swipeTopLeft", "Swipe Top-Left", "Gesture: Swipe Top-Left"},
    {"swipeTopRight", "Swipe Top-Right", "Gesture: Swipe Top-Right"},
    {"swipeBottomLeft", "Swipe Bottom-Left", "Gesture: Swipe Bottom-Left"},
    {"swipeBottomRight", "Swipe Bottom-Right", "Gesture: Swipe Bottom-Right"},
    {"magnifyOut", "Pinch Close", "Gesture: Magnify Out"},
    {"magnifyIn", "Pinch Open", "Gesture: Magnify In"},
    {"pendingMinimize", "Pinch Close 2nd", "Gesture: Magnify Out Second Stage"},
    {"pendingFullscreen", "Pinch Open 2nd", "Gesture: Magnify In Second Stage"},
    {"rotateClockwise", "Rotate Clockwise", "Gesture: Rotate Clockwise"},
    {"rotateCounterClockwise", "Rotate CCW", "Gesture: Rotate Counter-Clockwise"},
    {"forceClick", "Force Click", "Gesture: Force Click"},
};

// An empty optional matches no modifier, so levels without one never count as taken or repeated.
bool sameModifier(const std::optional<GestureTriggerModifier>& a, GestureTriggerModifier b) {
  return a && static_cast<GestureTriggerModifier::Value>(*a) == static_cast<GestureTriggerModifier::Value>(b);
}

}  // namespace

std::optional<GestureType> GestureType::fromRawValue(std::string_view rawValue) {
  for (auto c : allCases)
    if (kTexts[c].raw == rawValue) return GestureType(c);
  return std::nullopt;
}

std::string_view GestureType::rawValue() const { return kTexts[value_].raw; }

std::string GestureType::localizedName() const {
  const auto& t = kTexts[value_];
  // The key is built from the stored name, so magnifyOutSecondStage is looked up as
  // "gesture.pendingMinimize"; renaming a raw text would also change its translation key.
  std::string key = std::string("gesture.") + t.raw;
  if (platform::Platform::installed() && platform::Platform::current().localizer)
    return platform::Platform::current().localizer->string(key, t.english, t.comment);
  return t.english;
}

std::vector<GestureType> GestureType::availableCases(bool includeForceClick, bool forceClickAllowed) {
  std::vector<GestureType> cases{swipeLeft,        swipeRight,      swipeUp,         swipeDown,
                                 swipeTopLeft,     swipeTopRight,   swipeBottomLeft, swipeBottomRight,
                                 magnifyOut,       magnifyOutSecondStage, magnifyIn, magnifyInSecondStage,
                                 rotateClockwise,  rotateCounterClockwise};
  if ((includeForceClick && forceClickAllowed) || ForceTouchCapability::detected()) cases.push_back(forceClick);
  return cases;
}

nlohmann::json GestureLevelConfig::encode() const {
  // Starts as an object because a default-made JSON value is null; a level without a modifier is
  // therefore written as {}.
  nlohmann::json j = nlohmann::json::object();
  if (aux) j["aux"] = std::string(aux->rawValue());
  return j;
}

// Never rejects an entry: a value that is no object, or an "aux" that is no string, also gives a
// level without modifier.
GestureLevelConfig GestureLevelConfig::decode(const nlohmann::json& json) {
  GestureLevelConfig c;
  if (json.is_object()) {
    auto it = json.find("aux");
    if (it != json.end() && it->is_string()) {
      if (auto m = GestureTriggerModifier::fromRawValue(it->get<std::string>())) c.aux = *m;
    }
  }
  return c;
}

std::vector<GestureLevel> GestureLevels::allLevels() const {
  std::vector<GestureLevel> out;
  for (std::size_t i = 0; i < levels.size(); ++i) out.push_back({static_cast<std::int64_t>(i)});
  return out;
}

// Repeats are cleared rather than erased, so the levels after them keep their index, which is what
// bindings are keyed by. For example option, option, shift, shift becomes none, option, shift,
// none.
std::vector<GestureLevelConfig> GestureLevels::normalized(std::vector<GestureLevelConfig> levels) {
  if (levels.size() > maximumCount) levels.resize(maximumCount);
  // Done before the scan for repeats, so a modifier wrongly stored on entry 0 does not cost a
  // later level the same modifier.
  if (!levels.empty()) levels[0].aux.reset();
  std::vector<GestureTriggerModifier> kept;
  for (std::size_t i = 1; i < levels.size(); ++i) {
    auto& aux = levels[i].aux;
    if (!aux) continue;
    bool repeat = std::any_of(kept.begin(), kept.end(), [&](GestureTriggerModifier k) { return sameModifier(aux, k); });
    if (repeat)
      aux.reset();
    else
      kept.push_back(*aux);
  }
  while (levels.size() < 2) levels.push_back({});
  return levels;
}

std::optional<std::int64_t> GestureLevels::levelIndex(GestureTriggerModifier forAux) const {
  for (std::size_t i = 0; i < levels.size(); ++i)
    if (sameModifier(levels[i].aux, forAux)) return static_cast<std::int64_t>(i);
  return std::nullopt;
}

// Lists, in allCases order, what the level may take: neither the modifier passed as current nor
// one held by another level.
std::vector<GestureTriggerModifier> GestureLevels::availableAuxModifiers(std::int64_t forLevel,
                                                                         GestureTriggerModifier current) const {
  std::vector<GestureTriggerModifier> out;
  for (auto m : GestureTriggerModifier::allCases) {
    if (m == static_cast<GestureTriggerModifier::Value>(current)) continue;
    bool used = false;
    // The level's own modifier is not counted as used, so it stays among the choices. With levels
    // none, option, shift, asking for level 1 still offers option but not shift.
    for (std::size_t i = 0; i < levels.size(); ++i)
      if (static_cast<std::int64_t>(i) != forLevel && sameModifier(levels[i].aux, m)) used = true;
    if (!used) out.push_back(m);
  }
  return out;
}

// Refused edits leave the levels unchanged without a report: level 0 or an index out of range, the
// trigger's own modifier, or one another level holds. An empty aux skips the last two checks and
// clears the level.
void GestureLevels::setAux(std::optional<GestureTriggerModifier> aux, std::int64_t forLevel, GestureTriggerModifier trigger) {
  if (forLevel < 1 || forLevel >= static_cast<std::int64_t>(levels.size())) return;
  if (aux) {
    if (static_cast<GestureTriggerModifier::Value>(*aux) == static_cast<GestureTriggerModifier::Value>(trigger)) return;
    for (std::size_t i = 0; i < levels.size(); ++i)
      if (static_cast<std::int64_t>(i) != forLevel && sameModifier(levels[i].aux, *aux)) return;
  }
  levels[static_cast<std::size_t>(forLevel)].aux = aux;
}

void GestureLevels::appendLevel(GestureTriggerModifier trigger) {
  if (levels.size() >= maximumCount) return;
  // The index passed is one past the last level, so no existing level is exempt and the first
  // modifier found is free everywhere.
  auto available = availableAuxModifiers(static_cast<std::int64_t>(levels.size()), trigger);
  if (available.empty()) return;
  levels.push_back(GestureLevelConfig{available.front()});
}

std::optional<std::int64_t> GestureLevels::levelIndex(std::uint64_t forFlags, GestureTriggerModifier trigger) const {
  // Drops bits outside the four modifier flags, so that other event flags cannot spoil the exact
  // comparisons below.
  const std::uint64_t held = forFlags & relevantFlags;
  if (held == trigger.eventFlags()) return 0;
  for (std::size_t i = 1; i < levels.size(); ++i) {
    const auto& aux = levels[i].aux;
    // A level on the trigger's own modifier would combine to the trigger's flags alone, which
    // already mean level 0.
    if (!aux || sameModifier(aux, trigger)) continue;
    // Exact match: with trigger 0x40000 and aux 0x80000 the held flags must be 0xC0000. A third
    // modifier, giving 0xE0000, does not select this level.
    if ((trigger.eventFlags() | aux->eventFlags()) == held) return static_cast<std::int64_t>(i);
  }
  return std::nullopt;
}

std::optional<std::int64_t> GestureLevels::levelIndexForAuxFlags(std::uint64_t flags, GestureTriggerModifier trigger) const {
  const std::uint64_t held = flags & relevantFlags;
  for (std::size_t i = 1; i < levels.size(); ++i) {
    const auto& aux = levels[i].aux;
    if (!aux || sameModifier(aux, trigger)) continue;
    if (aux->eventFlags() == held) return static_cast<std::int64_t>(i);
  }
  return std::nullopt;
}

std::optional<ActionID> GestureLevels::builtinDefaultActionID(GestureType gesture, std::int64_t level) {
  struct Defaults {
    const char* level0;
    const char* level1;
  };
  static constexpr Defaults kDefaults[] = {
      {"layout.place.preset.leftHalf", "core.screen.left"},
      {"layout.place.preset.rightHalf", "core.screen.right"},
      {"layout.place.preset.fill", "core.screen.top"},
      {"layout.place.preset.centerSixtyPercent", "core.screen.bottom"},
      {"layout.place.preset.topLeftQuarter", "core.screen.topLeft"},
      {"layout.place.preset.topRightQuarter", "core.screen.topRight"},
      {"layout.place.preset.bottomLeftQuarter", "core.screen.bottomLeft"},
      {"layout.place.preset.bottomRightQuarter", "core.screen.bottomRight"},
      {"core.window.closeWindow", "core.quick.quitApp"},
      {"core.fullscreen.entireScreen", nullptr},
      {"core.quick.quitApp", nullptr},
      {nullptr, nullptr},
      {nullptr, nullptr},
      {nullptr, nullptr},
      {nullptr, nullptr},
  };
  // Indexed by the enum value without a bounds check, so the table needs a row for each gesture,
  // even those without defaults.
  const auto& d = kDefaults[static_cast<GestureType::Value>(gesture)];
  const char* id = level == 0 ? d.level0 : level == 1 ? d.level1 : nullptr;
  if (!id) return std::nullopt;
  return ActionID(id);
}

std::optional<ActionID> GestureLevels::defaultActionID(GestureType gesture, std::int64_t level) {
  auto id = builtinDefaultActionID(gesture, level);
  if (!id) return std::nullopt;
  // The swap comes before the availability check, so the check judges the action that will really
  // be returned.
  if (WindowControlBackend::isSystemEvents() && id->rawValue() == "layout.place.preset.centerSixtyPercent")
    id = ActionID("layout.place.preset.center");
  if (!id->isAvailable()) return std::nullopt;
  return id;
}

// Keeps "nothing stored" apart from "switched off": a missing gesture or level is unbound, while
// the sentinel gives disabled with no action. Defaults are not consulted here.
GestureBindingLookup GestureLevels::boundActionID(GestureType gesture, std::int64_t level, const GestureBindingTable& table) {
  auto g = table.find(std::string(gesture.rawValue()));
  if (g == table.end()) return {};
  auto l = g->second.find(level);
  if (l == g->second.end()) return {};
  if (l->second.rawValue() == ActionID::gestureDisabledSentinel) return {GestureBindingLookup::Kind::disabled, std::nullopt};
  return {GestureBindingLookup::Kind::bound, l->second};
}

nlohmann::json GestureLevels::encode() const {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& l : levels) list.push_back(l.encode());
  return nlohmann::json{{"levels", list}};
}

GestureLevels GestureLevels::decode(const nlohmann::json& json) {
  if (!json.is_object()) throw DecodingError::typeMismatch("", "an object");
  auto it = json.find("levels");
  // A null "levels" counts as missing, whereas a broken entry inside the array is tolerated and
  // still takes up its level's position.
  if (it == json.end() || it->is_null()) throw DecodingError::keyNotFound("", "levels");
  if (!it->is_array()) throw DecodingError::typeMismatch("levels", "an array");
  std::vector<GestureLevelConfig> configs;
  for (const auto& e : *it) configs.push_back(GestureLevelConfig::decode(e));
  return GestureLevels{normalized(std::move(configs))};
}

nlohmann::json GestureLevelBinding::encode() const { return nlohmann::json{{"actionIDs", actionIDs}}; }

// Stricter than the level decoding: a missing or null "actionIDs" gives an empty binding, but a
// single value that is no string throws and nothing is returned.
GestureLevelBinding GestureLevelBinding::decode(const nlohmann::json& json) {
  GestureLevelBinding b;
  if (!json.is_object()) throw DecodingError::typeMismatch("", "an object");
  auto it = json.find("actionIDs");
  if (it == json.end() || it->is_null()) return b;
  if (!it->is_object()) throw DecodingError::typeMismatch("actionIDs", "an object");
  for (auto e = it->begin(); e != it->end(); ++e) {
    if (!e->is_string()) throw DecodingError::typeMismatch("actionIDs." + e.key(), "a string");
    b.actionIDs.emplace(e.key(), e->get<std::string>());
  }
  return b;
}

}  // namespace quillmere
