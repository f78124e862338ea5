// DecimalText: a floating-point number as log lines print it: the shortest decimal text that reads back
// as the same value, with ".0" after a whole number (1.0, 0.35, 1e+16), and "nan", "inf" or "-inf".
#pragma once

#include <string>

namespace quillmere {

std::string decimalText(double value);

}  // namespace quillmere
