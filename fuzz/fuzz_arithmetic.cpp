// Feeds arbitrary text to the number fields' arithmetic evaluator.
#include "inspector/ArithmeticEvaluator.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const std::string text (reinterpret_cast<const char*> (data), size);

    // With either decimal separator a user may have.
    for (auto separator : { '.', ',' })
    {
        auto failure = ArithmeticEvaluator::Failure::none;
        const auto value = ArithmeticEvaluator::evaluate (text, &failure, separator);

        // A result is always a finite float, and a missing one always has a reason.
        if (value.has_value() ? ! std::isfinite (*value) || failure != ArithmeticEvaluator::Failure::none
                              : failure == ArithmeticEvaluator::Failure::none)
            std::abort();
    }

    return 0;
}
