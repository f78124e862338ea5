// DecodingError: why a JSON value could not be read as one of the appearance or grid value types. The
// kinds follow the usual decoder's: a member missing, a value of the wrong JSON type, a value of the
// right type that is not allowed (an unknown colour name, an integer out of range).
#pragma once

#include <stdexcept>
#include <string>

namespace quillmere {

class DecodingError : public std::runtime_error {
 public:
  enum class Kind { keyNotFound, typeMismatch, dataCorrupted };

  // `path` is where the failure lies, as dotted member names ("toast.shadow.color"); `description` is
  // the human text ("Invalid number of keys found, expected one.").
  DecodingError(Kind kind, std::string path, std::string description);

  Kind kind() const { return kind_; }
  const std::string& path() const { return path_; }
  const std::string& description() const { return description_; }

  static DecodingError keyNotFound(const std::string& path, const std::string& key);
  static DecodingError typeMismatch(const std::string& path, const std::string& expected);
  static DecodingError dataCorrupted(const std::string& path, const std::string& description);

 private:
  Kind kind_;
  std::string path_;
  std::string description_;
};

}  // namespace quillmere
