/*
 * Hands the text to the platform layer's Unicode trimming and returns its result.
 */
#include "kit/vocabulary/Trimmed.h"

#include "platform/foundation/UnicodeText.h"

namespace quillmere {

std::string trimmed(std::string_view text) { return platform::UnicodeText::trimmingWhitespaceAndNewlines(text); }

}  // namespace quillmere
