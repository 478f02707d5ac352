#pragma once
// How the interface prints a floating-point number: the shortest decimal that reads back as the
// same value, never with an exponent, no decimal point for whole values, "NaN" for a value that is
// not a number.

#include <string>

namespace qlm::app {

std::string number_text(double value);

}  // namespace qlm::app
