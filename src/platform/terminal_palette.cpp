#include "platform/terminal_palette.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

#include "platform/signals.h"
#include "platform/terminal.h"

namespace platform {

namespace {

constexpr char k_esc = '\x1b';
constexpr char k_bel = '\a';
constexpr std::string_view k_st = "\x1b\\";
constexpr std::string_view k_hex = "0123456789abcdef";

void append_hex(std::string& out, unsigned value, int digits) {
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += k_hex[(value >> shift) & 15];
}

void append_entry_start(std::string& out, int entry) {
    out += "\x1b]4;";
    out += std::to_string(entry);
    out += ";rgb:";
}

unsigned full_scale(std::uint8_t digits) {
    return (1u << (4 * digits)) - 1;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "R/G/B" with the same 1 to 4 hex digits in each component.
std::optional<ReportedColour> parse_components(std::string_view text) {
    ReportedColour colour;
    std::size_t digits = 0;
    for (std::size_t k = 0; k < 3; ++k) {
        std::size_t stop = k < 2 ? text.find('/') : text.size();
        if (stop == std::string_view::npos) return std::nullopt;
        std::string_view part = text.substr(0, stop);
        if (part.empty() || part.size() > 4 || (k > 0 && part.size() != digits))
            return std::nullopt;
        digits = part.size();
        unsigned value = 0;
        for (char c : part) {
            int v = hex_value(c);
            if (v < 0) return std::nullopt;
            value = value * 16 + static_cast<unsigned>(v);
        }
        colour.value[k] = static_cast<std::uint16_t>(value);
        text.remove_prefix(k < 2 ? stop + 1 : stop);
    }
    colour.digits = static_cast<std::uint8_t>(digits);
    return colour;
}

// Where a CSI sequence that starts at `at` ends (its final byte), or npos
// while it is not whole.
std::size_t csi_end(std::string_view bytes, std::size_t at) {
    for (std::size_t i = at + 2; i < bytes.size(); ++i) {
        auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x40 && c <= 0x7e) return i;
    }
    return std::string_view::npos;
}

}  // namespace

Rgb ReportedColour::eight_bit() const {
    unsigned scale = full_scale(digits);
    auto scaled = [&](std::uint16_t v) {
        return static_cast<std::uint8_t>((v * 255u + scale / 2) / scale);
    };
    return {scaled(value[0]), scaled(value[1]), scaled(value[2])};
}

std::array<std::uint16_t, 3> ReportedColour::sixteen_bit() const {
    unsigned scale = full_scale(digits);
    std::array<std::uint16_t, 3> out{};
    for (std::size_t k = 0; k < 3; ++k)
        out[k] = static_cast<std::uint16_t>((value[k] * 65535u + scale / 2) / scale);
    return out;
}

void append_set_entry(std::string& out, int entry, Rgb colour) {
    append_entry_start(out, entry);
    append_hex(out, colour.red, 2);
    out += '/';
    append_hex(out, colour.green, 2);
    out += '/';
    append_hex(out, colour.blue, 2);
    out += k_st;
}

void append_set_entry(std::string& out, int entry, const ReportedColour& colour) {
    append_entry_start(out, entry);
    for (std::size_t k = 0; k < 3; ++k) {
        if (k > 0) out += '/';
        append_hex(out, colour.value[k], colour.digits);
    }
    out += k_st;
}

void append_reset_entry(std::string& out, int entry) {
    out += "\x1b]104;";
    out += std::to_string(entry);
    out += k_st;
}

void append_console_set(std::string& out, int entry, Rgb colour) {
    out += "\x1b]P";
    append_hex(out, static_cast<unsigned>(entry), 1);
    append_hex(out, colour.red, 2);
    append_hex(out, colour.green, 2);
    append_hex(out, colour.blue, 2);
}

void append_palette(std::string& out, const std::array<Rgb, k_palette_entries>& pc_colours,
                    bool console) {
    for (std::size_t c = 0; c < pc_colours.size(); ++c) {
        int entry = k_entry_of_pc_colour[c];
        if (console)
            append_console_set(out, entry, pc_colours[c]);
        else
            append_set_entry(out, entry, pc_colours[c]);
    }
}

void append_pc_colour_cell(std::string& out, int pc_colour, int width) {
    int entry = k_entry_of_pc_colour[static_cast<std::size_t>(pc_colour)];
    out += "\x1b[";
    out += std::to_string(entry < 8 ? 40 + entry : 100 + entry - 8);
    out += 'm';
    out.append(static_cast<std::size_t>(width), ' ');
}

std::string palette_restore(const ReportedPalette& reported, bool console) {
    if (console) return std::string(k_console_reset);
    std::string out;
    for (int entry = 0; entry < k_palette_entries; ++entry) {
        if (const auto& colour = reported[static_cast<std::size_t>(entry)])
            append_set_entry(out, entry, *colour);
        else
            append_reset_entry(out, entry);
    }
    return out;
}

std::string palette_query() {
    std::string out;
    for (int entry = 0; entry < k_palette_entries; ++entry) {
        out += "\x1b]4;";
        out += std::to_string(entry);
        out += ";?";
        out += k_st;
        out += k_device_attributes_request;
    }
    return out;
}

std::optional<ColourAnswer> parse_colour_answer(std::string_view body) {
    if (!body.starts_with("4;")) return std::nullopt;
    body.remove_prefix(2);
    ColourAnswer answer;
    if (!body.starts_with("rgb:")) {
        std::size_t semicolon = body.find(';');
        if (semicolon == std::string_view::npos || semicolon == 0 || semicolon > 2)
            return std::nullopt;
        int entry = 0;
        for (char c : body.substr(0, semicolon)) {
            if (c < '0' || c > '9') return std::nullopt;
            entry = entry * 10 + (c - '0');
        }
        if (entry >= k_palette_entries) return std::nullopt;
        answer.entry = entry;
        body.remove_prefix(semicolon + 1);
        if (!body.starts_with("rgb:")) return std::nullopt;
    }
    auto colour = parse_components(body.substr(4));
    if (!colour) return std::nullopt;
    answer.colour = *colour;
    return answer;
}

void PaletteAnswerReader::feed(std::string_view bytes) {
    pending_.append(bytes);
    scan(false);
}

void PaletteAnswerReader::settle() {
    scan(true);
}

std::string PaletteAnswerReader::take_other() {
    return std::exchange(other_, {});
}

// An answer without its entry's number answers the question its fence
// closes.
void PaletteAnswerReader::take_osc(std::string_view body) {
    auto answer = parse_colour_answer(body);
    if (!answer) return;
    int entry = answer->entry.value_or(fences_);
    if (entry < k_palette_entries) colours_[static_cast<std::size_t>(entry)] = answer->colour;
}

// Answers are cut out of the input; whatever else came is handed on. A
// sequence that is not whole yet waits for its rest, unless the input has
// stopped.
void PaletteAnswerReader::scan(bool at_end) {
    std::string_view rest = pending_;
    std::size_t at = 0;
    while (at < rest.size()) {
        std::size_t esc = rest.find(k_esc, at);
        if (esc == std::string_view::npos) {
            other_.append(rest.substr(at));
            at = rest.size();
            break;
        }
        other_.append(rest.substr(at, esc - at));
        at = esc;
        if (at + 1 >= rest.size()) break;  // a lone ESC: its meaning comes with the next byte
        char kind = rest[at + 1];
        if (kind == ']') {
            // The answer ends with BEL, ST, or (old terminals) an ESC that
            // starts something else.
            std::size_t stop = rest.find_first_of("\a\x1b", at + 2);
            if (stop == std::string_view::npos || (rest[stop] == k_esc && stop + 1 == rest.size()))
                break;
            take_osc(rest.substr(at + 2, stop - at - 2));
            // ESC \ is ST; an ESC before another ESC is a bare ESC ending
            // it; an ESC before anything else starts the next sequence.
            if (rest[stop] == k_bel)
                at = stop + 1;
            else if (rest[stop + 1] == '\\')
                at = stop + 2;
            else
                at = rest[stop + 1] == k_esc ? stop + 1 : stop;
        } else if (kind == '[' && at + 2 < rest.size() && rest[at + 2] == '?') {
            std::size_t stop = csi_end(rest, at);
            if (stop == std::string_view::npos) break;
            if (rest[stop] == 'c')
                ++fences_;
            else
                other_.append(rest.substr(at, stop + 1 - at));
            at = stop + 1;
        } else if (kind == '[' && at + 2 == rest.size()) {
            break;  // the DA1 answer or a key, told by the next byte
        } else {
            other_ += k_esc;
            at += 1;
        }
    }
    if (at_end && at < rest.size()) {
        std::string_view open = rest.substr(at);
        if (open.starts_with("\x1b]")) {
            // A bare ESC ended it, or it never ended: what it holds is all there is.
            std::string_view body = open.substr(2);
            if (!body.empty() && body.back() == k_esc) body.remove_suffix(1);
            take_osc(body);
        } else {
            other_.append(open);
        }
        at = rest.size();
    }
    pending_.erase(0, at);
}

void await_fences(int in, PaletteAnswerReader& reader, int fences) {
    using Clock = std::chrono::steady_clock;
    const auto stop = Clock::now() + k_late_answer_wait;
    std::array<char, 4096> bytes;
    while (reader.fences() < fences && termination_signal_number() == 0) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(stop - Clock::now());
        if (left.count() <= 0) return;
        pollfd ready{in, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0 || (ready.revents & POLLIN) == 0)
            return;
        ssize_t got = ::read(in, bytes.data(), bytes.size());
        if (got <= 0) return;
        reader.feed({bytes.data(), static_cast<std::size_t>(got)});
        reader.take_other();
    }
}

