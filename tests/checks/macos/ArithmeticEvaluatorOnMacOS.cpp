// The number format's macOS branch (the user's decimal separator from the system's
// settings), built here against the Core Foundation prototypes beside this file. The
// standard headers are read first, as on Linux. Compiled only.
#include <cctype>
#include <cmath>
#include <limits>
#include <locale>
#include <optional>
#include <string>

#include <muParser.h>

#define __APPLE__ 1

#include "inspector/ArithmeticEvaluator.cpp"
