// The text of a caught error for a log line: its what() when it is a standard exception, else
// "unknown error".
#pragma once

#include <exception>
#include <string>

namespace quillmere {

std::string describeError(const std::exception_ptr& error);

}  // namespace quillmere
