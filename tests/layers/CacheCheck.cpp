/*
 * Scans the C++ sources under platform/ui for static, thread_local and inline variables that can
 * pile up values, and reports those with neither a bound nor a reset. Each source is blanked of
 * comments and literals, cut into statements with the scope around them, and matched with regular
 * expressions, not parsed. Variables and the classes that hold a BoundedCache are gathered over
 * all sources before any variable is judged, because a type may be declared in a source that is
 * read after its use. Entries of the allowed list are excused, but one that excuses nothing is
 * reported too.
 */
#include "tests/layers/CacheCheck.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace quillmere::layers {

namespace {

namespace fs = std::filesystem;

// The source with comments and the insides of string and character literals blanked out, newlines kept
// so that offsets still give lines.
std::string codeOf(const std::string& text) {
  std::string out = text;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out.compare(i, 2, "//") == 0) {
      while (i < out.size() && out[i] != '\n') out[i++] = ' ';
    } else if (out.compare(i, 2, "/*") == 0) {
      // Searches from i + 2, so that the star of the opening cannot also serve as that of the
      // closing. A comment that is not closed runs to the end of the text.
      const std::size_t end = out.find("*/", i + 2);
      const std::size_t stop = end == std::string::npos ? out.size() : end + 2;
      for (; i < stop; ++i)
        if (out[i] != '\n') out[i] = ' ';
      // i already stands one past the comment, and the outer loop's own step would skip that
      // character.
      --i;
    } else if (out[i] == '"' || out[i] == '\'') {
      const char quote = out[i++];
      for (; i < out.size() && out[i] != quote; ++i) {
        // Blanks the backslash and steps on to the character it escapes, which the next line
        // blanks without comparing it, so an escaped quote does not end the literal.
        if (out[i] == '\\') out[i++] = ' ';
        if (i < out.size() && out[i] != '\n') out[i] = ' ';
      }
    }
  }
  return out;
}

// Lines count from 1, which leaves 0 free to mark allowed entries that match nothing. Offsets into
// blanked code fit the source, since blanking replaces characters one for one.
int lineAt(const std::string& code, std::size_t offset) {
  return 1 + static_cast<int>(std::count(code.begin(), code.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

std::string trimmed(std::string s) {
  // For a string of nothing but blanks this erases everything; the next line then finds nothing,
  // and npos + 1 wraps to 0, a valid position in the empty string.
  s.erase(0, s.find_first_not_of(" \t\r\n"));
  s.erase(s.find_last_not_of(" \t\r\n") + 1);
  return s;
}

// A block is whatever is neither a class nor a namespace: function bodies and loops, but braced
// initialisers too.
enum class ScopeKind { namespaceScope, classScope, block };

// A statement as the scan finds it: the text since the last ';', '{' or '}', what ended it, and the
// innermost scope around it.
struct Statement {
  std::string text;
  std::size_t offset;
  char end;
  ScopeKind scope;
  std::size_t block;  // the offset of the '{' of the innermost block around it, where it is in one
};

// Keeps a stack of the open braces while cutting. For example, static Foo x{1}; gives "static Foo
// x" ended by '{', then "1" ended by '}', then an empty text ended by ';'. Text after the last of
// these characters is dropped.
std::vector<Statement> statementsOf(const std::string& code) {
  // No parenthesis may follow the keyword, so a function with a struct parameter is not taken for
  // a class.
  static const std::regex classHead(R"((^|[^\w])(class|struct|union|enum)\s[^()]*$)");
  static const std::regex namespaceHead(R"((^|[^\w])(namespace|extern)([^\w]|$))");
  std::vector<Statement> out;
  struct Scope {
    ScopeKind kind;
    std::size_t open;
  };
  std::vector<Scope> scopes;
  std::size_t start = 0;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c != ';' && c != '{' && c != '}') continue;
    const std::string text = code.substr(start, i - start);
    // Recorded before the stack changes, so the head of a function or class belongs to the scope
    // around it and not to the one it opens.
    out.push_back({text, start, c, scopes.empty() ? ScopeKind::namespaceScope : scopes.back().kind, scopes.empty() ? 0 : scopes.back().open});
    if (c == '{') {
      const ScopeKind kind = std::regex_search(text, classHead)       ? ScopeKind::classScope
                             : std::regex_search(text, namespaceHead) ? ScopeKind::namespaceScope
                                                                      : ScopeKind::block;
      scopes.push_back({kind, i});
    } else if (c == '}' && !scopes.empty()) {
      scopes.pop_back();
    }
    start = i + 1;
  }
  return out;
}

// The text of the block opening at `open` (its braces matched), for a registration beside a variable.
std::string blockAt(const std::string& code, std::size_t open) {
  // The offset has to be that of a '{', or the depth does not balance. Braces that do not close
  // give the rest of the code.
  int depth = 0;
  for (std::size_t i = open; i < code.size(); ++i) {
    if (code[i] == '{') ++depth;
    if (code[i] == '}' && --depth == 0) return code.substr(open, i - open + 1);
  }
  return code.substr(open);
}

// The first of `chars` in `text` outside any template's angle brackets.
std::size_t firstOutsideTemplate(const std::string& text, const char* chars) {
  // In std::function<void(int)> f = g the parenthesis lies at depth 1 and is passed over, so a
  // search for "(=" finds the equals sign.
  int depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '<') ++depth;
    else if (text[i] == '>') --depth;
    else if (depth == 0 && std::strchr(chars, text[i])) return i;
  }
  return std::string::npos;
}

