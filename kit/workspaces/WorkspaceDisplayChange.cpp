/*
 * Compares two display signatures by their entries: equal signatures are unchanged, and otherwise
 * the UUID fields decide whether the same displays are still there. The order of the tests
 * matters, since each one relies on the earlier ones having failed.
 */
#include "kit/workspaces/WorkspaceDisplayChange.h"

#include <algorithm>
#include <string>
#include <vector>

namespace quillmere {

namespace {
// The uuid field of each entry: the text before the first "|"; "-" stands for no uuid.
std::vector<std::string> uuidFields(const WorkspaceDisplaySignature& signature) {
  // An entry without a "|" is taken whole, because find then returns npos and substr runs to the
  // end.
  std::vector<std::string> out;
  out.reserve(signature.entries.size());
  for (const auto& entry : signature.entries) out.push_back(entry.substr(0, entry.find('|')));
  return out;
}
}  // namespace

WorkspaceDisplayChange classify(const std::optional<WorkspaceDisplaySignature>& previous,
                                const WorkspaceDisplaySignature& current) {
  if (!previous) return WorkspaceDisplayChange::noPreviousSignature;
  if (*previous == current) return WorkspaceDisplayChange::unchanged;
  auto before = uuidFields(*previous);
  auto now = uuidFields(current);
  if (before.size() != now.size()) return WorkspaceDisplayChange::differentDisplays;
  auto lacksUUID = [](const std::string& uuid) { return uuid == "-"; };
  if (std::any_of(before.begin(), before.end(), lacksUUID) || std::any_of(now.begin(), now.end(), lacksUUID))
    return WorkspaceDisplayChange::sameDisplaysRearranged;
  // Sorting makes the comparison ignore order but not repeats: A,B against B,A is a rearrangement,
  // while A,A,B against A,B,B counts as different displays.
  std::sort(before.begin(), before.end());
  std::sort(now.begin(), now.end());
  return before == now ? WorkspaceDisplayChange::sameDisplaysRearranged : WorkspaceDisplayChange::differentDisplays;
}

std::string_view rawValue(WorkspaceDisplayChange change) {
  switch (change) {
    case WorkspaceDisplayChange::noPreviousSignature: return "noPreviousSignature";
    case WorkspaceDisplayChange::unchanged: return "unchanged";
    case WorkspaceDisplayChange::sameDisplaysRearranged: return "sameDisplaysRearranged";
    case WorkspaceDisplayChange::differentDisplays: return "differentDisplays";
  }
  // Reached only by a value outside the enumerators, since the switch returns for each of them.
  return "unchanged";
}

}  // namespace quillmere
