// The await rule of the source tree: g++ 12 miscompiles an awaited value tested where it is made, so
// `co_await` never stands inside an `if`, `while` or `for` head (condition, init-statement or range),
// in an operand of `?:`, or in an operand of `||` or `&&`. What it gives is bound to a named local first.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quillmere::awaits {

struct Violation {
  std::string file;  // relative to the root, with '/'
  int line{0};
  std::string reason;  // "an if condition", "a ?: operand", "an operand of ||", ...
  friend bool operator==(const Violation&, const Violation&) = default;
};

// Every `co_await` in one source text that breaks the rule, in the order of the text. Comments, string
// and character literals and preprocessor lines are not code and are skipped.
std::vector<Violation> checkText(const std::string& file, const std::string& text);

// Every violation in the sources under `root`'s platform, core, kit, fullkit, app, tests, bench and fuzz
// folders, sorted by file and line.
std::vector<Violation> check(const std::filesystem::path& root);

// "kit/workspaces/A.cpp:12: co_await inside an if condition".
std::string describe(const Violation& violation);

}  // namespace quillmere::awaits
