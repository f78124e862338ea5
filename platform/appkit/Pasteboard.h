// Pasteboard: the general pasteboard, plain text only: what Copy commands put there for other programs
// to paste. Writing replaces what was there. SimPasteboard keeps the text for tests and the simulated
// desktop. Main thread.
#pragma once

#include <optional>
#include <string>

namespace quillmere::platform {

class Pasteboard {
 public:
  virtual ~Pasteboard() = default;
  // Clears the pasteboard and puts `text` on it as plain text.
  virtual void setString(const std::string& text) = 0;
  // The plain text on the pasteboard; none when it holds none.
  virtual std::optional<std::string> string() const = 0;
  virtual void clearContents() = 0;
};

class SimPasteboard final : public Pasteboard {
 public:
  void setString(const std::string& text) override { text_ = text; }
  std::optional<std::string> string() const override { return text_; }
  void clearContents() override { text_.reset(); }

 private:
  std::optional<std::string> text_;
};

}  // namespace quillmere::platform
