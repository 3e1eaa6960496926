#include "services/answer.h"

#include <algorithm>
#include <array>

namespace services {

namespace {

constexpr char k_blank = ' ';
constexpr char k_quote = '"';

std::size_t skip_blanks(std::string_view line, std::size_t pos) {
    while (pos < line.size() && line[pos] == k_blank) ++pos;
    return pos;
}

bool is_decimal_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_sign(char c) {
    return c == '+' || c == '-';
}

bool is_exponent_letter(char c) {
    return c == 'E' || c == 'e' || c == 'D' || c == 'd';
}

bool is_letter(char c, char upper) {
    return c == upper || c == upper - 'A' + 'a';
}

// The digit's value in base 8 or 16, or -1 when it is none.
int based_digit(char c, unsigned base) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    return digit < static_cast<int>(base) ? digit : -1;
}

// The type suffix touching the number, or 0.
char suffix_at(std::string_view line, std::size_t pos) {
    if (pos >= line.size()) return 0;
    const char c = line[pos];
    return c == '%' || c == '&' || c == '!' || c == '#' ? c : 0;
}

constexpr std::int64_t k_int16_min = -32768;
constexpr std::int64_t k_int16_max = 32767;
constexpr std::int64_t k_int32_min = -2147483648LL;
constexpr std::int64_t k_int32_max = 2147483647LL;

bool fits(std::int64_t value, std::int64_t low, std::int64_t high) {
    return value >= low && value <= high;
}

// One number taken from an answer, as far as its end and suffix.
struct NumberReading {
    AnswerOutcome outcome;
    std::int16_t value;
    std::size_t end;
};

// &H hex, &O octal or & octal: no blanks inside, a 16-bit pattern.
NumberReading read_based_number(std::string_view line, std::size_t pos) {
    constexpr std::uint32_t k_past_16_bits = 0x10000;
    ++pos;
    unsigned base = 8;
    if (pos < line.size() && is_letter(line[pos], 'H')) {
        base = 16;
        ++pos;
    } else if (pos < line.size() && is_letter(line[pos], 'O')) {
        ++pos;
    }
    // Saturating, so that a long run of digits never wraps into range.
    std::uint32_t value = 0;
    for (; pos < line.size(); ++pos) {
        const int digit = based_digit(line[pos], base);
        if (digit < 0) break;
        value = std::min(value * base + static_cast<std::uint32_t>(digit), k_past_16_bits);
    }
    const char suffix = suffix_at(line, pos);
    if (suffix != 0) ++pos;
    if (value >= k_past_16_bits) return {AnswerOutcome::overflow, 0, pos};
    // With "&" the number is a long integer, so the pattern is not folded.
    if (suffix == '&') {
        if (value > k_int16_max) return {AnswerOutcome::overflow, 0, pos};
        return {AnswerOutcome::accepted, static_cast<std::int16_t>(value), pos};
    }
    const auto pattern = static_cast<std::uint16_t>(value);
    return {AnswerOutcome::accepted, static_cast<std::int16_t>(pattern), pos};
}

// A decimal number exactly as written: value = digits * 10^power, with only
// the first 18 significant digits kept. Exact integers, so every rounding
// decision and range check is exact where binary fractions would not be.
struct DecimalNumber {
    bool negative = false;
    std::uint64_t digits = 0;
    int digit_count = 0;
    std::int64_t power = 0;
    bool has_point = false;
    bool has_exponent = false;
};

constexpr int k_significant_digits = 18;

// The power saturates at 10^15: far past the widest number, and beyond any
// shift the digits of an answer that fits in memory can make, so saturating
// never changes an outcome and the sums never overflow.
constexpr std::int64_t k_power_limit = 1'000'000'000'000'000;

void add_to_power(DecimalNumber& number, std::int64_t step) {
    number.power = std::clamp(number.power + step, -k_power_limit, k_power_limit);
}

void take_digit(DecimalNumber& number, char c) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (number.digit_count == k_significant_digits) {
        // Past the last significant digit only the magnitude counts.
        if (!number.has_point) add_to_power(number, 1);
        return;
    }
    if (number.has_point) add_to_power(number, -1);
    if (number.digit_count == 0 && digit == 0) return;
    number.digits = number.digits * 10 + digit;
    ++number.digit_count;
}

// Blanks inside a decimal number are skipped; the number ends after the last
// character that belongs to it, so trailing blanks are not part of it.
struct DecimalScan {
    DecimalNumber number;
    std::size_t end;
};

DecimalScan scan_decimal(std::string_view line, std::size_t pos) {
    DecimalScan scan{{}, pos};
    DecimalNumber& number = scan.number;
    if (pos < line.size() && is_sign(line[pos])) {
        number.negative = line[pos] == '-';
        scan.end = pos + 1;
    }
    bool any_digit = false;
    for (std::size_t at = skip_blanks(line, scan.end); at < line.size();
         at = skip_blanks(line, scan.end)) {
        const char c = line[at];
        if (is_decimal_digit(c)) {
            take_digit(number, c);
            any_digit = true;
        } else if (c == '.' && !number.has_point) {
            number.has_point = true;
        } else {
            break;
        }
        scan.end = at + 1;
    }
    // A letter with no digit before it is a word, not an exponent.
    std::size_t at = skip_blanks(line, scan.end);
    if (!any_digit || at == line.size() || !is_exponent_letter(line[at])) return scan;
    number.has_exponent = true;
    scan.end = at + 1;
    at = skip_blanks(line, scan.end);
    bool exponent_negative = false;
    if (at < line.size() && is_sign(line[at])) {
        exponent_negative = line[at] == '-';
        scan.end = at + 1;
    }
    std::int64_t exponent = 0;
    for (at = skip_blanks(line, scan.end); at < line.size() && is_decimal_digit(line[at]);
         at = skip_blanks(line, scan.end)) {
        exponent = std::min(exponent * 10 + (line[at] - '0'), k_power_limit);
        scan.end = at + 1;
    }
    add_to_power(number, exponent_negative ? -exponent : exponent);
    return scan;
}

