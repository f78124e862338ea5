/*
 * Builds the error that appearance decoding throws, joining its kind, path and description into
 * the one text that what() returns.
 */
#include "core/appearance/DecodingError.h"

namespace quillmere {

namespace {
std::string whatText(DecodingError::Kind kind, const std::string& path, const std::string& description) {
  const char* name = kind == DecodingError::Kind::keyNotFound    ? "key not found"
                     : kind == DecodingError::Kind::typeMismatch ? "type mismatch"
                                                                 : "data corrupted";
  std::string text = name;
  // An empty path means the outermost value, so the " at " part is left out.
  if (!path.empty()) text += " at " + path;
  return text + ": " + description;
}
}  // namespace

// The base class is initialised first, so whatText reads both strings before they are moved into
// the members.
DecodingError::DecodingError(Kind kind, std::string path, std::string description)
    : std::runtime_error(whatText(kind, path, description)),
      kind_(kind),
      path_(std::move(path)),
      description_(std::move(description)) {}

DecodingError DecodingError::keyNotFound(const std::string& path, const std::string& key) {
  // The missing key joins the path: "toast" and "radius" give "toast.radius". The two functions
  // below use the path as given.
  return DecodingError(Kind::keyNotFound, path.empty() ? key : path + "." + key,
                       "No value associated with key \"" + key + "\".");
}

DecodingError DecodingError::typeMismatch(const std::string& path, const std::string& expected) {
  return DecodingError(Kind::typeMismatch, path, "Expected to decode " + expected + ".");
}

DecodingError DecodingError::dataCorrupted(const std::string& path, const std::string& description) {
  return DecodingError(Kind::dataCorrupted, path, description);
}

}  // namespace quillmere
