// FieldEditor: the editing state of a single-line text field while it has focus (AppKit's field
// editor): the text, the selection (in characters), and the editing commands keys map to. Text fields
// of both kinds (the declarative TextField and the platform TextFieldView) edit through one.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/ui/Input.h"

namespace quillmere::platform::ui {

struct TextRange {
  std::size_t location{0};
  std::size_t length{0};
  friend bool operator==(const TextRange&, const TextRange&) = default;
};

class FieldEditor {
 public:
  // What a key did.
  enum class Command : uint8_t { none, edited, moved, insertNewline, cancelOperation, insertTab, insertBacktab };

  FieldEditor() = default;
  explicit FieldEditor(std::string text) { setString(std::move(text)); }

  const std::string& string() const { return text_; }
  // Replaces the text; the selection moves to its end.
  void setString(std::string text);
  std::size_t length() const;  // characters (code points)
  TextRange selectedRange() const { return selection_; }
  void setSelectedRange(TextRange range);
  std::string selectedText() const;
  void selectAll() { setSelectedRange({0, length()}); }

  // Replaces the selection with `text`.
  void insertText(const std::string& text);
  void deleteBackward();
  void deleteForward();
  void moveLeft(bool extend = false);
  void moveRight(bool extend = false);
  void moveToBeginning(bool extend = false);
  void moveToEnd(bool extend = false);
  // Maps a key to editing (typing, deleting, moving, select all) or answers the command it stands for.
  Command handleKey(const KeyEvent& event);

  // Byte offset of a character index (for drawing the caret).
  std::size_t byteOffset(std::size_t characterIndex) const;
  // The insertion point at the character boundary nearest `x`, `boundaryX` giving where the boundary
  // before each character index lies: where a click in the field puts it.
  void placeInsertionPointNearest(double x, const std::function<double(std::size_t characterIndex)>& boundaryX);

 private:
  std::string text_;
  TextRange selection_{};
  std::size_t anchor_{0};
};

}  // namespace quillmere::platform::ui
