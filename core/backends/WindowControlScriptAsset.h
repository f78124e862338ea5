// WindowControlScriptAsset: the window helper script the program carries (resources/QuillmereWindowHelper,
// embedded at build time): what installation writes and what the installed file is compared with, byte
// for byte. The script answers "version" with `version`.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillmere::WindowControlScriptAsset {

inline constexpr std::int64_t version = 13;

// The script's UTF-8 text.
std::string_view source();
// The same bytes as one value, made once on first use; the same object on every call. Any thread.
const std::string& data();

}  // namespace quillmere::WindowControlScriptAsset
