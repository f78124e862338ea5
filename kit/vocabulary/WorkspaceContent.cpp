/*
 * Hashes a workspace's content, edits its triggers, and converts it to and from JSON. Encoding and
 * decoding mirror each other: the content walks its slots in order, hands each one to the slot's
 * own encode or decode, and leaves the behaviour fields to WorkspaceBehavior, which reads and
 * writes the same flat object. Optional members are left out when absent, and a null member reads
 * as absent. Bad input throws, so a caller gets a whole value or none. The shared holder at the
 * end replaces a null pointer with one common empty content, so its accessors can dereference
 * without a check.
 */
#include "kit/vocabulary/WorkspaceContent.h"

#include <cmath>

#include "core/appearance/DecodingError.h"
#include "core/appearance/JSONReading.h"
#include "core/services/HashCombiner.h"

namespace quillmere {

namespace {

// The result points into `object`, so it is usable only while that JSON value lives. An explicit
// null counts as absent: {"desktop": null} and {} decode alike.
const nlohmann::json* optionalMember(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

// A required member that is present but null is therefore reported as a missing key, not as a
// wrong type.
const nlohmann::json& requiredMember(const nlohmann::json& object, const char* key) {
  const auto* v = optionalMember(object, key);
  if (!v) throw DecodingError::keyNotFound("", key);
  return *v;
}

// Keeps three states apart: absent or null gives nullopt, true and false give themselves. A number
// such as 1 throws and is not converted.
std::optional<bool> optionalBool(const nlohmann::json& object, const char* key) {
  const auto* v = optionalMember(object, key);
  if (!v) return std::nullopt;
  if (!v->is_boolean()) throw DecodingError::typeMismatch(key, "Bool");
  return v->get<bool>();
}

}  // namespace

std::size_t WorkspaceDesktop::hash() const {
  HashCombiner h;
  h.add(uuid).add(ordinal);
  return h.value();
}

// Equality is defaulted and picks up a new field by itself, but this list does not. A field left
// out here still gives equal slots equal hashes; it only makes unequal slots collide more often.
std::size_t WorkspaceSlot::hash() const {
  HashCombiner h;
  h.add(id).add(app).add(frameFraction).add(displayIndex);
  h.add(static_cast<int>(windowSelector.titleMatch)).add(windowSelector.titleSnapshot).add(windowSelector.titlePattern);
  h.add(recordedFrame).add(placementLayoutID).add(desktop).add(isFullScreen);
  return h.value();
}

std::size_t WorkspaceContent::hash() const {
  HashCombiner h;
  h.add(slots.size());
  for (const auto& s : slots) h.add(s);
  // The presence flag goes in before the value, so an absent topology and one with no displays
  // feed the hash differently.
  h.add(displayTopology.has_value());
  if (displayTopology) {
    h.add(displayTopology->displays.size());
    for (const auto& d : displayTopology->displays) h.add(d.frame).add(d.isPrimary).add(d.uuid).add(d.name).add(d.visibleFrame);
  }
  h.add(autoApplyOnTopologyMatch).add(launchMissingApps);
  h.add(triggers.has_value());
  if (triggers)
    for (auto t : *triggers) h.add(static_cast<int>(t));
  // -1 stands for having no policy, since the optional itself cannot be cast to int.
  h.add(nonMemberPolicy ? static_cast<int>(*nonMemberPolicy) : -1).add(automaticName);
  return h.value();
}

nlohmann::json WorkspaceSlot::encode() const {
  const auto& f = frameFraction;
  // JSON has no infinity or NaN, and the library would print either as null, which decode would
  // then take for a missing member. Throwing here stops that before anything is built.
  for (double v : {f.x, f.y, f.width, f.height})
    if (!std::isfinite(v)) throw DecodingError::dataCorrupted("frameFraction", "Unable to encode a number that is not finite");
  nlohmann::json o = nlohmann::json::object();
  o["id"] = id.uppercaseText();
  o["app"] = app;
  o["frameFraction"] = f.encode();
  o["displayIndex"] = displayIndex;
  o["windowSelector"] = windowSelector.encode();
  if (recordedFrame) o["recordedFrame"] = encodeRect(*recordedFrame, "recordedFrame");
  if (placementLayoutID) o["placementLayoutID"] = placementLayoutID->rawValue();
  if (desktop) o["desktop"] = nlohmann::json{{"uuid", desktop->uuid}, {"ordinal", desktop->ordinal}};
  if (isFullScreen) o["isFullScreen"] = *isFullScreen;
  return o;
}

WorkspaceSlot WorkspaceSlot::decode(const nlohmann::json& json) {
  coding::requireObject(json, "slots", "WorkspaceSlot");
  WorkspaceSlot s;
  const auto& id = requiredMember(json, "id");
  if (!id.is_string()) throw DecodingError::typeMismatch("id", "UUID");
  // Text that is not a UUID gets a different error from a value that is not text at all.
  auto parsed = UUID::parse(id.get<std::string>());
  if (!parsed) throw DecodingError::dataCorrupted("id", "Attempted to decode UUID from invalid UUID string.");
  s.id = *parsed;
  s.app = requiredMember(json, "app").get<AppIdentifier>();
  s.frameFraction = NormalizedRect::decode(requiredMember(json, "frameFraction"), "frameFraction");
  s.displayIndex = coding::readInt64(json, "", "displayIndex");
  s.windowSelector = WindowSelector::decode(requiredMember(json, "windowSelector"));
  if (const auto* r = optionalMember(json, "recordedFrame")) s.recordedFrame = decodeRect(*r, "recordedFrame");
  if (const auto* p = optionalMember(json, "placementLayoutID")) {
    if (!p->is_string()) throw DecodingError::typeMismatch("placementLayoutID", "String");
    s.placementLayoutID = ActionID(p->get<std::string>());
  }
  if (const auto* d = optionalMember(json, "desktop")) {
    coding::requireObject(*d, "desktop", "WorkspaceDesktop");
    s.desktop = WorkspaceDesktop{coding::readString(*d, "desktop", "uuid"), coding::readInt64(*d, "desktop", "ordinal")};
  }
  s.isFullScreen = optionalBool(json, "isFullScreen");
  return s;
}

// One of the two triggers is enough, although the setter writes both; content that decodes with
// only appLaunch still answers true.
bool WorkspaceContent::restoresWhenAppsOpen() const {
  return triggers && (triggers->count(WorkspaceTrigger::appLaunch) || triggers->count(WorkspaceTrigger::windowOpens));
}

void WorkspaceContent::setRestoresWhenAppsOpen(bool on) {
  setTrigger(WorkspaceTrigger::appLaunch, on);
  setTrigger(WorkspaceTrigger::windowOpens, on);
}

// Works on a copy and stores it at the end. Because equality tells an empty set from an absent
// one, switching a trigger on and off again from absent triggers ends at absent, equal to the
// start.
void WorkspaceContent::setTrigger(WorkspaceTrigger trigger, bool isOn) {
  std::set<WorkspaceTrigger> set = triggers.value_or(std::set<WorkspaceTrigger>{});
  set.erase(WorkspaceTrigger::displayConfiguration);
  if (isOn)
    set.insert(trigger);
  else
    set.erase(trigger);
  if (set.empty())
    triggers.reset();
  else
    triggers = std::move(set);
}

nlohmann::json WorkspaceContent::encode() const {
  nlohmann::json o = nlohmann::json::object();
  nlohmann::json list = nlohmann::json::array();
  for (const auto& s : slots) list.push_back(s.encode());
  o["slots"] = std::move(list);
  if (displayTopology) o["displayTopology"] = displayTopology->encode();
  o["autoApplyOnTopologyMatch"] = autoApplyOnTopologyMatch;
  if (launchMissingApps) o["launchMissingApps"] = *launchMissingApps;
  behavior().encodeInto(o);
  return o;
}

// Slots and the display-change switch must be present, while launchMissingApps may be missing and
// then stays unset.
WorkspaceContent WorkspaceContent::decode(const nlohmann::json& json) {
  coding::requireObject(json, "content", "WorkspaceContent");
  WorkspaceContent c;
  const auto& slots = requiredMember(json, "slots");
  if (!slots.is_array()) throw DecodingError::typeMismatch("slots", "Array");
  c.slots.reserve(slots.size());
  for (const auto& s : slots) c.slots.push_back(WorkspaceSlot::decode(s));
  if (const auto* t = optionalMember(json, "displayTopology")) c.displayTopology = DisplayTopology::decode(*t);
  const auto& autoApply = requiredMember(json, "autoApplyOnTopologyMatch");
  if (!autoApply.is_boolean()) throw DecodingError::typeMismatch("autoApplyOnTopologyMatch", "Bool");
  c.autoApplyOnTopologyMatch = autoApply.get<bool>();
  c.launchMissingApps = optionalBool(json, "launchMissingApps");
  auto b = WorkspaceBehavior::decode(json);
  c.triggers = std::move(b.triggers);
  c.nonMemberPolicy = b.nonMemberPolicy;
  c.automaticName = b.automaticName;
  return c;
}

}  // namespace quillmere

namespace quillmere {

namespace {
// Built once on first use, with thread-safe initialisation by the language. Default-constructed
// holders share this one allocation, and comparing two of them ends at the pointer check.
const std::shared_ptr<const WorkspaceContent>& emptyContent() {
  static const std::shared_ptr<const WorkspaceContent> value = std::make_shared<const WorkspaceContent>();
  return value;
}
}  // namespace

SharedWorkspaceContent::SharedWorkspaceContent() : content_(emptyContent()) {}
SharedWorkspaceContent::SharedWorkspaceContent(std::shared_ptr<const WorkspaceContent> content)
    : content_(content ? std::move(content) : emptyContent()) {}

}  // namespace quillmere