std::string outsideTemplates(const std::string& text) {
  std::string out;
  int depth = 0;
  for (const char c : text) {
    // Counts '<' before the copy and '>' after it, so both brackets go along with what they
    // enclose: std::vector<const char*> names becomes std::vector names.
    if (c == '<') ++depth;
    if (depth == 0) out += c;
    if (c == '>') --depth;
  }
  return out;
}

bool keepsNoValues(const std::string& type) {
  static const std::regex scalar(
      R"(^(std::)?(atomic<.*>|bool|char|short|int|long|unsigned( int| long)?|float|double|(std::)?u?int(8|16|32|64)_t|(std::)?size_t|guint|GType)$)");
  // back() needs a character, so the caller rules out an empty type first. A pointer or a number
  // is one value that is overwritten and cannot grow.
  return type.back() == '*' || std::regex_match(type, scalar);
}

// The name of a type as a class is declared with: the last word before its template arguments.
std::string classNameOf(const std::string& type) {
  // Cuts off the template arguments first, or rfind could pick a '::' inside them:
  // ui::BoundedCache<std::string, int> gives BoundedCache.
  std::string t = type.substr(0, type.find('<'));
  const std::size_t colon = t.rfind("::");
  if (colon != std::string::npos) t = t.substr(colon + 2);
  return trimmed(t);
}

struct Variable {
  std::string file;
  int line;
  std::string type, name;
  bool registers;
};

}  // namespace

