#include "platform/ui/FieldEditor.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/UnicodeText.h"

namespace quillmere::platform::ui {

namespace {
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }
}  // namespace

std::size_t FieldEditor::length() const {
  std::size_t n = 0;
  for (unsigned char c : text_)
    if (!isContinuation(c)) ++n;
  return n;
}

std::size_t FieldEditor::byteOffset(std::size_t index) const {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text_.size(); ++i) {
    if (isContinuation(static_cast<unsigned char>(text_[i]))) continue;
    if (n == index) return i;
    ++n;
  }
  return text_.size();
}

void FieldEditor::setString(std::string text) {
  // What a field holds is valid UTF-8, whatever bytes a key event or a caller brought.
  text_ = UnicodeText::isValidUTF8(text) ? std::move(text) : UnicodeText::validUTF8(text);
  selection_ = {length(), 0};
  anchor_ = selection_.location;
}

void FieldEditor::placeInsertionPointNearest(double x, const std::function<double(std::size_t)>& boundaryX) {
  std::size_t best = 0;
  double bestDistance = std::abs(boundaryX(0) - x);
  for (std::size_t i = 1; i <= length(); ++i) {
    const double d = std::abs(boundaryX(i) - x);
    if (d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  setSelectedRange({best, 0});
}

void FieldEditor::setSelectedRange(TextRange range) {
  const std::size_t n = length();
  range.location = std::min(range.location, n);
  range.length = std::min(range.length, n - range.location);
  selection_ = range;
  anchor_ = range.location;
}

std::string FieldEditor::selectedText() const {
  const std::size_t b = byteOffset(selection_.location), e = byteOffset(selection_.location + selection_.length);
  return text_.substr(b, e - b);
}

void FieldEditor::insertText(const std::string& raw) {
  const std::string text = UnicodeText::isValidUTF8(raw) ? raw : UnicodeText::validUTF8(raw);
  const std::size_t b = byteOffset(selection_.location), e = byteOffset(selection_.location + selection_.length);
  text_.replace(b, e - b, text);
  std::size_t added = 0;
  for (unsigned char c : text)
    if (!isContinuation(c)) ++added;
  selection_ = {selection_.location + added, 0};
  anchor_ = selection_.location;
}

void FieldEditor::deleteBackward() {
  if (selection_.length == 0) {
    if (selection_.location == 0) return;
    selection_ = {selection_.location - 1, 1};
  }
  insertText("");
}

void FieldEditor::deleteForward() {
  if (selection_.length == 0) {
    if (selection_.location >= length()) return;
    selection_.length = 1;
  }
  insertText("");
}

void FieldEditor::moveLeft(bool extend) {
  if (!extend) {
    const std::size_t to = selection_.length ? selection_.location : (selection_.location ? selection_.location - 1 : 0);
    selection_ = {to, 0};
    anchor_ = to;
    return;
  }
  // The moving end is the one away from the anchor.
  std::size_t head = selection_.location == anchor_ ? selection_.location + selection_.length : selection_.location;
  if (head > 0) --head;
  selection_ = {std::min(anchor_, head), head > anchor_ ? head - anchor_ : anchor_ - head};
}

void FieldEditor::moveRight(bool extend) {
  const std::size_t n = length();
  if (!extend) {
    const std::size_t end = selection_.location + selection_.length;
    const std::size_t to = selection_.length ? end : std::min(n, end + 1);
    selection_ = {to, 0};
    anchor_ = to;
    return;
  }
  std::size_t head = selection_.location == anchor_ ? selection_.location + selection_.length : selection_.location;
  if (head < n) ++head;
  selection_ = {std::min(anchor_, head), head > anchor_ ? head - anchor_ : anchor_ - head};
}

void FieldEditor::moveToBeginning(bool extend) {
  if (extend) selection_ = {0, anchor_};
  else selection_ = {0, 0}, anchor_ = 0;
}

void FieldEditor::moveToEnd(bool extend) {
  const std::size_t n = length();
  if (extend) selection_ = {anchor_, n - anchor_};
  else selection_ = {n, 0}, anchor_ = n;
}

FieldEditor::Command FieldEditor::handleKey(const KeyEvent& e) {
  if (!e.isDown) return Command::none;
  const bool shift = e.modifierFlags & modifiers::shift;
  const bool command = e.modifierFlags & modifiers::command;
  switch (e.keyCode) {
    case KeyCode::returnKey: return Command::insertNewline;
    case KeyCode::escape: return Command::cancelOperation;
    case KeyCode::tab: return shift ? Command::insertBacktab : Command::insertTab;
    case KeyCode::deleteKey: deleteBackward(); return Command::edited;
    case KeyCode::forwardDelete: deleteForward(); return Command::edited;
    case KeyCode::leftArrow: command ? moveToBeginning(shift) : moveLeft(shift); return Command::moved;
    case KeyCode::rightArrow: command ? moveToEnd(shift) : moveRight(shift); return Command::moved;
    case KeyCode::upArrow: moveToBeginning(shift); return Command::moved;
    case KeyCode::downArrow: moveToEnd(shift); return Command::moved;
    default: break;
  }
  if (command) {
    if (e.charactersIgnoringModifiers == "a") {
      selectAll();
      return Command::moved;
    }
    return Command::none;
  }
  if (e.modifierFlags & modifiers::control) return Command::none;
  if (e.characters.empty()) return Command::none;
  const unsigned char c0 = static_cast<unsigned char>(e.characters[0]);
  if (c0 < 0x20 || c0 == 0x7f) return Command::none;
  // Private-use characters are the system's function keys.
  if (e.characters.size() >= 3 && c0 == 0xEF && static_cast<unsigned char>(e.characters[1]) == 0x9C) return Command::none;
  insertText(e.characters);
  return Command::edited;
}

}  // namespace quillmere::platform::ui
