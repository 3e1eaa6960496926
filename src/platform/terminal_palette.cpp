/*
 * Builds the escape sequences that set, reset, query and restore a terminal's colours, and sorts
 * the terminal's replies out of the input they arrive in. Colours are addressed by slot: a palette
 * entry's number, or the special foreground and background slots. The question sent for each slot
 * is followed by a device attributes (DA1) request, and the reader counts the replies to those, so
 * an answer that names no entry can still be placed. The reader runs byte by byte as a state
 * machine: colours go to `colours_`, and bytes that belong to no reply collect in `other_` for the
 * caller.
 */
#include "platform/terminal_palette.h"

#include <utility>

#include "platform/escape_sequences.h"

namespace platform {

namespace {

constexpr std::string_view k_hex = "0123456789abcdef";
// A CSI longer than this is no DA1 answer: it is handed on as it came.
constexpr std::size_t k_longest_csi = 64;

// Writes the lowest `digits` hex digits of `value`, highest first: leading zeros stay and higher
// bits are dropped, so 10 with two digits gives "0a".
void append_hex(std::string& out, unsigned value, int digits) {
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += k_hex[(value >> shift) & 15];
}

// Leaves the sequence open after its last ';': the caller adds a colour or a '?', and then the
// terminator.
void append_slot_start(std::string& out, int slot) {
    out += k_osc;
    if (slot == k_foreground_slot) {
        out += k_foreground_osc;
    } else if (slot == k_background_slot) {
        out += k_background_osc;
    } else {
        out += k_palette_entry_osc;
        out += ';';
        out += std::to_string(slot);
    }
    out += ';';
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "R/G/B" (or, with `alpha`, "R/G/B/A", its alpha read and dropped) with
// the same 1 to 4 hex digits in each component.
std::optional<ReportedColour> parse_components(std::string_view text, bool alpha) {
    ReportedColour colour;
    std::size_t digits = 0;
    const std::size_t count = alpha ? 4 : 3;
    for (std::size_t k = 0; k < count; ++k) {
        const bool last = k + 1 == count;
        // The last component takes all that is left, so a surplus '/' ends up in `part` and is
        // refused as no hex digit.
        std::size_t stop = last ? text.size() : text.find('/');
        if (stop == std::string_view::npos) return std::nullopt;
        std::string_view part = text.substr(0, stop);
        // The first component sets the width the others must have. This also refuses an answer cut
        // short in its last component: "ffff/ffff/ff" fails because 2 digits are not 4. At most 4
        // digits keep the value within 16 bits.
        if (part.empty() || part.size() > 4 || (k > 0 && part.size() != digits))
            return std::nullopt;
        digits = part.size();
        unsigned value = 0;
        for (char c : part) {
            int v = hex_value(c);
            if (v < 0) return std::nullopt;
            value = value * 16 + static_cast<unsigned>(v);
        }
        if (k < 3) colour.value[k] = static_cast<std::uint16_t>(value);
        text.remove_prefix(last ? stop : stop + 1);
    }
    colour.digits = static_cast<std::uint8_t>(digits);
    return colour;
}

}  // namespace

void append_set_colour(std::string& out, int slot, Rgb colour) {
    append_slot_start(out, slot);
    out += "rgb:";
    append_hex(out, colour.red, 2);
    out += '/';
    append_hex(out, colour.green, 2);
    out += '/';
    append_hex(out, colour.blue, 2);
    out += k_st;
}

// Sends each component with as many digits as it was reported with, because the terminal scales a
// component by its digit count: "f" is full intensity, while "0f" is nearly black.
void append_set_colour(std::string& out, int slot, const ReportedColour& colour) {
    append_slot_start(out, slot);
    out += "rgb:";
    for (std::size_t k = 0; k < 3; ++k) {
        if (k > 0) out += '/';
        append_hex(out, colour.value[k], colour.digits);
    }
    out += k_st;
}

void append_reset_colour(std::string& out, int slot) {
    if (slot == k_foreground_slot) {
        out += k_foreground_reset;
    } else if (slot == k_background_slot) {
        out += k_background_reset;
    } else {
        out += k_osc;
        out += k_entry_reset_osc;
        out += ';';
        out += std::to_string(slot);
        out += k_st;
    }
}

// The entry gets a single hex digit, so it must be 0 to 15. Seven digits follow the prefix and no
// terminator: entry 10 with red 255, green 128 and blue 0 gives "aff8000".
void append_console_set(std::string& out, int entry, Rgb colour) {
    out += k_console_set;
    append_hex(out, static_cast<unsigned>(entry), 1);
    append_hex(out, colour.red, 2);
    append_hex(out, colour.green, 2);
    append_hex(out, colour.blue, 2);
}

// `pc_colour` must be an index of the table and `width` must not be negative. The background
// colour stays set after the spaces, so the caller has to end it.
void append_pc_colour_cell(std::string& out, int pc_colour, int width) {
    int entry = k_entry_of_pc_colour[static_cast<std::size_t>(pc_colour)];
    out += k_csi;
    // Background codes come in two ranges, 40 to 47 for entries 0 to 7 and 100 to 107 for 8 to 15:
    // entry 3 gives 43 and entry 9 gives 101.
    out += std::to_string(entry < 8 ? 40 + entry : 100 + entry - 8);
    out += 'm';
    out.append(static_cast<std::size_t>(width), ' ');
}

// Touches changed slots alone: one whose colour was reported gets that colour back, and one
// without a report is reset to the terminal's default. The console form is a single reset, which
// needs neither the reports nor the slot numbers.
std::string colour_restore(const ReportedPalette& reported, ChangedSlots changed, bool console) {
    if (changed.none()) return {};
    if (console) return std::string(k_console_reset);
    std::string out;
    for (int slot = 0; slot < k_colour_slots; ++slot) {
        if (!changed[static_cast<std::size_t>(slot)]) continue;
        if (const auto& colour = reported[static_cast<std::size_t>(slot)])
            append_set_colour(out, slot, *colour);
        else
            append_reset_colour(out, slot);
    }
    return out;
}

// The slots are asked in ascending order, and `take_osc` relies on it: while the answer for entry
// 5 arrives, the DA1 replies for entries 0 to 4 have been counted, so the count is 5.
std::string colour_question() {
    std::string out;
    for (int slot = 0; slot < k_colour_slots; ++slot) {
        append_slot_start(out, slot);
        out += '?';
        out += k_st;
        out += k_device_attributes_request;
    }
    return out;
}

// Two digits at most, so the sum cannot overflow; a leading zero is accepted, and "07" gives 7.
std::optional<int> number_below(std::string_view digits, int limit) {
    if (digits.empty() || digits.size() > 2) return std::nullopt;
    int number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + (c - '0');
    }
    if (number >= limit) return std::nullopt;
    return number;
}

// Takes an answer's text without its OSC start and terminator. "4;7;rgb:ff/80/00" gives slot 7
// with the values 255, 128 and 0, each 2 digits wide.
std::optional<ColourAnswer> parse_colour_answer(std::string_view body) {
    ColourAnswer answer;
    if (body.starts_with("10;")) {
        answer.slot = k_foreground_slot;
        body.remove_prefix(3);
    } else if (body.starts_with("11;")) {
        answer.slot = k_background_slot;
        body.remove_prefix(3);
    } else if (body.starts_with("4;")) {
        body.remove_prefix(2);
        // Some answers leave out the entry's number, as in "4;rgb:ff/80/00": `slot` then stays
        // empty for the reader to fill in.
        if (!body.starts_with("rgb:") && !body.starts_with("rgba:")) {
            const std::size_t semicolon = body.find(';');
            if (semicolon == std::string_view::npos) return std::nullopt;
            answer.slot = number_below(body.substr(0, semicolon), k_palette_entries);
            if (!answer.slot) return std::nullopt;
            body.remove_prefix(semicolon + 1);
        }
    } else {
        return std::nullopt;
    }
    // Older terminals answer with an alpha the player has no use for.
    const bool alpha = body.starts_with("rgba:");
    if (!alpha && !body.starts_with("rgb:")) return std::nullopt;
    auto colour = parse_components(body.substr(alpha ? 5 : 4), alpha);
    if (!colour) return std::nullopt;
    answer.colour = *colour;
    return answer;
}

// The state lasts between calls, so a sequence may be split anywhere across two reads.
void PaletteAnswerReader::feed(std::string_view bytes) {
    for (char byte : bytes) read_byte(byte);
}

// What is open ends with the input: a bare ESC at the end of an answer, or
// an answer that never ended, gives what it holds.
void PaletteAnswerReader::settle() {
    switch (state_) {
        case State::ground:
            return;
        case State::escape:
            other_ += k_escape;
            break;
        case State::osc:
        case State::osc_escape:
            take_osc();
            break;
        case State::csi_start:
        case State::csi:
            other_ += sequence_;
            break;
    }
    state_ = State::ground;
}

std::string PaletteAnswerReader::take_other() {
    return std::exchange(other_, {});
}

// An answer without its entry's number answers the question its DA1 reply
// closes.
void PaletteAnswerReader::take_osc() {
    // An answer that is too long or cannot be parsed is dropped, not added to `other_`, so it
    // never passes for typed keys.
    if (overlong_) return;
    auto answer = parse_colour_answer(sequence_);
    if (!answer) return;
    // Only palette answers may lack a number, so a count past the entries points at no slot this
    // answer could belong to.
    if (!answer->slot && da1_replies_ >= k_palette_entries) return;
    colours_[static_cast<std::size_t>(answer->slot.value_or(da1_replies_))] = answer->colour;
}

// The byte after an ESC: an OSC, a CSI, or (anything else) a key that
// starts with ESC, handed on.
void PaletteAnswerReader::after_escape(char byte) {
    if (byte == ']') {
        state_ = State::osc;
        sequence_.clear();
        overlong_ = false;
    } else if (byte == '[') {
        state_ = State::csi_start;
        sequence_ = k_csi;
    } else if (byte == k_escape) {
        // The first ESC is handed on as a key, and the state stays as it is because the second may
        // still open a sequence.
        other_ += k_escape;
    } else {
        other_ += k_escape;
        other_ += byte;
        state_ = State::ground;
    }
}

void PaletteAnswerReader::read_byte(char byte) {
    switch (state_) {
        case State::ground:
            if (byte == k_escape)
                state_ = State::escape;
            else
                other_ += byte;
            return;
        case State::escape:
            after_escape(byte);
            return;
        case State::osc:
            if (byte == k_bell) {
                take_osc();
                state_ = State::ground;
            } else if (byte == k_escape) {
                state_ = State::osc_escape;
            } else if (sequence_.size() < k_longest_answer) {
                sequence_ += byte;
            } else {
                // The excess is swallowed up to the terminator: this bounds `sequence_` and keeps
                // the rest of the answer out of `other_`.
                overlong_ = true;
            }
            return;
        case State::osc_escape:
            // ESC \ is ST; an ESC before anything else ends the answer (old
            // terminals end with a bare ESC) and starts what follows.
            take_osc();
            if (byte == '\\') {
                state_ = State::ground;
            } else if (byte == k_escape) {
                // The first ESC has served as the terminator, so it is not handed on; going
                // through `after_escape` here would add it to `other_` as a key.
                state_ = State::escape;
            } else {
                state_ = State::escape;
                after_escape(byte);
            }
            return;
        case State::csi_start:
            // Only a private CSI (ESC [ ?) may be a DA1 answer; anything
            // else is a key.
            if (byte == '?') {
                sequence_ += byte;
                state_ = State::csi;
            } else {
                other_ += sequence_;
                // Back to ground before the byte is read again, so that an ESC opens a new
                // sequence and anything else, such as the 'A' of ESC [ A, follows its start into
                // `other_`.
                state_ = State::ground;
                read_byte(byte);
            }
            return;
        case State::csi: {
            sequence_ += byte;
            const auto c = static_cast<unsigned char>(byte);
            // A byte from 0x40 to 0x7e ends a CSI; digits and ';' lie below that. In ESC [ ? 6 2 ;
            // 4 c the 'c' is the first such byte, and it marks a DA1 reply.
            if (c >= 0x40 && c <= 0x7e) {
                if (byte == 'c')
                    ++da1_replies_;
                else
                    other_ += sequence_;
                state_ = State::ground;
            } else if (sequence_.size() > k_longest_csi) {
                // What was held goes out whole, and the bytes after it follow from the ground
                // state, so their order is kept.
                other_ += sequence_;
                state_ = State::ground;
            }
            return;
        }
    }
}

}  // namespace platform
