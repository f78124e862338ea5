/*
 * Splits chunks at line feeds and carries the unfinished rest in buffer_ from one append() to the
 * next, until a line passes the limit and reset() is needed.
 */
#include "core/backends/WindowHelperLineFramer.h"

namespace quillmere {

std::vector<std::string> WindowHelperLineFramer::append(std::string_view chunk) {
  std::vector<std::string> lines;
  if (overflowed_) return lines;
  std::size_t start = 0;
  while (start <= chunk.size()) {
    std::size_t feed = chunk.find('\n', start);
    std::string_view piece = chunk.substr(start, feed == std::string_view::npos ? std::string_view::npos : feed - start);
    // Checked before copying, so buffer_ never outgrows the limit: with a limit of 4, "ab" held
    // and "cde" arriving make 5 and overflow.
    if (buffer_.size() + piece.size() > maximumLineLength_) {
      overflowed_ = true;
      buffer_.clear();
      buffer_.shrink_to_fit();
      return lines;
    }
    if (feed == std::string_view::npos) {
      buffer_.append(piece);
      break;
    }
    if (buffer_.empty()) {
      lines.emplace_back(piece);
    } else {
      buffer_.append(piece);
      lines.push_back(std::move(buffer_));
      buffer_.clear();
    }
    start = feed + 1;
  }
  return lines;
}

void WindowHelperLineFramer::reset() {
  buffer_.clear();
  buffer_.shrink_to_fit();
  overflowed_ = false;
}

}  // namespace quillmere
