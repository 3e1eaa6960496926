#include "fade/script_reader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <utility>

#include "fade/script_format.h"
#include "fade/view_text.h"
#include "services/error_subject.h"
#include "services/messages.h"

namespace fade {

namespace {

// Whether a line is the keyword alone or the keyword and a blank; the text
// after the blank in `rest`.
inline bool starts_with_keyword(std::string_view line, std::string_view keyword,
                                std::string_view& rest) {
    // Compared byte by byte: a call to compare the keyword's few bytes costs
    // as much as reading the rest of a colour line.
    if (line.size() < keyword.size() || !std::equal(keyword.begin(), keyword.end(), line.begin()) ||
        (line.size() > keyword.size() && line[keyword.size()] != ' '))
        return false;
    rest = line.substr(std::min(line.size(), keyword.size() + 1));
    return true;
}

// A line kept one byte beyond the longest (and its CR) is known to be too long.
constexpr std::size_t k_line_keep = k_longest_line + 2;

// The most bytes a script tarnvel writes can hold when its wait text is
// `wait` characters long: every step's 16 colour lines at their longest and
// its wait line, then the final block's colour lines, each ending in CR LF.
std::int64_t longest_script(std::size_t wait) {
    constexpr std::int64_t k_steps = k_most_blocks - 1;
    constexpr std::int64_t k_colour_line = sizeof "set color 15 255 255 255\r\n" - 1;
    const auto wait_line = static_cast<std::int64_t>(sizeof "wait \r\n" - 1 + wait);
    // With a wait text of 255 and 16 colours, a step takes 16 * 26 + 262 = 678 bytes, so the bound
    // is 32767 * 678 + 416 = 22216442.
    return k_steps * (k_colour_count * k_colour_line + wait_line) + k_colour_count * k_colour_line;
}

// The dialogue's longest wait text; a longer one raises the bound to match.
constexpr std::size_t k_dialogue_wait = 255;

// A colour line's four numbers as the writer spells them: each a minus or
// none and one to five digits, within -32768 to 32767, one blank apart and
// nothing after them, with the colour number 0 to 15. The common line, read
// from a copy ended by a NUL, which no digit or blank matches, without
// building a message; any other spelling is left to the reader that names
// the fault.
bool plain_colour_fields(std::string_view fields, std::array<int, 4>& values) {
    std::array<char, 32> text{};
    if (fields.size() >= text.size()) return false;
    std::memcpy(text.data(), fields.data(), fields.size());
    const char* at = text.data();
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0 && *at++ != ' ') return false;
        const bool negative = *at == '-';
        if (negative) ++at;
        const char* const first = at;
        unsigned magnitude = 0;  // wraps on a long run of digits, which is refused
        for (unsigned digit; (digit = static_cast<unsigned char>(*at) - unsigned{'0'}) < 10; ++at)
            magnitude = magnitude * 10 + digit;
        if (at == first || at - first > 5 || magnitude > (negative ? 32768u : 32767u)) return false;
        values[i] = negative ? -static_cast<int>(magnitude) : static_cast<int>(magnitude);
    }
    return at == text.data() + fields.size() && values[0] >= 0 && values[0] <= 15;
}

}  // namespace

Outcome read_script(services::FileRoad& file, std::string_view name, ScriptReader& reader,
                    const std::function<bool()>& stop) {
    std::string space;
    std::string_view line;
    std::int64_t bytes = 0;
    std::size_t longest_wait = k_dialogue_wait;
    std::int64_t most_bytes = longest_script(longest_wait);
    for (;;) {
        const services::LineRead got = file.next_line_view(line, space, k_line_keep);
        if (got == services::LineRead::failed) return file_fault(name, file.fault());
        bytes += static_cast<std::int64_t>(line.size()) + 1;
        // The whole line stands for its wait text: the bound errs on the long side.
        if (line.size() > longest_wait && line.starts_with(k_wait_keyword)) {
            longest_wait = line.size();
            most_bytes = longest_script(longest_wait);
        }
        if (bytes > most_bytes) return content_fault(name, 0, "longer than any fade script");
        if (got == services::LineRead::end ? !reader.finish() : !reader.take_line(line))
            return content_fault(name, reader.fault().line, reader.fault().what);
        // With the final block still to come.
        if (reader.step_count() >= k_most_blocks)
            return content_fault(name, 0, "longer than any fade script");
        if (got == services::LineRead::end || (stop && stop())) return {};
    }
}