PaletteReport query_palette(int fd, std::chrono::milliseconds timeout, int answer_fd) {
    const int in = answer_fd >= 0 ? answer_fd : fd;
    using Clock = std::chrono::steady_clock;
    PaletteReport report;
    PaletteAnswerReader reader;
    if (!write_all(fd, palette_query())) return report;
    const auto deadline = Clock::now() + timeout;
    std::array<char, 1024> bytes;
    while (!reader.fenced() && termination_signal_number() == 0) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) break;
        std::array<pollfd, 2> ready{{{in, POLLIN, 0}, {signal_wakeup_fd(), POLLIN, 0}}};
        int count = ::poll(ready.data(), ready[1].fd >= 0 ? 2 : 1, static_cast<int>(left.count()));
        if (count < 0 && errno != EINTR) break;
        if (count <= 0 || (ready[0].revents & POLLIN) == 0) {
            if ((ready[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) break;
            drain_signal_wakeups();
            continue;
        }
        ssize_t got = ::read(in, bytes.data(), bytes.size());
        if (got > 0) reader.feed({bytes.data(), static_cast<std::size_t>(got)});
        if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) break;
    }
    reader.settle();
    report.colours = reader.colours();
    report.fenced = reader.fenced();
    report.fences = reader.fences();
    report.other = reader.take_other();
    return report;
}

}  // namespace platform
