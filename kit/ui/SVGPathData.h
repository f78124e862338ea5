// SVGPathData: turns text in the path-data syntax of SVG (moveto, lineto, horizontal and vertical lineto,
// cubic and quadratic curves, elliptical arcs and closepath, absolute or relative, with the last command
// repeated implicitly) into a vector path in the coordinates written in the text. Glyphs of the interface
// are stored this way. Pure; any thread.
//
//   platform::ui::Path p = SVGPathData::path("M0 0h10v10z");
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "platform/ui/Path.h"

namespace quillmere::SVGPathData {

class ParseError : public std::exception {
 public:
  enum class Kind { unexpectedCharacter, unsupportedCommand, missingNumber };

  static ParseError unexpectedCharacter(char32_t c) { return ParseError(Kind::unexpectedCharacter, c); }
  static ParseError unsupportedCommand(char32_t c) { return ParseError(Kind::unsupportedCommand, c); }
  static ParseError missingNumber() { return ParseError(Kind::missingNumber, 0); }

  Kind kind() const { return kind_; }
  // The offending character; 0 for missingNumber. A byte above 127 is reported as the code point of
  // that byte's value.
  char32_t character() const { return character_; }
  const char* what() const noexcept override { return message_.c_str(); }

  friend bool operator==(const ParseError& a, const ParseError& b) {
    return a.kind_ == b.kind_ && a.character_ == b.character_;
  }

 private:
  ParseError(Kind kind, char32_t c);
  Kind kind_;
  char32_t character_;
  std::string message_;
};

// The path of `text`; throws ParseError at the first error (no partial path).
platform::ui::Path path(std::string_view text);
// The path of `text`, or the empty path when it does not parse (glyph layers that then draw nothing).
platform::ui::Path pathOrEmpty(std::string_view text);

}  // namespace quillmere::SVGPathData
