// The nesting depth of a JSON text, counted before parsing: parsing and freeing a document recurse through
// its arrays and objects, so outside text ("[[[[..." from a file or a helper) is bounded first.
#pragma once

#include <cstddef>
#include <string_view>

namespace quillmere::platform {

// The deepest nesting of arrays and objects in `text`, counted outside strings; stops early once past
// `limit` (and then answers a value above it).
std::size_t jsonNestingDepth(std::string_view text, std::size_t limit);

}  // namespace quillmere::platform