std::string quoted(std::string_view text) {
    constexpr std::size_t longest = 40;
    constexpr char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (char c : text.substr(0, longest)) {
        auto byte = static_cast<unsigned char>(c);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
        } else if (byte >= 32 && byte < 127) {
            out += static_cast<char>(byte);
        } else {
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 15];
        }
    }
    if (text.size() > longest) out += "...";
    return out + "\"";
}

ScriptReader::ScriptReader(BlockTaker on_block) : on_block_(std::move(on_block)) {}

bool ScriptReader::fail(std::string what) {
    failed_ = true;
    fault_ = {line_, std::move(what)};
    return false;
}

bool ScriptReader::take_line(std::string_view line) {
    if (failed_) return false;
    ++line_;
    // Taken off before the length is checked, so a CR LF script may have lines as long as an LF
    // one.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > k_longest_line)
        return fail("a line longer than " + number_text(k_longest_line) + " characters");
    std::string_view rest;
    if (starts_with_keyword(line, k_colour_keyword, rest)) return take_colour_line(rest);
    if (starts_with_keyword(line, k_wait_keyword, rest)) return take_wait_line(rest);
    return fail("unknown line " + quoted(line) + ", expected " + quoted(k_colour_keyword) + " or " +
                quoted(k_wait_keyword));
}

bool ScriptReader::take_colour_line(std::string_view fields) {
    std::array<int, 4> values{};
    if (!plain_colour_fields(fields, values) && !colour_fields(fields, values)) return false;
    if (colours_in_block_ == 16)
        return fail("a 17th colour line: a block has one line for each colour 0-15");
    if (values[0] != colours_in_block_)
        return fail("colour " + number_text(values[0]) + " where colour " +
                    number_text(colours_in_block_) + " comes next");
    const auto colour = block_.palette.colour(values[0]);
    for (std::size_t k = 0; k < 3; ++k) colour[k] = static_cast<std::int16_t>(values[k + 1]);
    ++colours_in_block_;
    return true;
}

bool ScriptReader::colour_fields(std::string_view fields, std::array<int, 4>& values) {
    constexpr std::array<std::string_view, 4> names{"colour number", "red component",
                                                    "green component", "blue component"};
    std::size_t at = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string name(names[i]);
        if (i > 0) {
            if (at == fields.size()) return fail("no " + name);
            ++at;  // the blank after the previous number
        }
        std::size_t stop = std::min(fields.find(' ', at), fields.size());
        std::string_view token = fields.substr(at, stop - at);
        if (token.empty())
            return fail(at == fields.size() ? "no " + name : "two blanks before the " + name);
        const char* last = token.data() + token.size();
        auto [end, error] = std::from_chars(token.data(), last, values[i]);
        if (end != last || error == std::errc::invalid_argument)
            return fail(name + " " + quoted(token) + " is not a whole number");
        if (error == std::errc::result_out_of_range || values[i] < -32768 || values[i] > 32767)
            return fail(name + " " + std::string(token) + " is outside -32768 to 32767");
        if (i == 0 && (values[0] < 0 || values[0] > 15))
            return fail("colour number " + number_text(values[0]) + " is outside 0-15");
        at = stop;
    }
    if (at != fields.size())
        return fail("text after the blue component: " + quoted(fields.substr(at)));
    return true;
}

bool ScriptReader::take_wait_line(std::string_view text) {
    if (colours_in_block_ != 16)
        return fail("step block " + number_text(steps_ + 1) + " has " +
                    number_text(colours_in_block_) +
                    (colours_in_block_ == 1 ? " colour line" : " colour lines") + ", not 16");
    // The count goes up before the callback runs, so step_count() includes a block that it
    // refuses. The callback sees the reader's own block, which later lines overwrite; a taker that
    // keeps it needs a copy.
    block_.step = ++steps_;
    block_.wait_text.assign(text);
    colours_in_block_ = 0;
    if (std::string refusal = on_block_(block_); !refusal.empty()) return fail(std::move(refusal));
    return true;
}

bool ScriptReader::finish() {
    if (failed_) return false;
    if (line_ == 0) return fail("the file is empty");
    if (colours_in_block_ == 0)
        return fail(
            "the script ends after a wait line: the final block of 16 colour lines is missing");
    if (colours_in_block_ != 16)
        return fail("the final block has " + number_text(colours_in_block_) +
                    (colours_in_block_ == 1 ? " colour line" : " colour lines") + ", not 16");
    // Clears what the last wait line left in the block; the 16 colours are already in place, and
    // steps_ is not raised.
    block_.step = 0;
    block_.wait_text.clear();
    if (std::string refusal = on_block_(block_); !refusal.empty()) return fail(std::move(refusal));
    return true;
}

}  // namespace fade
