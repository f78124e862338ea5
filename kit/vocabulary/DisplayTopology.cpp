/*
 * Stores display layouts as JSON and compares them in two ways. hasSameDisplays is tolerant: it
 * accepts matching uuids or, failing that, nearly equal frames. configurationSignature is exact,
 * so any change of frame, uuid or primary mark gives a different signature. Encoding and decoding
 * share the rectangle helpers and report bad data by throwing DecodingError.
 */
#include "kit/vocabulary/DisplayTopology.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "core/appearance/DecodingError.h"
#include "core/services/HashCombiner.h"

namespace quillmere {

nlohmann::json encodeRect(const platform::Rect& r, const char* path) {
  // Checked here because the JSON library would write NaN or infinity as null, which decodeRect
  // then refuses.
  for (double v : {r.origin.x, r.origin.y, r.size.width, r.size.height})
    if (!std::isfinite(v)) throw DecodingError::dataCorrupted(path, "Unable to encode a number that is not finite");
  return nlohmann::json::array({nlohmann::json::array({r.origin.x, r.origin.y}),
                                nlohmann::json::array({r.size.width, r.size.height})});
}

platform::Rect decodeRect(const nlohmann::json& json, const char* path) {
  auto pair = [&](const nlohmann::json& p) {
    // The size test must precede the indexing, since reading past the end of a const JSON array is
    // undefined. Integers are accepted as well as fractions.
    if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
      throw DecodingError::typeMismatch(path, "a pair of numbers");
    return std::pair<double, double>(p[0].get<double>(), p[1].get<double>());
  };
  if (!json.is_array() || json.size() != 2) throw DecodingError::typeMismatch(path, "a rectangle");
  auto [x, y] = pair(json[0]);
  auto [w, h] = pair(json[1]);
  return platform::Rect(x, y, w, h);
}

nlohmann::json DisplayTopology::encode() const {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& d : displays) {
    nlohmann::json o = nlohmann::json::object();
    o["frame"] = encodeRect(d.frame, "frame");
    o["isPrimary"] = d.isPrimary;
    if (d.uuid) o["uuid"] = *d.uuid;
    if (d.name) o["name"] = *d.name;
    if (d.visibleFrame) o["visibleFrame"] = encodeRect(*d.visibleFrame, "visibleFrame");
    list.push_back(std::move(o));
  }
  // A topology without displays still writes "displays": [], which decode accepts, whereas a
  // missing or null list throws.
  return nlohmann::json{{"displays", std::move(list)}};
}

DisplayTopology DisplayTopology::decode(const nlohmann::json& json) {
  if (!json.is_object()) throw DecodingError::typeMismatch("", "DisplayTopology as a JSON object");
  auto list = json.find("displays");
  if (list == json.end() || list->is_null()) throw DecodingError::keyNotFound("", "displays");
  if (!list->is_array()) throw DecodingError::typeMismatch("displays", "Array");
  DisplayTopology t;
  for (const auto& o : *list) {
    if (!o.is_object()) throw DecodingError::typeMismatch("displays", "DisplayInfo as a JSON object");
    DisplayInfo d;
    auto frame = o.find("frame");
    if (frame == o.end() || frame->is_null()) throw DecodingError::keyNotFound("displays", "frame");
    d.frame = decodeRect(*frame, "frame");
    auto primary = o.find("isPrimary");
    if (primary == o.end() || primary->is_null()) throw DecodingError::keyNotFound("displays", "isPrimary");
    if (!primary->is_boolean()) throw DecodingError::typeMismatch("isPrimary", "Bool");
    d.isPrimary = primary->get<bool>();
    // Both optional texts follow one rule: missing or null leaves the field absent, and any other
    // non-string throws.
    for (auto [key, field] : {std::pair{"uuid", &d.uuid}, std::pair{"name", &d.name}}) {
      auto it = o.find(key);
      if (it == o.end() || it->is_null()) continue;
      if (!it->is_string()) throw DecodingError::typeMismatch(key, "String");
      *field = it->get<std::string>();
    }
    if (auto vf = o.find("visibleFrame"); vf != o.end() && !vf->is_null()) d.visibleFrame = decodeRect(*vf, "visibleFrame");
    t.displays.push_back(std::move(d));
  }
  return t;
}

