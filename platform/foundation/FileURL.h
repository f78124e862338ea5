// FileURL: the "file://" URL of a local path, as NSURL's fileURLWithPath: writes it: every byte outside
// the characters a URL path may hold as they are is percent-encoded ("Application Support" becomes
// "Application%20Support"), and a folder's URL ends in "/".
#pragma once

#include <filesystem>
#include <string>

namespace quillmere::platform {

std::string fileURL(const std::filesystem::path& path, bool isDirectory);

}  // namespace quillmere::platform
