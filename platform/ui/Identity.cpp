/*
 * Reduces whichever value an Identity holds to a hash for containers or to text for printing,
 * through a visitor with one overload per alternative; equality is decided by the variant itself.
 */
#include "platform/ui/Identity.h"

namespace quillmere::platform::ui {

std::size_t Identity::hash() const {
  struct V {
    std::size_t operator()(std::monostate) const { return 0x9e3779b9u; }
    std::size_t operator()(int64_t v) const { return std::hash<int64_t>{}(v); }
    std::size_t operator()(const std::string& s) const { return std::hash<std::string>{}(s) ^ 0x51ed27u; }
    // Mixing in the tag's address usually separates equal hashes of different types; an address
    // can change between runs, so the result must not be stored.
    std::size_t operator()(const Hashed& h) const { return h.hash ^ (reinterpret_cast<std::uintptr_t>(h.type) << 1); }
  };
  return std::visit(V{}, value_);
}

std::string Identity::description() const {
  struct V {
    std::string operator()(std::monostate) const { return "none"; }
    std::string operator()(int64_t v) const { return std::to_string(v); }
    // The quotes tell the text "5" from the integer 5.
    std::string operator()(const std::string& s) const { return '"' + s + '"'; }
    // The type is left out, so unequal ids can read alike.
    std::string operator()(const Hashed& h) const { return "#" + std::to_string(h.hash); }
  };
  return std::visit(V{}, value_);
}

}  // namespace quillmere::platform::ui
