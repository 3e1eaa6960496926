/*
 * Checks the fade's interpolation of palette components three ways: against a table of expected
 * values, against the same formula in long double, and against a course that yields one value per
 * call. fade_is_sound joins the last two and adds the rules a whole fade must keep; the
 * parameterised and random tests feed it sources, targets and step counts. Inputs are held as int
 * and narrowed to 16 bits at the call. The remaining tests cover results that do not fit and the
 * placing of a colour's three components.
 */
#include "fade/interpolation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "exact_interpolation.h"
#include "fake_host.h"
#include "services/console.h"

namespace {

using testing_support::interpolate_component;

struct Case {
    const char* rule;
    // The count n comes before the step j here, while interpolate_component takes j before n.
    int s, t, n, j;
    int expected;
};

// Ties go to the even neighbour of the finished value. From 1 to 2 at step 1 of 2 the value is
// 1.5, which gives 2; rounding the step of 0.5 first would leave 1. Falling fades show the same
// slip elsewhere: halfway from 63 to 0, taking a rounded 32 from 63 would give 31, not 32.
constexpr Case k_cases[] = {
    {"equal ends stay put", 5, 5, 7, 3, 5},
    {"one step lands on the target", 0, 63, 1, 1, 63},
    {"half up to even", 0, 63, 2, 1, 32},
    {"half down to even", 63, 0, 2, 1, 32},
    {"half between 0 and 1 to 0 rising", 0, 1, 2, 1, 0},
    {"half between 0 and 1 to 0 falling", 1, 0, 2, 1, 0},
    {"whole value rounded, not the step alone", 1, 2, 2, 1, 2},
    {"1.5 falling to 2", 3, 0, 2, 1, 2},
    {"2.5 to 2", 2, 3, 2, 1, 2},
    {"2.5 from zero to 2", 0, 5, 2, 1, 2},
    {"62.5 to 62", 63, 62, 2, 1, 62},
    {"half at step 2 of 4", 0, 63, 4, 2, 32},
    {"127.5 rising to 128", 0, 255, 2, 1, 128},
    {"127.5 falling to 128", 255, 0, 2, 1, 128},
    {"21 exactly", 0, 63, 3, 1, 21},
    {"15.75 to 16", 0, 63, 4, 1, 16},
    {"47.25 to 47", 0, 63, 4, 3, 47},
    {"6.67 to 7", 10, 0, 3, 1, 7},
    {"3.33 to 3", 10, 0, 3, 2, 3},
    {"longest fade just below the half", 0, 255, 32767, 16383, 127},
    {"longest fade just above the half", 0, 255, 32767, 16384, 128},
    {"longest fade falling, above the half", 255, 0, 32767, 16383, 128},
    {"longest fade falling, below the half", 255, 0, 32767, 16384, 127},
    {"negative components round to even too", -3, 0, 2, 1, -2},
    {"extreme components stay in range", -32768, 32767, 2, 1, 0},
    {"extreme components at the last step", 32767, -32768, 3, 3, -32768},
};

TEST(InterpolateComponent, KnownValues) {
    for (const Case& c : k_cases) {
        SCOPED_TRACE(c.rule);
        EXPECT_EQ(
            interpolate_component(static_cast<std::int16_t>(c.s), static_cast<std::int16_t>(c.t),
                                  static_cast<std::int16_t>(c.j), static_cast<std::int16_t>(c.n)),
            c.expected);
    }
}

// The fade's arithmetic as a 64-bit-significand float would do it: the
// distance times the step, divided by the count, taken from or added to the
// source, the whole rounded to nearest with ties to even (rint rounds in the
// current mode, which the tests check is to nearest).
std::int64_t extended_precision_value(int s, int t, int j, int n) {
    // With 64 bits the distance times the step is exact, at most 65535 * 32767 within a fade, so
    // the division is the first operation that can round.
    static_assert(std::numeric_limits<long double>::digits >= 64);
    const long double distance = std::fabs(static_cast<long double>(s) - t);
    // A value that is not a tie lies at least 1/(2n) away from one, far more than the rounding
    // error, so rint cannot mistake a near miss for a tie.
    const long double f = distance * j / n;
    const long double value = s > t ? s - f : s + f;
    return static_cast<std::int64_t>(std::rint(value));
}

// The arguments must fit 16 bits, or the casts would quietly test another fade.
std::int16_t at(int s, int t, int j, int n) {
    return interpolate_component(static_cast<std::int16_t>(s), static_cast<std::int16_t>(t),
                                 static_cast<std::int16_t>(j), static_cast<std::int16_t>(n));
}

fade::ComponentCourse course_of(int s, int t, int n) {
    return fade::start_course(static_cast<std::int16_t>(s), static_cast<std::int16_t>(t),
                              static_cast<std::int16_t>(n));
}

// One fade of n steps from s to t: every step agrees with the float method,
// the course walked step by step gives the same, the fade moves towards t
// without passing it, and the last step is t.
::testing::AssertionResult fade_is_sound(int s, int t, int n) {
    int previous = s;
    fade::ComponentCourse course = course_of(s, t, n);
    for (int j = 1; j <= n; ++j) {
        const int got = at(s, t, j, n);
        if (got != extended_precision_value(s, t, j, n))
            return ::testing::AssertionFailure()
                   << "(" << s << ", " << t << ", " << n << ", " << j << ") gave " << got
                   << ", the float method " << extended_precision_value(s, t, j, n);
        // The course keeps its own place, so it must advance exactly once per j to stay level with
        // the direct calculation.
        const int walked = fade::next_value(course);
        if (walked != got)
            return ::testing::AssertionFailure() << "(" << s << ", " << t << ", " << n << ", " << j
                                                 << ") walked to " << walked << ", not " << got;
        // Standing still is allowed, since a long fade over a short distance repeats values. With
        // s equal to t the bounds meet and each value must be t.
        const bool towards = t >= s ? got >= previous && got <= t : got <= previous && got >= t;
        if (!towards)
            return ::testing::AssertionFailure() << "(" << s << ", " << t << ", " << n << ", " << j
                                                 << ") went to " << got << " from " << previous;
        previous = got;
    }
    if (previous != t)
        return ::testing::AssertionFailure()
               << "(" << s << ", " << t << ", " << n << ") ended at " << previous;
    return ::testing::AssertionSuccess();
}

class EveryPaletteFade : public ::testing::TestWithParam<int> {};

TEST_P(EveryPaletteFade, AgreesWithFloatMethodAndLandsOnTarget) {
    ASSERT_EQ(std::fegetround(), FE_TONEAREST);
    const int n = GetParam();
    // ASSERT stops at the first unsound fade among the 65536 pairs of ends, so one mistake does
    // not print thousands of failures.
    for (int s = 0; s <= 255; ++s)
        for (int t = 0; t <= 255; ++t) ASSERT_TRUE(fade_is_sound(s, t, n));
}

// Range leaves out its end, so the counts are 1 to 64; the random test takes over at 65.
INSTANTIATE_TEST_SUITE_P(StepCountsUpTo64, EveryPaletteFade, ::testing::Range(1, 65));

TEST(InterpolateComponent, AgreesWithFloatMethodForLargeStepCounts) {
    ASSERT_EQ(std::fegetround(), FE_TONEAREST);
    // The fixed seed repeats the same fades on each run with the same standard library.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> component(0, 255);
    std::uniform_int_distribution<int> any_component(INT16_MIN, INT16_MAX);
    std::uniform_int_distribution<int> count(65, 32767);
    for (int i = 0; i < 2000; ++i) {
        const int n = count(random);
        const int s = component(random);
        const int t = component(random);
        ASSERT_TRUE(fade_is_sound(s, t, n));
        // Beyond the palette range the same arithmetic holds for any 16-bit components.
        const int j = std::uniform_int_distribution<int>(1, n)(random);
        // These ends are compared at one random step, not walked from start to finish.
        const int wide_s = any_component(random);
        const int wide_t = any_component(random);
        ASSERT_EQ(at(wide_s, wide_t, j, n), extended_precision_value(wide_s, wide_t, j, n))
            << "(" << wide_s << ", " << wide_t << ", " << n << ", " << j << ")";
    }
    for (int s : {0, 255})
        for (int t : {0, 255}) ASSERT_TRUE(fade_is_sound(s, t, 32767));
}

// The walked course against the division at every step, where the carried
// remainder and the step's quotient are widest: full-range components, the
// longest fade, negative distances, and distances that are whole multiples of n.
TEST(ComponentCourse, WalksToTheDividedValueForAnyComponents) {
    struct Fade {
        int s, t, n;
    };
    // {0, 195, 3} moves by 65 with nothing left over, {-1, 1, 32767} has a quotient of zero and
    // moves by its remainder alone, and {-32768, 32767, 1} covers 65535 in one step, more than a
    // 16-bit difference can hold.
    constexpr Fade fades[] = {
        {-32768, 32767, 32767}, {32767, -32768, 32767}, {-32768, 32767, 1}, {32767, -32768, 2},
        {-32768, -32768, 7},    {-1, 1, 32767},         {1, -1, 32766},     {0, 195, 3},
        {-300, 300, 600},       {255, 0, 32767},        {-32768, 0, 3},     {100, -200, 150},
    };
    std::mt19937 random(20240612);
    std::uniform_int_distribution<int> any_component(INT16_MIN, INT16_MAX);
    std::uniform_int_distribution<int> count(1, 32767);
    std::vector<Fade> all(std::begin(fades), std::end(fades));
    for (int i = 0; i < 200; ++i)
        all.push_back({any_component(random), any_component(random), count(random)});
    for (const Fade& f : all) {
        fade::ComponentCourse course = course_of(f.s, f.t, f.n);
        for (int j = 1; j <= f.n; ++j)
            ASSERT_EQ(fade::next_value(course), at(f.s, f.t, j, f.n))
                << "(" << f.s << ", " << f.t << ", " << f.n << ", " << j << ")";
    }
}

struct OverflowCase {
    const char* rule;
    int s, t, n, j;
};

// 0 + 32767 * 2 / 1 is 65534 and -32768 + 32768 * -1 / 1 is -65536, both outside 16 bits. A count
// of zero has no quotient and must end the same way.
constexpr OverflowCase k_overflows[] = {
    {"a step past the last leaves 16 bits upwards", 0, 32767, 1, 2},
    {"a step before the first leaves 16 bits downwards", -32768, 0, 1, -1},
    {"no steps at all", 0, 63, 0, 1},
};

TEST(InterpolateComponent, ValueOutside16BitsIsOverflow) {
    for (const OverflowCase& c : k_overflows) {
        SCOPED_TRACE(c.rule);
        // Each case has a new fake, so output from an earlier one cannot satisfy the check. It is
        // installed before the console starts, because using the host earlier ends the program.
        testing_support::FakeHost fake(0, 0, false, false);
        platform::install_host(fake);
        services::start_console();
        EXPECT_EQ(testing_support::end_status([&] { at(c.s, c.t, c.j, c.n); }), 6);
        EXPECT_THAT(fake.output, ::testing::HasSubstr("Overflow"));
    }
}

TEST(InterpolateColour, TakesRedGreenBlueOfItsColour) {
    fade::Palette source;
    fade::Palette target;
    for (std::size_t k = 0; k < 48; ++k) {
        source.components[k] = static_cast<std::int16_t>(k);
        // Neighbouring components differ, so a wrong offset or swapped channels would show.
        // Halfway, component k is (3k + 100) / 2, a tie whenever k is odd.
        target.components[k] = static_cast<std::int16_t>(100 + 2 * k);
    }
    // Colour 15 is components 46 to 48: halfway from 45, 46, 47 to 190, 192, 194.
    const fade::ColourSetting halfway =
        testing_support::interpolate_colour(source, target, 15, 1, 2);
    EXPECT_EQ(halfway.colour, 15);
    EXPECT_EQ(halfway.red, 118);    // 117.5
    EXPECT_EQ(halfway.green, 119);  // 119
    EXPECT_EQ(halfway.blue, 120);   // 120.5
    const fade::ColourSetting first = testing_support::interpolate_colour(source, target, 0, 3, 3);
    EXPECT_EQ(first.colour, 0);
    EXPECT_EQ(first.red, 100);
    EXPECT_EQ(first.green, 102);
    EXPECT_EQ(first.blue, 104);
}

}  // namespace
