// The acknowledgements sheet of the About pane: the components the product uses, in the order given (the
// kit's list, then the full flavour's), each row expanding to its licence text, one row at a time; Done
// (Return) and Escape close it. Main thread.
#pragma once

#include <string>
#include <vector>

#include "kit/settings/Acknowledgements.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/View.h"

namespace quillmere {

struct AcknowledgementsSheet {
  static constexpr const char* identifier = "about.licenses.sheet";
  static constexpr const char* doneIdentifier = "about.licenses.done";

  std::vector<Acknowledgement> entries;

  // The kit's list, then the product provider's, if any.
  static std::vector<Acknowledgement> joinedEntries(std::vector<Acknowledgement> moduleEntries);
  // The first letter of each run of capitals, two at most; else the first character in upper case.
  static std::string monogram(const std::string& name);

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