// The decimal position of the leading digit: 10^magnitude <= |value|.
std::int64_t magnitude(const DecimalNumber& number) {
    return number.digit_count - 1 + number.power;
}

constexpr std::array<std::uint64_t, k_significant_digits + 1> k_powers_of_ten = [] {
    std::array<std::uint64_t, k_significant_digits + 1> powers{};
    std::uint64_t power = 1;
    for (auto& entry : powers) {
        entry = power;
        power *= 10;
    }
    return powers;
}();

// Beyond the largest value of the 64-bit-significand floating point
// (1.18973149535723176502e4932) a number is too large to be a number at all.
bool too_large_for_any_number(const DecimalNumber& number) {
    constexpr std::int64_t k_largest_magnitude = 4932;
    constexpr std::uint64_t k_largest_digits = 118973149535723176;
    if (number.digits == 0) return false;
    if (magnitude(number) != k_largest_magnitude) return magnitude(number) > k_largest_magnitude;
    const std::uint64_t leading =
        number.digits *
        k_powers_of_ten[static_cast<std::size_t>(k_significant_digits - number.digit_count)];
    // The largest value goes on with non-zero digits, so equal leading digits still fit.
    return leading > k_largest_digits;
}

// The nearest whole magnitude, a half going to the even neighbour; anything
// at or beyond 10^12 comes back as 10^12, which no range check accepts.
std::uint64_t nearest_whole(const DecimalNumber& number) {
    constexpr std::size_t k_far_magnitude = 12;
    // Below 10^-18 of a unit even 18 digits stay under 0.1.
    if (number.digits == 0 || number.power < -k_significant_digits) return 0;
    if (magnitude(number) >= static_cast<std::int64_t>(k_far_magnitude))
        return k_powers_of_ten[k_far_magnitude];
    if (number.power >= 0)
        return number.digits * k_powers_of_ten[static_cast<std::size_t>(number.power)];
    const std::uint64_t divisor = k_powers_of_ten[static_cast<std::size_t>(-number.power)];
    std::uint64_t whole = number.digits / divisor;
    const std::uint64_t twice_rest = 2 * (number.digits % divisor);
    if (twice_rest > divisor || (twice_rest == divisor && whole % 2 == 1)) ++whole;
    return whole;
}

std::int64_t nearest_integer(const DecimalNumber& number) {
    const auto value = static_cast<std::int64_t>(nearest_whole(number));
    return number.negative ? -value : value;
}

NumberReading read_decimal_number(std::string_view line, std::size_t pos) {
    const DecimalScan scan = scan_decimal(line, pos);
    const DecimalNumber& number = scan.number;
    std::size_t end = scan.end;
    const char suffix = suffix_at(line, end);
    if (suffix != 0) ++end;
    // A number too large to read is refused before its suffix is looked at.
    if (too_large_for_any_number(number)) return {AnswerOutcome::overflow, 0, end};
    const std::int64_t value = nearest_integer(number);
    const bool written_whole = !number.has_point && !number.has_exponent;
    if (suffix == '%' && !(written_whole && fits(value, k_int16_min, k_int16_max)))
        return {AnswerOutcome::type_mismatch, 0, end};
    if (suffix == '&' && !(written_whole && fits(value, k_int32_min, k_int32_max)))
        return {AnswerOutcome::type_mismatch, 0, end};
    if (!fits(value, k_int16_min, k_int16_max)) return {AnswerOutcome::overflow, 0, end};
    return {AnswerOutcome::accepted, static_cast<std::int16_t>(value), end};
}

}  // namespace

std::optional<Error> redo_error(AnswerOutcome outcome) {
    switch (outcome) {
        case AnswerOutcome::overflow:
            return Error::overflow;
        case AnswerOutcome::type_mismatch:
            return Error::type_mismatch;
        case AnswerOutcome::accepted:
        case AnswerOutcome::redo:
            break;
    }
    return std::nullopt;
}

TextAnswer take_text_answer(std::string_view line) {
    const std::size_t start = skip_blanks(line, 0);
    std::string_view text;
    std::size_t rest = line.size();
    if (start < line.size() && line[start] == k_quote) {
        const std::size_t close = line.find(k_quote, start + 1);
        if (close == std::string_view::npos) {
            text = line.substr(start + 1);
        } else {
            text = line.substr(start + 1, close - start - 1);
            rest = close + 1;
        }
    } else {
        rest = std::min(line.find(',', start), line.size());
        text = line.substr(start, rest - start);
        const std::size_t last = text.find_last_not_of(k_blank);
        text = text.substr(0, last == std::string_view::npos ? 0 : last + 1);
    }
    if (skip_blanks(line, rest) != line.size()) return {AnswerOutcome::redo, {}};
    return {AnswerOutcome::accepted, std::string(text)};
}

IntegerAnswer take_integer_answer(std::string_view line) {
    const std::size_t start = skip_blanks(line, 0);
    const NumberReading reading = start < line.size() && line[start] == '&'
                                      ? read_based_number(line, start)
                                      : read_decimal_number(line, start);
    if (reading.outcome != AnswerOutcome::accepted) return {reading.outcome, 0};
    if (skip_blanks(line, reading.end) != line.size()) return {AnswerOutcome::redo, 0};
    return {AnswerOutcome::accepted, reading.value};
}

}  // namespace services
