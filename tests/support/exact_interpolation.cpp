#include "exact_interpolation.h"

#include "services/program_end.h"

namespace testing_support {

namespace {

// N / n rounded to nearest, ties to even, for n > 0 and any sign of N: the
// remainder of a floor division tells on which side of the half N / n lies.
std::int64_t divide_rounding_to_even(std::int64_t numerator, std::int64_t divisor) {
    std::int64_t quotient = numerator / divisor;
    std::int64_t remainder = numerator % divisor;
    if (remainder < 0) {
        remainder += divisor;
        --quotient;
    }
    const std::int64_t twice = 2 * remainder;
    if (twice > divisor || (twice == divisor && quotient % 2 != 0)) ++quotient;
    return quotient;
}

}  // namespace

std::int16_t interpolate_component(std::int16_t s, std::int16_t t, std::int16_t j, std::int16_t n) {
    // s + (t - s) * j / n as the fraction N / n with N = s (n - j) + t j: in
    // 64 bits this is exact for every 16-bit input, so no rounding error can
    // move a value across a half.
    std::int64_t numerator = std::int64_t{s} * (n - j) + std::int64_t{t} * j;
    std::int64_t divisor = n;
    if (divisor < 0) {
        numerator = -numerator;
        divisor = -divisor;
    }
    // A fade of no steps has no finite value: the same overflow as a value
    // beyond 16 bits.
    const std::int64_t value = divisor == 0 ? 0 : divide_rounding_to_even(numerator, divisor);
    if (divisor == 0 || value < INT16_MIN || value > INT16_MAX)
        services::raise_error(services::Error::overflow, {__FILE__, __LINE__});
    return static_cast<std::int16_t>(value);
}

fade::ColourSetting interpolate_colour(const fade::Palette& source, const fade::Palette& target,
                                       int colour, std::int16_t j, std::int16_t n) {
    const auto from = source.colour(colour);
    const auto to = target.colour(colour);
    const std::int16_t r = interpolate_component(from[0], to[0], j, n);
    const std::int16_t g = interpolate_component(from[1], to[1], j, n);
    const std::int16_t b = interpolate_component(from[2], to[2], j, n);
    return {static_cast<std::int16_t>(colour), r, g, b};
}

}  // namespace testing_support
