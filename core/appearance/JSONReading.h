// Strict readers for the JSON forms of the appearance and grid values: every member required, members
// that are not field names ignored, and each failure a DecodingError that names where it lies.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "core/appearance/DecodingError.h"

namespace quillmere::coding {

// `path` is the dotted place of `value` in the whole document ("" at the top).
const nlohmann::json& requireObject(const nlohmann::json& value, const std::string& path, const char* typeName);
const nlohmann::json& requireMember(const nlohmann::json& object, const std::string& path, const char* key);
// A JSON number, integer or not, as a double.
double readDouble(const nlohmann::json& object, const std::string& path, const char* key);
// A JSON integer within the signed 64-bit range; 6.5, 6.0, "6" and 2^63 all fail.
int64_t readInt64(const nlohmann::json& object, const std::string& path, const char* key);
bool readBool(const nlohmann::json& object, const std::string& path, const char* key);
std::string readString(const nlohmann::json& object, const std::string& path, const char* key);
// The path of member `key` below `path`.
std::string childPath(const std::string& path, const char* key);

// Member `key` read with T::decode(json, path).
template <typename T>
T readValue(const nlohmann::json& object, const std::string& path, const char* key) {
  return T::decode(requireMember(object, path, key), childPath(path, key));
}

}  // namespace quillmere::coding