bool DisplayTopology::hasSameDisplays(const DisplayTopology& saved) const {
  // With equal counts, pairing every saved display below also uses up every display here, so no
  // leftover check is needed.
  if (displays.size() != saved.displays.size()) return false;
  auto hasUUID = [](const DisplayInfo& d) { return d.uuid.has_value(); };
  if (std::all_of(displays.begin(), displays.end(), hasUUID) &&
      std::all_of(saved.displays.begin(), saved.displays.end(), hasUUID)) {
    // Sorting makes the listing order irrelevant. When the uuids match, frames and primary marks
    // are not compared, so a rearranged or resized set still counts as the same.
    auto sortedUUIDs = [](const std::vector<DisplayInfo>& list) {
      std::vector<std::string> out;
      for (const auto& d : list) out.push_back(*d.uuid);
      std::sort(out.begin(), out.end());
      return out;
    };
    // Different uuids alone never answer false: the same displays may report new ones.
    if (sortedUUIDs(displays) == sortedUUIDs(saved.displays)) return true;
  }
  // Each value is tested separately and the limit is inclusive: a saved x of 1440 matches 1448 but
  // not 1449.
  auto near = [](const DisplayInfo& a, const DisplayInfo& b) {
    const auto& f = a.frame;
    const auto& g = b.frame;
    return std::abs(f.x() - g.x()) <= kSameDisplayTolerance && std::abs(f.y() - g.y()) <= kSameDisplayTolerance &&
           std::abs(f.width() - g.width()) <= kSameDisplayTolerance &&
           std::abs(f.height() - g.height()) <= kSameDisplayTolerance && a.isPrimary == b.isPrimary;
  };
  std::vector<const DisplayInfo*> unpaired;
  for (const auto& d : displays) unpaired.push_back(&d);
  for (const auto& b : saved.displays) {
    auto match = std::find_if(unpaired.begin(), unpaired.end(), [&](const DisplayInfo* a) { return near(*a, b); });
    if (match == unpaired.end()) return false;
    // Removing the match keeps one display from standing in for two saved ones, such as mirrored
    // displays with equal frames.
    unpaired.erase(match);
  }
  return true;
}

bool operator<(const DisplayTopology::ConfigurationSignature::Entry& a,
               const DisplayTopology::ConfigurationSignature::Entry& b) {
  if (a.isPrimary != b.isPrimary) return a.isPrimary;
  // A named string is needed because std::tie binds only to lvalues; it also lets the conditional
  // yield a reference without copying the uuid.
  const std::string noUUID;
  return std::tie(a.uuid ? *a.uuid : noUUID, a.x, a.y, a.width, a.height) <
         std::tie(b.uuid ? *b.uuid : noUUID, b.x, b.y, b.width, b.height);
}

std::size_t DisplayTopology::ConfigurationSignature::hash() const {
  HashCombiner h;
  // Entries are hashed in stored order, so equal sets hash alike only because
  // configurationSignature sorts them first.
  h.add(entries.size());
  for (const auto& e : entries) {
    h.add(e.uuid);
    for (double v : {e.x, e.y, e.width, e.height}) h.add(v);
    h.add(e.isPrimary);
  }
  return h.value();
}

DisplayTopology::ConfigurationSignature DisplayTopology::configurationSignature() const {
  ConfigurationSignature signature;
  for (const auto& d : displays)
    signature.entries.push_back({d.uuid, d.frame.minX(), d.frame.minY(), d.frame.width(), d.frame.height(), d.isPrimary});
  // Sorting lets signatures compare equal when the system lists the same displays in another
  // order. Names and visible frames are left out, so a change in those alone goes unnoticed.
  std::sort(signature.entries.begin(), signature.entries.end());
  return signature;
}

}  // namespace quillmere
