/*
 * Reads single members out of a JSON object for the decode functions. Each typed reader first gets
 * the member through requireMember, then checks its JSON type before converting, so nlohmann's own
 * lenient number conversions never apply. Errors carry a dotted path built by childPath.
 */
#include "core/appearance/JSONReading.h"

#include <limits>

namespace quillmere::coding {

std::string childPath(const std::string& path, const char* key) {
  // No dot is put in front at the top level: "" and "x" give "x", while "frame" and "x" give
  // "frame.x".
  return path.empty() ? std::string(key) : path + "." + key;
}

const nlohmann::json& requireObject(const nlohmann::json& value, const std::string& path, const char* typeName) {
  if (!value.is_object()) throw DecodingError::typeMismatch(path, std::string(typeName) + " as a JSON object");
  return value;
}

const nlohmann::json& requireMember(const nlohmann::json& object, const std::string& path, const char* key) {
  // Returns a reference into `object`, which must outlive it. A member that is present but null
  // counts as found and fails the caller's type check instead.
  auto it = object.find(key);
  if (it == object.end()) throw DecodingError::keyNotFound(path, key);
  return *it;
}

double readDouble(const nlohmann::json& object, const std::string& path, const char* key) {
  const nlohmann::json& v = requireMember(object, path, key);
  if (!v.is_number()) throw DecodingError::typeMismatch(childPath(path, key), "Double");
  return v.get<double>();
}

int64_t readInt64(const nlohmann::json& object, const std::string& path, const char* key) {
  const nlohmann::json& v = requireMember(object, path, key);
  // The parser stores non-negative integers as unsigned, so the range is checked here before the
  // cast; larger values would turn negative.
  if (v.is_number_unsigned()) {
    auto u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
      throw DecodingError::dataCorrupted(childPath(path, key),
                                         "Number " + std::to_string(u) + " does not fit in Int64.");
    return static_cast<int64_t>(u);
  }
  // Negative integers arrive here; 6.0 is stored as a float and is refused.
  if (!v.is_number_integer()) throw DecodingError::typeMismatch(childPath(path, key), "Int64");
  return v.get<int64_t>();
}

bool readBool(const nlohmann::json& object, const std::string& path, const char* key) {
  const nlohmann::json& v = requireMember(object, path, key);
  if (!v.is_boolean()) throw DecodingError::typeMismatch(childPath(path, key), "Bool");
  return v.get<bool>();
}

std::string readString(const nlohmann::json& object, const std::string& path, const char* key) {
  const nlohmann::json& v = requireMember(object, path, key);
  if (!v.is_string()) throw DecodingError::typeMismatch(childPath(path, key), "String");
  return v.get<std::string>();
}

}  // namespace quillmere::coding
