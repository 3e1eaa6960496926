#pragma once
// The intermediate colours of a fade: each component on the straight line
// from source to target, s + (t - s) * j / n at step j of n, rounded to
// nearest with ties to even.
#include <cstdint>

#include "fade/palette.h"

namespace fade {

struct ColourSetting {
    std::int16_t colour;
    std::int16_t red;
    std::int16_t green;
    std::int16_t blue;
};

// One component walked through the steps 1, 2, ... n of a fade of n >= 1
// steps, giving at each that value. The fraction
// N / n with N = s n + (t - s) j is kept as its floor quotient and remainder,
// and each step adds the quotient and remainder of (t - s) / n to them, so no
// step divides. Every value lies between s and t: none can overflow.
struct ComponentCourse {
    std::int32_t quotient;
    std::int32_t remainder;  // 0 <= remainder < divisor
    std::int32_t quotient_step;
    std::int32_t remainder_step;  // 0 <= remainder_step < divisor
    std::int32_t divisor;
};

// At step 0, where N / n is s exactly.
inline ComponentCourse start_course(std::int16_t s, std::int16_t t, std::int16_t n) {
    const std::int32_t distance = std::int32_t{t} - s;
    std::int32_t quotient_step = distance / n;
    std::int32_t remainder_step = distance % n;
    if (remainder_step < 0) {
        remainder_step += n;
        --quotient_step;
    }
    return {s, 0, quotient_step, remainder_step, n};
}

// Moves to the next step and gives its value.
inline std::int16_t next_value(ComponentCourse& course) {
    course.quotient += course.quotient_step;
    course.remainder += course.remainder_step;
    if (course.remainder >= course.divisor) {
        course.remainder -= course.divisor;
        ++course.quotient;
    }
    const std::int32_t twice = 2 * course.remainder;
    const bool up =
        twice > course.divisor || (twice == course.divisor && (course.quotient & 1) != 0);
    return static_cast<std::int16_t>(course.quotient + (up ? 1 : 0));
}

}  // namespace fade
