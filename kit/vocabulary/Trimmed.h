// trimmed: a text without the white space and new lines at its ends, as Unicode defines them (so a
// no-break space, an ideographic space or a line separator goes too). The one trimming of names, ids and
// typed texts in the kit; any thread.
#pragma once

#include <string>
#include <string_view>

namespace quillmere {

std::string trimmed(std::string_view text);

}  // namespace quillmere
