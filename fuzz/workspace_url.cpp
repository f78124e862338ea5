// libFuzzer target: the workspace link grammar on any text. It must never crash, and a link it accepts
// must read back the same way and carry a reference that is neither empty nor padded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kit/workspaces/WorkspaceURLCommand.h"
#include "platform/foundation/UnicodeText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using quillmere::WorkspaceURLCommand;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto command = WorkspaceURLCommand::parse(text);
  if (!command) return 0;
  if (WorkspaceURLCommand::parse(text) != command) std::abort();
  if (command->kind == WorkspaceURLCommand::Kind::apply) {
    if (!command->reference) std::abort();
    const std::string& reference = command->reference->text;
    if (reference.empty() || quillmere::platform::UnicodeText::trimmingWhitespaceAndNewlines(reference) != reference) std::abort();
  }
  (void)WorkspaceURLCommand::refusalLogLine(text, "message");
  return 0;
}
