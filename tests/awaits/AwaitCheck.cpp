#include "tests/awaits/AwaitCheck.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <tuple>

namespace quillmere::awaits {

namespace {

namespace fs = std::filesystem;

struct Token {
  std::string text;
  int line{0};
};

bool isIdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdentifierPart(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The code's tokens, without comments, literals' contents and preprocessor lines. A literal stays as one
// placeholder token, so that it still separates what stands around it.
std::vector<Token> tokenize(const std::string& s) {
  static const std::vector<std::string> punctuators = {"<<=", ">>=", "...", "->*", "<=>", "::", "->", "||", "&&",
                                                      "==", "!=", "<=", ">=", "+=", "-=", "*=", "/=", "%=",
                                                      "&=", "|=", "^=", "<<", ">>", "++", "--", ".*"};
  std::vector<Token> out;
  int line = 1;
  bool lineStart = true;
  std::size_t i = 0;
  const std::size_t n = s.size();
  auto skipTo = [&](std::size_t end) {
    for (; i < end && i < n; ++i)
      if (s[i] == '\n') ++line;
  };
  while (i < n) {
    const char c = s[i];
    if (c == '\n') {
      ++line;
      ++i;
      lineStart = true;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    if (c == '#' && lineStart) {  // a preprocessor line, with its continuations
      while (i < n && s[i] != '\n') {
        if (s[i] == '\\' && i + 1 < n && s[i + 1] == '\n') {
          ++line;
          i += 2;
          continue;
        }
        ++i;
      }
      continue;
    }
    lineStart = false;
    if (c == '/' && i + 1 < n && s[i + 1] == '/') {
      while (i < n && s[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      const auto end = s.find("*/", i + 2);
      skipTo(end == std::string::npos ? n : end + 2);
      continue;
    }
    if (c == 'R' && i + 1 < n && s[i + 1] == '"') {  // a raw string: R"delimiter( ... )delimiter"
      const auto open = s.find('(', i + 2);
      if (open != std::string::npos) {
        const std::string closing = ")" + s.substr(i + 2, open - i - 2) + "\"";
        const auto end = s.find(closing, open + 1);
        out.push_back({"\"\"", line});
        skipTo(end == std::string::npos ? n : end + closing.size());
        continue;
      }
    }
    if (c == '"' || c == '\'') {
      out.push_back({c == '"' ? "\"\"" : "''", line});
      ++i;
      while (i < n && s[i] != c && s[i] != '\n') i += s[i] == '\\' ? 2 : 1;
      ++i;
      continue;
    }
    if (std::isdigit(static_cast<unsigned char>(c))) {  // digit separators are part of the number
      const std::size_t start = i;
      while (i < n && (isIdentifierPart(s[i]) || s[i] == '.' || s[i] == '\'')) ++i;
      out.push_back({s.substr(start, i - start), line});
      continue;
    }
    if (isIdentifierStart(c)) {
      const std::size_t start = i;
      while (i < n && isIdentifierPart(s[i])) ++i;
      out.push_back({s.substr(start, i - start), line});
      continue;
    }
    std::string punctuator(1, c);
    for (const auto& p : punctuators) {
      if (s.compare(i, p.size(), p) == 0 && p.size() > punctuator.size()) punctuator = p;
    }
    out.push_back({punctuator, line});
    i += punctuator.size();
  }
  return out;
}

bool isAssignment(const std::string& t) {
  static const std::set<std::string> ops = {"=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>="};
  return ops.count(t) > 0;
}

// What an operator at the await's own nesting level makes of it, if anything.
std::optional<std::string> operandOf(const std::string& t) {
  if (t == "?") return "an operand of ?:";
  if (t == "||" || t == "or") return "an operand of ||";
  if (t == "&&" || t == "and") return "an operand of &&";
  return std::nullopt;
}

struct Finding {
  int level{0};  // 0: the await's own bracket level, 1: the one around it, ...
  std::string reason;
};

// Walks left from the await through the brackets around it: an operator at a level, or an if, while or
// for head opened by one of those brackets. A statement boundary ends the walk.
std::optional<Finding> leftOf(const std::vector<Token>& t, std::size_t at) {
  int level = 0;
  int depth = 0;
  bool cut = false;  // a comma, semicolon or assignment at this level: what lies left is no operand
  for (std::size_t j = at; j-- > 0;) {
    const std::string& x = t[j].text;
    if (x == "{") {
      if (depth == 0) return std::nullopt;
      --depth;
      continue;
    }
    if (x == "}") {
      // A lambda's body or a braced list inside the expression is stepped over; a block ends it.
      static const std::set<std::string> afterExpression = {",", ")", "]", "||", "&&", "?", ":", "and", "or"};
      if (depth == 0 && !afterExpression.count(t[j + 1].text)) return std::nullopt;
      ++depth;
      continue;
    }
    if (x == ")" || x == "]") {
      ++depth;
      continue;
    }
    if (x == "(" || x == "[") {
      if (depth > 0) {
        --depth;
        continue;
      }
      if (x == "(" && j > 0) {
        const std::string& keyword = t[j - 1].text;
        const bool constexprIf = keyword == "constexpr" && j > 1 && t[j - 2].text == "if";
        if (keyword == "if" || constexprIf) return Finding{level, "the condition of an if"};
        if (keyword == "while") return Finding{level, "the condition of a while"};
        if (keyword == "for") return Finding{level, "the head of a for"};
      }
      ++level;
      cut = false;
      continue;
    }
    if (depth > 0) continue;
    if (x == "return" || x == "co_return" || x == "co_yield" || x == "throw") return std::nullopt;
    if (x == "," || x == ";" || isAssignment(x)) {
      cut = true;
      continue;
    }
    if (!cut) {
      if (auto reason = operandOf(x)) return Finding{level, *reason};
    }
  }
  return std::nullopt;
}

// Walks right from the await through the brackets around it, for an operator at a level.
std::optional<Finding> rightOf(const std::vector<Token>& t, std::size_t at) {
  int level = 0;
  int depth = 0;
  bool cut = false;
  for (std::size_t j = at + 1; j < t.size(); ++j) {
    const std::string& x = t[j].text;
    if (x == "(" || x == "[" || x == "{") {
      ++depth;
      continue;
    }
    if (x == ")" || x == "]" || x == "}") {
      if (depth > 0) {
        --depth;
        continue;
      }
      if (x == "}") return std::nullopt;
      ++level;
      cut = false;
      continue;
    }
    if (depth > 0) continue;
    if (x == ";") return std::nullopt;
    if (x == ",") {
      cut = true;
      continue;
    }
    if (!cut) {
      if (auto reason = operandOf(x)) return Finding{level, *reason};
    }
  }
  return std::nullopt;
}

bool isSource(const fs::path& path) {
  static const std::set<std::string> extensions = {".h", ".hpp", ".cpp", ".cc", ".inl"};
  return extensions.count(path.extension().string()) > 0;
}

}  // namespace

std::vector<Violation> checkText(const std::string& file, const std::string& text) {
  std::vector<Violation> out;
  const auto tokens = tokenize(text);
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].text != "co_await") continue;
    if (i > 0 && tokens[i - 1].text == "operator") continue;  // the awaiter's own operator, not an await
    const auto left = leftOf(tokens, i);
    const auto right = rightOf(tokens, i);
    const Finding* innermost = nullptr;
    if (left) innermost = &*left;
    if (right && (!innermost || right->level < innermost->level)) innermost = &*right;
    if (innermost) out.push_back({file, tokens[i].line, innermost->reason});
  }
  return out;
}

std::vector<Violation> check(const fs::path& root) {
  static const std::vector<std::string> folders = {"platform", "core", "kit", "fullkit", "app",
                                                   "tests",    "bench", "fuzz"};
  std::vector<Violation> out;
  for (const auto& folder : folders) {
    if (!fs::is_directory(root / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      if (!entry.is_regular_file() || !isSource(entry.path())) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      const auto found = checkText(fs::relative(entry.path(), root).generic_string(), text.str());
      out.insert(out.end(), found.begin(), found.end());
    }
  }
  std::sort(out.begin(), out.end(),
            [](const Violation& a, const Violation& b) { return std::tie(a.file, a.line) < std::tie(b.file, b.line); });
  return out;
}

std::string describe(const Violation& violation) {
  return violation.file + ":" + std::to_string(violation.line) + ": co_await inside " + violation.reason;
}

}  // namespace quillmere::awaits
