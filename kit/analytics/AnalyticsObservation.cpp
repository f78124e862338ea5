/*
 * Converts the stored observation to and from JSON and compares two of them. Writing leaves out
 * absent fields; reading runs each member through a small typed reader that throws Unreadable on a
 * mismatch. fromJSON catches that exception, so one bad member discards the whole value and
 * callers get an empty optional.
 */
#include "kit/analytics/AnalyticsObservation.h"

namespace quillmere {

namespace {

// Thrown by the readers below and caught in fromJSON; it carries no detail because the caller
// learns only that reading failed.
struct Unreadable {};

// The member when present and not null.
const nlohmann::json* member(const nlohmann::json& object, const char* name) {
  auto it = object.find(name);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

// Accepts whole-number JSON values only, so 3.0 is refused. The parser holds non-negative numbers
// as unsigned, hence the range test: 9223372036854775807 passes, while 9223372036854775808 would
// not fit the signed result.
std::int64_t integer(const nlohmann::json& j) {
  if (!j.is_number_integer()) throw Unreadable{};
  if (j.is_number_unsigned() && j.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) throw Unreadable{};
  return j.get<std::int64_t>();
}
std::string text(const nlohmann::json& j) {
  if (!j.is_string()) throw Unreadable{};
  return j.get<std::string>();
}
bool boolean(const nlohmann::json& j) {
  if (!j.is_boolean()) throw Unreadable{};
  return j.get<bool>();
}
AnalyticsPermissionStatus status(const nlohmann::json& j) {
  auto s = AnalyticsPermissionStatus::fromRawValue(text(j));
  if (!s) throw Unreadable{};
  return *s;
}

template <class T, class Read>
void readOptional(const nlohmann::json& object, const char* name, std::optional<T>& into, Read read) {
  // A missing or null member leaves the field as it was, which is empty in a fresh observation.
  if (const auto* j = member(object, name)) into = read(*j);
}

// Only absence is caught here. A null member is returned and then refused by the typed reader,
// unlike in readOptional, where null counts as absent.
const nlohmann::json& required(const nlohmann::json& object, const char* name) {
  auto it = object.find(name);
  if (it == object.end()) throw Unreadable{};
  return *it;
}

}  // namespace

nlohmann::json AnalyticsObservation::toJSON() const {
  nlohmann::json o = nlohmann::json::object();
  if (firstObservedAt) o["firstObservedAt"] = *firstObservedAt;
  if (origin) o["origin"] = *origin;
  if (appVersion) o["appVersion"] = *appVersion;
  if (appBuild) o["appBuild"] = *appBuild;
  if (accessibility) o["accessibility"] = std::string(accessibility->rawValue());
  if (screenRecording) o["screenRecording"] = std::string(screenRecording->rawValue());
  if (appEnabled) o["appEnabled"] = *appEnabled;
  if (windowContentsEnabled) o["windowContentsEnabled"] = *windowContentsEnabled;
  if (process) {
    // The library turns a list of pairs that each start with a string into an object, so this
    // makes four named members. All four are written together because fromJSON requires them
    // together.
    o["process"] = {{"launchID", process->launchID},
                    {"elapsedSeconds", process->elapsedSeconds},
                    {"observedAt", process->observedAt},
                    {"exitObserved", process->exitObserved}};
  }
  return o;
}

std::optional<AnalyticsObservation> AnalyticsObservation::fromJSON(const nlohmann::json& json) {
  if (!json.is_object()) return std::nullopt;
  try {
    AnalyticsObservation o;
    readOptional(json, "firstObservedAt", o.firstObservedAt, integer);
    readOptional(json, "origin", o.origin, text);
    readOptional(json, "appVersion", o.appVersion, text);
    readOptional(json, "appBuild", o.appBuild, text);
    readOptional(json, "accessibility", o.accessibility, status);
    readOptional(json, "screenRecording", o.screenRecording, status);
    readOptional(json, "appEnabled", o.appEnabled, boolean);
    readOptional(json, "windowContentsEnabled", o.windowContentsEnabled, boolean);
    // A null "process" counts as absent, but any other value that is not an object makes the
    // observation unreadable.
    if (const auto* p = member(json, "process")) {
      if (!p->is_object()) return std::nullopt;
      AnalyticsProcessSummary summary;
      summary.launchID = text(required(*p, "launchID"));
      summary.elapsedSeconds = integer(required(*p, "elapsedSeconds"));
      summary.observedAt = integer(required(*p, "observedAt"));
      summary.exitObserved = boolean(required(*p, "exitObserved"));
      o.process = std::move(summary);
    }
    return o;
  } catch (const Unreadable&) {
    return std::nullopt;
  }
}

// Optionals are compared as such, so an absent appEnabled differs from one that is present and
// false.
bool operator==(const AnalyticsObservation& a, const AnalyticsObservation& b) {
  return a.firstObservedAt == b.firstObservedAt && a.origin == b.origin && a.appVersion == b.appVersion &&
         a.appBuild == b.appBuild && a.accessibility == b.accessibility && a.screenRecording == b.screenRecording &&
         a.appEnabled == b.appEnabled && a.windowContentsEnabled == b.windowContentsEnabled && a.process == b.process;
}

}  // namespace quillmere
