// FileError: what went wrong with a file-system operation, as a value (the path, the errno, a message).
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace quillmere::platform {

struct FileError {
  std::filesystem::path path;
  std::error_code code;
  // What was being done ("create directory", "rename", ...).
  std::string operation;

  // "<operation> <path>: <system message>", for log lines and alerts.
  std::string description() const {
    std::string text = operation.empty() ? std::string("file operation") : operation;
    text += " \"" + path.string() + "\": " + (code ? code.message() : std::string("failed"));
    return text;
  }
};

}  // namespace quillmere::platform