std::vector<KeptState> checkKeptState(const fs::path& root, const std::vector<Unbounded>& allowed) {
  std::vector<Variable> variables;
  std::set<std::string> holders{"BoundedCache"};
  const fs::path ui = root / "platform" / "ui";
  // Without this folder nothing is reported, not even unused entries of the allowed list.
  if (!fs::exists(ui)) return {};
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(ui))
    if (entry.is_regular_file() && (entry.path().extension() == ".h" || entry.path().extension() == ".cpp")) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  static const std::regex storage(R"(^\s*(\[\[\w+\]\]\s*)?((static|thread_local|inline)\s+)+)");
  static const std::regex constant(R"((^|[^\w])(const|constexpr|constinit)([^\w]|$))");
  static const std::regex declarator(R"(^(.*[^\w])(\w+)\s*(\(|=|\[|$))");
  static const std::regex classHead(R"((^|[^\w])(class|struct)\s+(\w+)[^()]*$)");
  for (const fs::path& path : files) {
    std::ifstream in(path);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string code = codeOf(buffer.str());
    const std::string file = fs::relative(path, root).generic_string();
    for (const Statement& s : statementsOf(code)) {
      std::smatch head;
      if (s.end == '{' && std::regex_search(s.text, head, classHead)) {
        // The text of a head ends right before its brace, so this sum is the brace's offset, as
        // blockAt needs.
        const std::size_t open = s.offset + s.text.size();
        if (blockAt(code, open).find("BoundedCache<") != std::string::npos) holders.insert(head[3].str());
      }
      std::smatch m;
      // Comes after the search for holders, since a class nested in another is itself at class
      // scope and would be passed over.
      if (s.scope == ScopeKind::classScope || !std::regex_search(s.text, m, storage)) continue;
      const std::string rest = trimmed(s.text.substr(static_cast<std::size_t>(m.length(0))));
      // Up to the first parenthesis, brace or assignment: the type and the name.
      const std::size_t cut = firstOutsideTemplate(rest, "(={[");
      std::string declared = trimmed(rest.substr(0, cut));
      // Tells a function from a variable built with parentheses: inside a block, static Foo x(16);
      // ends in ';' and goes on as a variable.
      const char after = cut == std::string::npos ? '\0' : rest[cut];
      // A function: a parameter list ended by its body, or one declared at a namespace's scope.
      if (after == '(' && (s.end == '{' || s.scope == ScopeKind::namespaceScope)) continue;
      // Constant where the object itself is, not what a template of it holds.
      if (declared.empty() || std::regex_search(outsideTemplates(declared), constant)) continue;
      std::smatch d;
      const std::string padded = " " + declared;
      if (!std::regex_search(padded, d, declarator)) continue;
      const std::string type = trimmed(d[1].str()), name = d[2].str();
      if (type.empty() || keepsNoValues(type)) continue;
      // A registration counts anywhere in the innermost block, before or after the variable. At
      // namespace scope there is no block to search, so a variable there needs a bounded type or
      // an allowed entry.
      const std::string around = s.scope == ScopeKind::block ? blockAt(code, s.block) : std::string{};
      const bool registers = around.find("SharedStateResets::add") != std::string::npos;
      // The statement starts right behind the previous one, so line breaks and blanked comments
      // are skipped to reach the declaration's own line.
      const std::size_t at = s.offset + s.text.find_first_not_of(" \t\r\n");
      variables.push_back({file, lineAt(code, at), type, name, registers});
    }
  }
  std::vector<KeptState> found;
  std::vector<bool> used(allowed.size(), false);
  for (const Variable& v : variables) {
    // Decided before the allowed list is searched, so an entry for a variable that is bounded or
    // reset anyway stays unused and is reported below.
    if (v.registers || holders.count(classNameOf(v.type))) continue;
    const auto listed = std::find_if(allowed.begin(), allowed.end(), [&](const Unbounded& u) { return u.file == v.file && u.name == v.name; });
    if (listed != allowed.end()) {
      used[static_cast<std::size_t>(listed - allowed.begin())] = true;
      continue;
    }
    found.push_back({v.file, v.line, v.name});
  }
  for (std::size_t i = 0; i < allowed.size(); ++i)
    if (!used[i]) found.push_back({allowed[i].file, 0, allowed[i].name});
  std::sort(found.begin(), found.end(), [](const KeptState& a, const KeptState& b) { return std::tie(a.file, a.line, a.name) < std::tie(b.file, b.line, b.name); });
  return found;
}

std::string describe(const KeptState& state) {
  if (state.line == 0) return state.file + ": " + state.name + " is allowed but no such variable keeps values there";
  return state.file + ":" + std::to_string(state.line) + ": " + state.name +
         " keeps values across drawings, but is no BoundedCache and registers no reset";
}

}  // namespace quillmere::layers
