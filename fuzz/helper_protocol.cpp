// Fuzzes what the window helper writes back: the line framer (with a small line limit, so overflows are
// reached) and the answer decoder on every line it completes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/backends/WindowHelperLineFramer.h"
#include "core/backends/WindowHelperProtocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses how the rest is cut into chunks, as reads from a pipe would be.
  std::size_t chunk = 1 + data[0] % 64;
  std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  quillmere::WindowHelperLineFramer framer(4096);
  for (std::size_t at = 0; at < input.size(); at += chunk) {
    for (const auto& line : framer.append(input.substr(at, chunk))) {
      auto response = quillmere::WindowHelperProtocol::decodeResponse(line);
      if (response && response->windows) {
        for (const auto& facts : response->windows->windows) {
          if (!(facts.frame.width() > 0) || !(facts.frame.height() > 0)) __builtin_trap();
        }
      }
      if (response && response->frame && !(response->frame->width() > 0)) __builtin_trap();
    }
    if (framer.buffer().size() > framer.maximumLineLength()) __builtin_trap();
  }
  // The whole input as one line too.
  (void)quillmere::WindowHelperProtocol::decodeResponse(input);
  return 0;
}
