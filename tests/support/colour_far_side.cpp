/*
 * Plays the terminal's side of a colour conversation: it reads the escape sequences a program
 * writes, keeps the colours they set, and produces the answers a terminal would send back. The
 * function from answerer() cuts the byte stream into sequences and hands the OSC ones to take_osc,
 * which changes the colours or adds to the answers. Answers are returned at once or, when the
 * options hold them, stored until release() sends them to the session in small pieces. The object
 * and its answerers share one state, so a test can watch what the program did while the session
 * runs.
 */
#include "colour_far_side.h"

#include <cstdio>
#include <optional>
#include <thread>

namespace testing_support {

namespace {

// The default colours sit right behind the 16 palette entries in the same array, so a push or pop
// covers them too.
constexpr std::size_t k_foreground = 16;
constexpr std::size_t k_background = 17;
const std::string k_st = "\x1b\\";
const std::string k_da1_answer = "\x1b[?64;1;22c";

FarColour grey(std::uint16_t level) {
    return {level, level, level};
}

// "R/G/B", 1 to 4 hex digits each, scaled to 16 bits.
std::optional<FarColour> parse_rgb(std::string_view text) {
    if (!text.starts_with("rgb:")) return std::nullopt;
    text.remove_prefix(4);
    FarColour colour{};
    for (std::size_t k = 0; k < 3; ++k) {
        // The last component runs to the end of the text, so a further slash is caught as a bad
        // digit or by the length limit.
        const std::size_t end = k < 2 ? text.find('/') : text.size();
        if (end == std::string_view::npos || end == 0 || end > 4) return std::nullopt;
        unsigned value = 0;
        for (char c : text.substr(0, end)) {
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) return std::nullopt;
            value = value * 16 + static_cast<unsigned>(digit);
        }
        // The largest value of that many digits, so full scale maps to 0xffff at each width. "c"
        // gives (12 * 65535 + 7) / 15 = 0xcccc, and four digits come through unchanged. The
        // largest product still fits in 32 bits.
        const unsigned most = (1u << (4 * end)) - 1;
        colour[k] = static_cast<std::uint16_t>((value * 65535u + most / 2) / most);
        text.remove_prefix(k < 2 ? end + 1 : end);
    }
    return colour;
}

// Accepts one or two decimal digits below 16: "07" is 7, while "16" and an empty text are refused.
std::optional<std::size_t> entry_number(std::string_view text) {
    if (text.empty() || text.size() > 2) return std::nullopt;
    std::size_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    return n < 16 ? std::optional(n) : std::nullopt;
}

// An empty body still gives one empty field, so parts[0] exists for the caller. The views point
// into the body and must not outlive it.
std::vector<std::string_view> fields(std::string_view body) {
    std::vector<std::string_view> out;
    for (;;) {
        const std::size_t end = body.find(';');
        out.push_back(body.substr(0, end));
        if (end == std::string_view::npos) return out;
        body.remove_prefix(end + 1);
    }
}

}  // namespace

std::string far_colour_text(const FarColour& colour) {
    char text[20];
    std::snprintf(text, sizeof text, "%04x/%04x/%04x", colour[0], colour[1], colour[2]);
    return text;
}

// Entry 3 is 3333/cccc/8080. No entry here equals its built_in() counterpart, so a reset can be
// told from a restored theme.
FarColours ColourFarSide::theme() {
    FarColours colours{};
    for (std::size_t n = 0; n < 16; ++n) {
        const auto u = static_cast<std::uint16_t>(n * 0x1111);
        colours[n] = {u, static_cast<std::uint16_t>(0xffff - u), 0x8080};
    }
    colours[k_foreground] = {0xc0c0, 0xc1c1, 0xc2c2};
    colours[k_background] = {0x1010, 0x2020, 0x3030};
    return colours;
}

FarColours ColourFarSide::built_in() {
    FarColours colours{};
    for (std::size_t n = 0; n < 16; ++n) colours[n] = grey(static_cast<std::uint16_t>(n * 0x0404));
    colours[k_foreground] = grey(0xffff);
    colours[k_background] = grey(0);
    return colours;
}

ColourFarSide::ColourFarSide(FarSideOptions options) : state_(std::make_shared<State>()) {
    state_->options = options;
    state_->colours = theme();
}

