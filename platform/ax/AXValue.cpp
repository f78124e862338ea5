/*
 * Compares, inspects and prints the recursive variant. description() visits the held alternative
 * with Describe, whose list case calls description() on each item, so nested lists print by
 * recursion.
 */
#include "platform/ax/AXValue.h"

#include <sstream>

namespace quillmere::platform {

// Variants match only when they hold the same alternative, so the integer 1 and the double 1.0 are
// unequal.
bool operator==(const AXValue& a, const AXValue& b) { return a.v == b.v; }

bool AXValue::isElementList() const {
  const auto* list = get<std::vector<AXValue>>();
  if (!list) return false;
  for (const auto& item : *list)
    if (!item.is<AXElement>()) return false;
  return true;
}

// Unlike isElementList, this passes over items that are not elements: a mixed list gives a shorter
// result, and a value that is no list gives an empty one.
std::vector<AXElement> AXValue::elements() const {
  std::vector<AXElement> out;
  if (const auto* list = get<std::vector<AXValue>>())
    for (const auto& item : *list)
      if (const auto* e = item.get<AXElement>()) out.push_back(*e);
  return out;
}

namespace {
// Writes to the caller's stream by reference, so it must not outlive that stream.
struct Describe {
  std::ostream& os;
  void operator()(std::monostate) const { os << "(none)"; }
  void operator()(bool b) const { os << (b ? "true" : "false"); }
  void operator()(int64_t i) const { os << i; }
  void operator()(double d) const { os << d; }
  void operator()(const std::string& s) const { os << '"' << s << '"'; }
  void operator()(Point p) const { os << p; }
  void operator()(Size s) const { os << s; }
  void operator()(const Rect& r) const { os << r; }
  void operator()(AXRange r) const { os << "{" << r.location << ", " << r.length << "}"; }
  void operator()(AXError e) const { os << axErrorName(e); }
  void operator()(const AXElement& e) const { os << e.description(); }
  void operator()(const std::vector<AXValue>& list) const {
    os << '[';
    for (size_t i = 0; i < list.size(); ++i) {
      if (i) os << ", ";
      os << list[i].description();
    }
    os << ']';
  }
  void operator()(const AXOpaque& o) const { os << "<opaque type " << o.typeId << ": " << o.description << '>'; }
};
}  // namespace

std::string AXValue::description() const {
  std::ostringstream os;
  std::visit(Describe{os}, v);
  return os.str();
}

}  // namespace quillmere::platform
