// Fuzzes the quillmere-sim line tokenizer: any bytes either tokenize or raise ScriptError.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/sim/ScriptHost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    quillmere::simhost::ScriptHost::tokenize(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const quillmere::simhost::ScriptError&) {
  }
  return 0;
}