namespace {

struct Reading {
    FarSideOptions options;
    FarColours& colours;
    int& default_sets;
    int& default_questions;
    std::string answers;
};

void answer_colour(Reading& r, const std::string& head, const FarColour& colour) {
    r.answers += "\x1b]" + head + ";rgb:" + far_colour_text(colour) + k_st;
}

void take_osc(Reading& r, std::string_view body) {
    const std::vector<std::string_view> parts = fields(body);
    const std::string_view code = parts[0];
    if (code == "4") {
        // Entries come in pairs, and one sequence may mix sets and questions. A bad number skips
        // only its own pair, and a trailing number without a partner is ignored.
        for (std::size_t k = 1; k + 1 < parts.size(); k += 2) {
            const auto entry = entry_number(parts[k]);
            if (!entry) continue;
            if (parts[k + 1] == "?")
                answer_colour(r, "4;" + std::string(parts[k]), r.colours[*entry]);
            else if (const auto colour = parse_rgb(parts[k + 1]))
                r.colours[*entry] = *colour;
        }
    } else if (code == "10" || code == "11") {
        const std::size_t slot = code == "10" ? k_foreground : k_background;
        if (parts.size() < 2) return;
        if (parts[1] == "?") {
            // Counted even when the options leave the question unanswered.
            ++r.default_questions;
            if (r.options.defaults_answered) answer_colour(r, std::string(code), r.colours[slot]);
        } else if (const auto colour = parse_rgb(parts[1])) {
            ++r.default_sets;
            r.colours[slot] = *colour;
        }
    } else if (code == "104") {
        // A bare 104 resets the 16 entries but not the default colours; with numbers, just those
        // entries.
        const FarColours defaults = ColourFarSide::built_in();
        if (parts.size() == 1)
            for (std::size_t n = 0; n < 16; ++n) r.colours[n] = defaults[n];
        for (std::size_t k = 1; k < parts.size(); ++k)
            if (const auto entry = entry_number(parts[k])) r.colours[*entry] = defaults[*entry];
    } else if ((code == "110" || code == "111") && r.options.defaults_answered) {
        const std::size_t slot = code == "110" ? k_foreground : k_background;
        r.colours[slot] = ColourFarSide::built_in()[slot];
    }
}

}  // namespace

std::function<std::string(std::string_view)> ColourFarSide::answerer() {
    // The function holds its own share of the state, so it stays valid after the ColourFarSide is
    // gone.
    std::shared_ptr<State> state = state_;
    return [state](std::string_view bytes) {
        // A sequence may be split between calls. Its unfinished tail stays in unread, from the
        // escape on, and is parsed again once more bytes arrive.
        state->unread += bytes;
        Reading r{
            state->options, state->colours, state->default_sets, state->default_questions, {}};
        std::string_view text = state->unread;
        std::size_t done = 0;
        for (;;) {
            const std::size_t escape = text.find('\x1b', done);
            if (escape == std::string_view::npos || escape + 1 >= text.size()) {
                done = escape == std::string_view::npos ? text.size() : escape;
                break;
            }
            if (text[escape + 1] == ']') {
                const std::size_t bell = text.find('\a', escape);
                const std::size_t st = text.find(k_st, escape + 2);
                // Whichever terminator comes first ends the sequence; with neither found, both are
                // npos and the sequence waits.
                const std::size_t end = std::min(bell, st);
                if (end == std::string_view::npos) {
                    done = escape;
                    break;
                }
                take_osc(r, text.substr(escape + 2, end - escape - 2));
                done = end + (end == bell ? 1 : 2);
            } else if (text[escape + 1] == '[') {
                std::size_t end = escape + 2;
                while (end < text.size() && (text[end] < 0x40 || text[end] > 0x7e)) ++end;
                if (end >= text.size()) {
                    done = escape;
                    break;
                }
                // Includes the final byte, hence the comparison with "#P" rather than "#".
                const std::string_view csi = text.substr(escape + 2, end - escape - 1);
                if (csi == "#P") {
                    state->stack.push_back(state->colours);
                    ++state->pushes;
                } else if (csi == "#Q") {
                    ++state->pops;
                    if (!state->stack.empty()) {
                        state->colours = state->stack.back();
                        state->stack.pop_back();
                    }
                } else if (csi == "c" || csi == "0c") {
                    r.answers += k_da1_answer;
                }
                done = end + 1;
            } else {
                done = escape + 2;
            }
        }
        state->unread.erase(0, done);
        if (!state->options.answers_held) return r.answers;
        state->held += r.answers;
        return std::string();
    };
}

void ColourFarSide::release(PtySession& session, std::chrono::milliseconds first,
                            std::chrono::milliseconds gap, int pieces) {
    const auto until = std::chrono::steady_clock::now() + first;
    while (std::chrono::steady_clock::now() < until) {
        session.read_pending();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A negative count never equals sent, so everything held goes out. held is looked at afresh
    // each round, so answers added during a gap are sent too.
    for (int sent = 0; !state_->held.empty() && sent != pieces; ++sent) {
        const std::size_t escape = state_->held.find('\x1b', 1);
        // An escape travels alone, apart from the bytes it introduces. A colour answer thus takes
        // four pieces: escape, body, escape, backslash.
        const std::size_t cut = state_->held[0] == '\x1b'     ? 1
                                : escape == std::string::npos ? state_->held.size()
                                                              : escape;
        const std::string piece = state_->held.substr(0, cut);
        state_->held.erase(0, cut);
        session.send(piece);
        const auto next = std::chrono::steady_clock::now() + gap;
        while (std::chrono::steady_clock::now() < next) {
            session.read_pending();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
}

}  // namespace testing_support
