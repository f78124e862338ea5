// WindowHelperLineFramer: cuts the bytes the window helper writes into lines. A chunk may finish no line,
// one or several; bytes after the last line feed wait for the next chunk. A carriage return stays (JSON
// allows it as trailing white space); an empty line is returned as one.
//
// Bounded: a line longer than maximumLineLength (16 MiB by default) is not collected. The framer then
// answers overflowed() and drops what it held; its owner retires the helper, and reset() starts afresh.
// Each byte is scanned once, however the line is split. A value; one owner.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

class WindowHelperLineFramer {
 public:
  static constexpr std::size_t defaultMaximumLineLength = 16u * 1024u * 1024u;

  explicit WindowHelperLineFramer(std::size_t maximumLineLength = defaultMaximumLineLength)
      : maximumLineLength_(maximumLineLength) {}

  // Adds `chunk` and answers the lines it completed, in order, each without its line feed. After an
  // overflow it answers the lines completed before the long one, and nothing more until reset().
  std::vector<std::string> append(std::string_view chunk);

  // A line went over the limit; sticky until reset().
  bool overflowed() const { return overflowed_; }
  // Empties the buffer and clears the overflow (a new helper).
  void reset();

  // Bytes received that no line feed has ended yet.
  const std::string& buffer() const { return buffer_; }
  std::size_t maximumLineLength() const { return maximumLineLength_; }

 private:
  std::size_t maximumLineLength_;
  std::string buffer_;
  bool overflowed_{false};
};

}  // namespace quillmere
