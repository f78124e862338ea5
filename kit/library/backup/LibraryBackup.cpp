/*
 * Builds a backup from a library snapshot, writes it as JSON, reads it back, and words the errors
 * of a refused file. The constructor flattens the snapshot into plain texts and sorted lists,
 * toJSON() turns those into a document and encoded() into bytes; fromJSON() goes the other way.
 * Reading stops at the first member of the wrong form by throwing. It checks form only: the
 * version number, repeated ids and references between objects are left to the caller.
 */
#include "kit/library/backup/LibraryBackup.h"

#include <algorithm>
#include <cmath>

#include "core/appearance/DecodingError.h"
#include "core/appearance/JSONReading.h"
#include "kit/library/store/LibraryRuntimeSnapshot.h"
#include "kit/vocabulary/LibraryNames.h"

namespace quillmere {

namespace {

// What text, found and expected hold depends on the kind, as the factories of LibraryBackupError
// set them. A kind value outside the enum falls through the switch to the last return.
std::string describe(LibraryBackupError::Kind kind, const std::string& text, std::int64_t found, std::int64_t expected) {
  using Kind = LibraryBackupError::Kind;
  switch (kind) {
    case Kind::unsupportedVersion:
      return "the file is of backup format version " + std::to_string(found) + " (this version reads " + std::to_string(expected) + ")";
    case Kind::danglingReference: return "the file refers to " + text + ", which neither the file nor this version defines";
    case Kind::duplicate: return "the file holds " + text + " more than once";
    case Kind::malformed: return "the file is not a library backup";
    case Kind::emptyIdentifier: return "the file holds the id " + text + " without its name part";
    case Kind::layoutOutsideGrid: return "the layout " + text + " is not whole cells of the grid";
    case Kind::workspaceTooLarge: {
      // text: "<action id> slots|displays"
      const std::size_t space = text.rfind(' ');
      // The split is at the last space, so an id that itself holds spaces stays whole:
      // "workspace.place.A displays" gives the id workspace.place.A and the word displays. Without
      // a space the whole text is the id and the word is slots.
      const std::string id = text.substr(0, space);
      const std::string what = space == std::string::npos ? "slots" : text.substr(space + 1);
      // A negative count becomes 0 first; cast straight to an unsigned size it would turn into a
      // huge number.
      auto grouped = [](std::int64_t n) { return LibraryNames::grouped(static_cast<std::size_t>(std::max<std::int64_t>(n, 0))); };
      return "workspace " + id + " has " + grouped(found) + " " + what + " (at most " + grouped(expected) + ")";
    }
    case Kind::textTooLong: return "a text of " + text + " is too long";
  }
  return "the file is not a library backup";
}

}  // namespace

// The base class is initialised before the members, so describe() reads the text before it is
// moved into text_. A given reason replaces the described sentence, and for the malformed kind it
// follows a fixed opening; textTooLong always gives one.
LibraryBackupError::LibraryBackupError(Kind kind, std::string text, std::int64_t found, std::int64_t expected, std::string reason)
    : std::runtime_error(reason.empty()                   ? describe(kind, text, found, expected)
                         : kind == Kind::malformed        ? "the file is not a library backup: " + reason
                                                          : reason),
      kind_(kind),
      text_(std::move(text)),
      found_(found),
      expected_(expected) {}

// MARK: building from a snapshot

LibraryBackup::LibraryBackup(const LibraryRuntimeSnapshot& s) {
  version = currentVersion;

  // The entries are pointers into the snapshot, so sorting copies no layout. Oldest comes first,
  // and equal times are settled by the id, which makes the order independent of how the container
  // iterates.
  std::vector<std::pair<const ActionID*, const LibraryRuntimeSnapshot::CustomLayout*>> layoutEntries;
  for (const auto& [id, layout] : s.customLayouts) layoutEntries.emplace_back(&id, &layout);
  std::sort(layoutEntries.begin(), layoutEntries.end(), [](const auto& a, const auto& b) {
    if (a.second->createdAt != b.second->createdAt) return a.second->createdAt < b.second->createdAt;
    return a.first->rawValue() < b.first->rawValue();
  });
  for (const auto& [id, layout] : layoutEntries) layouts.push_back({id->rawValue(), layout->name, layout->gridRect});

  std::vector<const LibraryRuntimeSnapshot::Workspace*> workspaceEntries;
  for (const auto& w : s.workspaces) workspaceEntries.push_back(&w);
  // The sort is stable, so two entries equal in both time and id keep their snapshot order.
  std::stable_sort(workspaceEntries.begin(), workspaceEntries.end(), [](const auto* a, const auto* b) {
    if (a->createdAt != b->createdAt) return a->createdAt < b->createdAt;
    return a->actionID.rawValue() < b->actionID.rawValue();
  });
  for (const auto* w : workspaceEntries) workspaces.push_back({w->actionID.rawValue(), w->name, w->content});

  // Built-in cycles are left out here. The user's own are ordered by their sort order, then by id
  // when two share the same one.
  std::vector<std::pair<const ActionID*, const LibraryRuntimeSnapshot::CycleEntry*>> cycleEntries;
  for (const auto& [id, cycle] : s.cycles)
    if (!cycle.isBuiltin) cycleEntries.emplace_back(&id, &cycle);
  std::sort(cycleEntries.begin(), cycleEntries.end(), [](const auto& a, const auto& b) {
    if (a.second->sortOrder != b.second->sortOrder) return a.second->sortOrder < b.second->sortOrder;
    return a.first->rawValue() < b.first->rawValue();
  });
  for (const auto& [id, cycle] : cycleEntries) {
    // Members keep the cycle's own order; only the cycles themselves are sorted.
    CycleDTO dto{id->rawValue(), cycle->name, cycle->sortOrder, {}};
    for (const auto& m : cycle->memberIDs) dto.members.push_back(m.rawValue());
    cycles.push_back(std::move(dto));
  }

  for (const auto& a : s.paletteConfig.orderedActionIDs) palette.actions.push_back(a.rawValue());
  palette.customRelativeX = s.paletteConfig.customRelativeX;
  palette.customRelativeY = s.paletteConfig.customRelativeY;
  palette.followsMouse = s.paletteConfig.followsMouse;

  // The cast keeps the bits of the flag word: a 64-bit word with its top bit set is stored as a
  // negative number.
  for (const auto& [id, shortcut] : s.shortcutBindings)
    shortcuts[id.rawValue()] = ShortcutDTO{shortcut.keyCode, static_cast<std::int64_t>(shortcut.modifierFlags)};

  for (const auto& [gesture, levels] : s.gestureMappings) {
    // Taking the reference creates the gesture's entry before the inner loop, so a gesture without
    // levels is kept with an empty map. Levels become texts because JSON keys are texts, and they
    // sort as such: "10" comes before "2".
    auto& out = gestures.bindings[gesture];
    for (const auto& [level, id] : levels) out[std::to_string(level)] = id.rawValue();
  }
  // The position in the list is the level number, so a level without an extra modifier must still
  // add an empty entry; skipping it would shift the later levels down.
  for (const auto& level : s.gestureLevels.levels)
    gestures.levels.push_back(level.aux ? std::optional<std::string>(std::string(level.aux->rawValue())) : std::nullopt);

  // Only the inherited texts are filled from the settings; the optional members of older files
  // stay empty.
  triggerSettings = TriggerSettingsDTO::of(s.triggerSettings);
  static_cast<BehaviorSettings&>(behavior) = s.behavior;
  // toJSON() writes switcherEnabled only when this mark is set, and copying the base settings does
  // not set it.
  behavior.hasSwitcherEnabled = true;
}

// MARK: writing

namespace {

using nlohmann::json;

// The JSON library would write NaN or an infinity as null without failing. Reading takes null as
// absent, so the palette position would then be refused as missing and the preview delay would
// silently become its default.
json finite(double v, const char* what) {
  if (!std::isfinite(v)) throw LibraryBackupEncodingError(std::string("cannot write a number that is not finite: ") + what);
  return v;
}

}  // namespace

json LibraryBackup::toJSON() const {
  json doc = json::object();
  doc["version"] = version;

  // Starting from an explicit empty array matters: a default json value is null, and a library
  // without layouts would then write null, which fromJSON() refuses for this required member.
  json layoutList = json::array();
  for (const auto& l : layouts) layoutList.push_back({{"actionID", l.actionID}, {"name", l.name}, {"gridRect", l.gridRect.encode()}});
  doc["layouts"] = std::move(layoutList);

  json workspaceList = json::array();
  for (const auto& w : workspaces) {
    json content;
    try {
      content = w.content.encode();
    } catch (const DecodingError& e) {
      // Rethrown as the encoding error, so that a caller of encoded() has a single type to catch
      // for a value that cannot be written.
      throw LibraryBackupEncodingError(std::string("cannot write a number that is not finite: ") + e.what());
    }
    workspaceList.push_back({{"actionID", w.actionID}, {"name", w.name}, {"content", std::move(content)}});
  }
  doc["workspaces"] = std::move(workspaceList);

  json cycleList = json::array();
  // The library turns a braced list of pairs that each start with a text into an object, so each
  // cycle becomes one object and not nested arrays.
  for (const auto& c : cycles)
    cycleList.push_back({{"actionID", c.actionID}, {"name", c.name}, {"sortOrder", c.sortOrder}, {"members", c.members}});
  doc["cycles"] = std::move(cycleList);

  doc["palette"] = {{"actions", palette.actions},
                    {"customRelativeX", finite(palette.customRelativeX, "palette.customRelativeX")},
                    {"customRelativeY", finite(palette.customRelativeY, "palette.customRelativeY")},
                    {"followsMouse", palette.followsMouse}};

  // The action ids are the keys. As with the lists, an explicit empty object keeps a library
  // without shortcuts from writing null.
  json shortcutMap = json::object();
  for (const auto& [id, s] : shortcuts) shortcutMap[id] = {{"keyCode", s.keyCode}, {"modifierFlags", s.modifierFlags}};
  doc["shortcuts"] = std::move(shortcutMap);

  json bindings = json::object();
  for (const auto& [gesture, levels] : gestures.bindings) {
    // A gesture without levels is written as {}, and fromJSON() gives it back as an empty map.
    json inner = json::object();
    for (const auto& [level, id] : levels) inner[level] = id;
    bindings[gesture] = std::move(inner);
  }
  json levelList = json::array();
  // An empty entry is written as null to hold its level's place.
  for (const auto& l : gestures.levels) levelList.push_back(l ? json(*l) : json(nullptr));
  doc["gestures"] = {{"bindings", std::move(bindings)}, {"levels", std::move(levelList)}};

  const auto& t = triggerSettings;
  json triggers = {{"gestureTriggerModifier", t.gestureTriggerModifier},
                   {"triggerKeyboardEnabled", t.triggerKeyboardEnabled},
                   {"triggerHotkeyEnabled", t.triggerHotkeyEnabled},
                   {"triggerTrackpadGestureEnabled", t.triggerTrackpadGestureEnabled},
                   {"triggerMouseGestureEnabled", t.triggerMouseGestureEnabled},
                   {"triggerPaletteEnabled", t.triggerPaletteEnabled},
                   {"gesturePresentation", t.gesturePresentation},
                   {"keyboardPresentation", t.keyboardPresentation},
                   {"palettePresentation", t.palettePresentation}};
  // These four are empty in a backup built from a snapshot. One read from a document that had them
  // carries them, and they are then written back.
  if (t.gestureTiming) triggers["gestureTiming"] = *t.gestureTiming;
  if (t.gestureShowsOutline) triggers["gestureShowsOutline"] = *t.gestureShowsOutline;
  if (t.keyboardShowsOutline) triggers["keyboardShowsOutline"] = *t.keyboardShowsOutline;
  if (t.paletteShowsOutline) triggers["paletteShowsOutline"] = *t.paletteShowsOutline;
  doc["triggerSettings"] = std::move(triggers);

  const auto& b = behavior;
  json behaviorObject = {{"linkedResizeEnabled", b.linkedResizeEnabled},
                         {"pinchToCloseEnabled", b.pinchToCloseEnabled},
                         {"dockGesturesEnabled", b.dockGesturesEnabled},
                         {"dockPreviewsEnabled", b.dockPreviewsEnabled},
                         {"gestureHapticsEnabled", b.gestureHapticsEnabled},
                         {"paletteHapticsEnabled", b.paletteHapticsEnabled},
                         {"dockGestureHapticsEnabled", b.dockGestureHapticsEnabled},
                         {"dockPreviewHapticsEnabled", b.dockPreviewHapticsEnabled},
                         {"dockPreviewShowDelay", finite(b.dockPreviewShowDelay, "behavior.dockPreviewShowDelay")}};
  // A document read without this member is written without it again, even though the switch itself
  // then holds the default.
  if (b.hasSwitcherEnabled) behaviorObject["switcherEnabled"] = b.switcherEnabled;
  doc["behavior"] = std::move(behaviorObject);
  return doc;
}

std::string LibraryBackup::encoded() const {
  // nlohmann's objects keep their members sorted by key at every level; indent 2 with a final newline.
  try {
    // dump() in its default mode throws on invalid UTF-8 instead of replacing it. An encoding
    // error thrown by toJSON() is not a JSON library exception, so it passes through with its own
    // message.
    return toJSON().dump(2) + "\n";
  } catch (const nlohmann::json::exception& e) {
    // A text that is not UTF-8 cannot be written faithfully.
    throw LibraryBackupEncodingError(e.what());
  }
}

// MARK: reading

namespace {

// The result points into the given object and is good only while that document lives.
const json* optionalMember(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

// Null counts as missing here too, so a required member set to null is reported as not found and
// not as a wrong type.
const json& required(const json& object, const char* key) {
  const json* v = optionalMember(object, key);
  if (!v) throw DecodingError::keyNotFound("", key);
  return *v;
}

// The type test is passed in as a pointer to a json member function. Once it holds, the get of the
// matching type in the readers below cannot fail.
const json& requiredOf(const json& object, const char* key, bool (json::*is)() const noexcept, const char* type) {
  const json& v = required(object, key);
  if (!(v.*is)()) throw DecodingError::typeMismatch(key, type);
  return v;
}

std::string readText(const json& object, const char* key) { return requiredOf(object, key, &json::is_string, "String").get<std::string>(); }
bool readBool(const json& object, const char* key) { return requiredOf(object, key, &json::is_boolean, "Bool").get<bool>(); }
// Integers pass the number test as well, so a position written as 1 reads as 1.0.
double readNumber(const json& object, const char* key) { return requiredOf(object, key, &json::is_number, "Double").get<double>(); }
std::int64_t readInteger(const json& object, const char* key) {
  // Called for its check alone: a missing or null member is reported as not found before the
  // integer reader sees it.
  required(object, key);
  return coding::readInt64(object, "", key);
}

// An absent member gives none, but one of another type throws, so a damaged switch never passes
// for a default.
std::optional<bool> optionalBool(const json& object, const char* key) {
  const json* v = optionalMember(object, key);
  if (!v) return std::nullopt;
  if (!v->is_boolean()) throw DecodingError::typeMismatch(key, "Bool");
  return v->get<bool>();
}

// One element that is not a text fails the whole list, and the error names the list, not the
// element's place. An empty array gives an empty list.
std::vector<std::string> readTextArray(const json& object, const char* key) {
  const json& list = requiredOf(object, key, &json::is_array, "Array");
  std::vector<std::string> out;
  out.reserve(list.size());
  for (const auto& e : list) {
    if (!e.is_string()) throw DecodingError::typeMismatch(key, "String");
    out.push_back(e.get<std::string>());
  }
  return out;
}

// Returns its argument, so a check can wrap the lookup whose result it passes on; what is the name
// the error carries.
const json& object(const json& value, const char* what) {
  if (!value.is_object()) throw DecodingError::typeMismatch(what, "an object");
  return value;
}

}  // namespace

LibraryBackup LibraryBackup::fromJSON(const json& doc) {
  object(doc, "document");
  LibraryBackup b;
  // The number is only stored; a document of another version is still read by the rules below.
  b.version = readInteger(doc, "version");

  // Entries are added in file order and not compared, so two layouts with the same id both end up
  // in the list.
  for (const auto& l : requiredOf(doc, "layouts", &json::is_array, "Array")) {
    object(l, "layout");
    b.layouts.push_back({readText(l, "actionID"), readText(l, "name"), GridRect::decode(required(l, "gridRect"), "gridRect")});
  }
  for (const auto& w : requiredOf(doc, "workspaces", &json::is_array, "Array")) {
    object(w, "workspace");
    b.workspaces.push_back({readText(w, "actionID"), readText(w, "name"), WorkspaceContent::decode(required(w, "content"))});
  }

  const json& p = object(required(doc, "palette"), "palette");
  b.palette.actions = readTextArray(p, "actions");
  b.palette.customRelativeX = readNumber(p, "customRelativeX");
  b.palette.customRelativeY = readNumber(p, "customRelativeY");
  b.palette.followsMouse = readBool(p, "followsMouse");

  const json& shortcutMap = object(required(doc, "shortcuts"), "shortcuts");
  // The iterator is used directly because a range loop over a json object gives the values without
  // their keys. The keys are taken as they stand, without a check that they are action ids.
  for (auto it = shortcutMap.begin(); it != shortcutMap.end(); ++it) {
    const json& s = object(*it, "shortcut");
    b.shortcuts[it.key()] = ShortcutDTO{readInteger(s, "keyCode"), readInteger(s, "modifierFlags")};
  }

  const json& g = object(required(doc, "gestures"), "gestures");
  const json& bindings = object(required(g, "bindings"), "bindings");
  for (auto it = bindings.begin(); it != bindings.end(); ++it) {
    const json& inner = object(*it, "bindings");
    // As in the constructor, the entry is made before its levels are read, so an empty object
    // survives reading and writing. The level keys stay texts and are not checked to be numbers.
    auto& out = b.gestures.bindings[it.key()];
    for (auto level = inner.begin(); level != inner.end(); ++level) {
      if (!level->is_string()) throw DecodingError::typeMismatch("bindings", "String");
      out[level.key()] = level->get<std::string>();
    }
  }
  // Null is a valid entry here, unlike in the other lists: [null, "a"] gives two levels, the first
  // without a modifier and the second with a.
  for (const auto& l : requiredOf(g, "levels", &json::is_array, "Array")) {
    if (l.is_null())
      b.gestures.levels.push_back(std::nullopt);
    else if (l.is_string())
      b.gestures.levels.push_back(l.get<std::string>());
    else
      throw DecodingError::typeMismatch("levels", "String");
  }

  const json& t = object(required(doc, "triggerSettings"), "triggerSettings");
  auto& ts = b.triggerSettings;
  // The presentation and modifier names are accepted as any text. These nine members are required,
  // while the four after them may be absent.
  ts.gestureTriggerModifier = readText(t, "gestureTriggerModifier");
  ts.triggerKeyboardEnabled = readBool(t, "triggerKeyboardEnabled");
  ts.triggerHotkeyEnabled = readBool(t, "triggerHotkeyEnabled");
  ts.triggerTrackpadGestureEnabled = readBool(t, "triggerTrackpadGestureEnabled");
  ts.triggerMouseGestureEnabled = readBool(t, "triggerMouseGestureEnabled");
  ts.triggerPaletteEnabled = readBool(t, "triggerPaletteEnabled");
  ts.gesturePresentation = readText(t, "gesturePresentation");
  ts.keyboardPresentation = readText(t, "keyboardPresentation");
  ts.palettePresentation = readText(t, "palettePresentation");
  if (const json* v = optionalMember(t, "gestureTiming")) {
    if (!v->is_string()) throw DecodingError::typeMismatch("gestureTiming", "String");
    ts.gestureTiming = v->get<std::string>();
  }
  ts.gestureShowsOutline = optionalBool(t, "gestureShowsOutline");
  ts.keyboardShowsOutline = optionalBool(t, "keyboardShowsOutline");
  ts.paletteShowsOutline = optionalBool(t, "paletteShowsOutline");

  const json& be = object(required(doc, "behavior"), "behavior");
  auto& bh = b.behavior;
  // One default object supplies the fallback for every absent switch, so the defaults are stated
  // only where the type is defined.
  const BehaviorDTO defaults;
  bh.linkedResizeEnabled = optionalBool(be, "linkedResizeEnabled").value_or(defaults.linkedResizeEnabled);
  bh.pinchToCloseEnabled = optionalBool(be, "pinchToCloseEnabled").value_or(defaults.pinchToCloseEnabled);
  bh.dockGesturesEnabled = optionalBool(be, "dockGesturesEnabled").value_or(defaults.dockGesturesEnabled);
  bh.dockPreviewsEnabled = optionalBool(be, "dockPreviewsEnabled").value_or(defaults.dockPreviewsEnabled);
  // Each haptics switch the file lacks takes the legacy switch, else its default.
  const auto legacy = optionalBool(be, kSingleHapticsSwitchKey);
  // The switch's own value wins, then the legacy one, then the default. With enableHapticFeedback
  // false and gestureHapticsEnabled true, the gesture switch is on and the other three are off.
  auto haptics = [&](const char* key, bool fallback) { return optionalBool(be, key).value_or(legacy.value_or(fallback)); };
  bh.gestureHapticsEnabled = haptics("gestureHapticsEnabled", defaults.gestureHapticsEnabled);
  bh.paletteHapticsEnabled = haptics("paletteHapticsEnabled", defaults.paletteHapticsEnabled);
  bh.dockGestureHapticsEnabled = haptics("dockGestureHapticsEnabled", defaults.dockGestureHapticsEnabled);
  bh.dockPreviewHapticsEnabled = haptics("dockPreviewHapticsEnabled", defaults.dockPreviewHapticsEnabled);
  // Only an absent or null delay takes the default; a text in its place fails the document.
  if (const json* v = optionalMember(be, "dockPreviewShowDelay")) {
    if (!v->is_number()) throw DecodingError::typeMismatch("dockPreviewShowDelay", "Double");
    bh.dockPreviewShowDelay = v->get<double>();
  } else {
    bh.dockPreviewShowDelay = defaults.dockPreviewShowDelay;
  }
  // Kept as an optional until both members are set, since the value alone cannot tell an absent
  // switch from one that equals the default.
  const auto switcher = optionalBool(be, "switcherEnabled");
  bh.switcherEnabled = switcher.value_or(defaults.switcherEnabled);
  bh.hasSwitcherEnabled = switcher.has_value();

  // Unlike layouts and workspaces, the cycles may be absent, which leaves the list empty. A
  // present value that is not an array still fails.
  if (const json* list = optionalMember(doc, "cycles")) {
    if (!list->is_array()) throw DecodingError::typeMismatch("cycles", "Array");
    for (const auto& c : *list) {
      object(c, "cycle");
      b.cycles.push_back({readText(c, "actionID"), readText(c, "name"), readInteger(c, "sortOrder"), readTextArray(c, "members")});
    }
  }
  return b;
}

}  // namespace quillmere
