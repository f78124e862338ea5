// The bound every text engine lays its texts out within.
#include "platform/ui/TextEngine.h"

namespace quillmere::platform::ui {

const std::size_t TextEngine::maximumLaidOutBytes = 128 * 1024;
const std::size_t TextEngine::maximumLaidOutBytesPerLine = 4 * 1024;

const std::string& TextEngine::bounded(const std::string& text, std::optional<int> lineLimit, std::string& storage) {
  std::size_t bound = maximumLaidOutBytes;
  if (lineLimit && *lineLimit > 0)
    bound = std::min(bound, static_cast<std::size_t>(*lineLimit) * maximumLaidOutBytesPerLine);
  if (text.size() <= bound) return text;
  // At the start of a code point, so that the cut makes no broken one; "…" takes three bytes.
  std::size_t end = bound - 3;
  for (int back = 0; back < 3 && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++back) --end;
  storage.assign(text, 0, end);
  storage += "\u2026";
  return storage;
}

}  // namespace quillmere::platform::ui
