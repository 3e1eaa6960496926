#include "platform/keys.h"

#include <array>

#include "platform/cp437.h"

namespace platform {

namespace {

// Key texts of the extended keys, NUL and the scan code, kept where a table
// entry can point at them.
constexpr auto extended_texts = [] {
    std::array<char, 512> texts{};
    for (std::size_t code = 0; code < 256; ++code) texts[2 * code + 1] = static_cast<char>(code);
    return texts;
}();

constexpr std::string_view ext(int code) {
    return {extended_texts.data() + 2 * code, 2};
}

// Scan codes of the PC keyboard.
constexpr int shift_tab = 15, home = 71, up = 72, page_up = 73, left = 75, right = 77, end = 79,
              down = 80, page_down = 81, insert = 82, del = 83, ctrl_left = 115, ctrl_right = 116,
              ctrl_end = 117, ctrl_page_down = 118, ctrl_home = 119, ctrl_page_up = 132, ctrl_2 = 3;

// F1 to F10 run on in one block per modifier; F11 and F12 came later and
// have a block of their own.
constexpr std::string_view fn(int n) {
    return ext(n <= 10 ? 58 + n : 122 + n);
}
constexpr std::string_view shift_fn(int n) {
    return ext(n <= 10 ? 83 + n : 124 + n);
}
constexpr std::string_view ctrl_fn(int n) {
    return ext(n <= 10 ? 93 + n : 126 + n);
}
constexpr std::string_view alt_fn(int n) {
    return ext(n <= 10 ? 103 + n : 128 + n);
}

// xterm and the terminals that follow it (GNOME Terminal, Konsole, tmux,
// kitty ...): cursor keys as CSI, or SS3 in cursor-key application mode;
// F1-F4 as SS3; a modifier as the parameter ;2 Shift, ;3 Alt, ;5 Ctrl.
// The other combinations have no PC key and vanish as unknown sequences.
constexpr KeySequence xterm_sequences[] = {
    {"\x1b[A", ext(up)},
    {"\x1b[B", ext(down)},
    {"\x1b[C", ext(right)},
    {"\x1b[D", ext(left)},
    {"\x1b[H", ext(home)},
    {"\x1b[F", ext(end)},
    {"\x1bOA", ext(up)},
    {"\x1bOB", ext(down)},
    {"\x1bOC", ext(right)},
    {"\x1bOD", ext(left)},
    {"\x1bOH", ext(home)},
    {"\x1bOF", ext(end)},
    {"\x1b[Z", ext(shift_tab)},
    // Shift leaves the cursor keys as they are, as it does on the PC.
    {"\x1b[1;2A", ext(up)},
    {"\x1b[1;2B", ext(down)},
    {"\x1b[1;2C", ext(right)},
    {"\x1b[1;2D", ext(left)},
    {"\x1b[1;2H", ext(home)},
    {"\x1b[1;2F", ext(end)},
    {"\x1b[2;2~", ext(insert)},
    {"\x1b[3;2~", ext(del)},
    {"\x1b[5;2~", ext(page_up)},
    {"\x1b[6;2~", ext(page_down)},
    {"\x1b[1;5C", ext(ctrl_right)},
    {"\x1b[1;5D", ext(ctrl_left)},
    {"\x1b[1;5H", ext(ctrl_home)},
    {"\x1b[1;5F", ext(ctrl_end)},
    {"\x1b[5;5~", ext(ctrl_page_up)},
    {"\x1b[6;5~", ext(ctrl_page_down)},
    {"\x1bOP", fn(1)},
    {"\x1bOQ", fn(2)},
    {"\x1bOR", fn(3)},
    {"\x1bOS", fn(4)},
    {"\x1b[1;2P", shift_fn(1)},
    {"\x1b[1;3P", alt_fn(1)},
    {"\x1b[1;5P", ctrl_fn(1)},
    {"\x1b[1;2Q", shift_fn(2)},
    {"\x1b[1;3Q", alt_fn(2)},
    {"\x1b[1;5Q", ctrl_fn(2)},
    {"\x1b[1;2R", shift_fn(3)},
    {"\x1b[1;3R", alt_fn(3)},
    {"\x1b[1;5R", ctrl_fn(3)},
    {"\x1b[1;2S", shift_fn(4)},
    {"\x1b[1;3S", alt_fn(4)},
    {"\x1b[1;5S", ctrl_fn(4)},
    {"\x1b[15;2~", shift_fn(5)},
    {"\x1b[15;3~", alt_fn(5)},
    {"\x1b[15;5~", ctrl_fn(5)},
    {"\x1b[17;2~", shift_fn(6)},
    {"\x1b[17;3~", alt_fn(6)},
    {"\x1b[17;5~", ctrl_fn(6)},
    {"\x1b[18;2~", shift_fn(7)},
    {"\x1b[18;3~", alt_fn(7)},
    {"\x1b[18;5~", ctrl_fn(7)},
    {"\x1b[19;2~", shift_fn(8)},
    {"\x1b[19;3~", alt_fn(8)},
    {"\x1b[19;5~", ctrl_fn(8)},
    {"\x1b[20;2~", shift_fn(9)},
    {"\x1b[20;3~", alt_fn(9)},
    {"\x1b[20;5~", ctrl_fn(9)},
    {"\x1b[21;2~", shift_fn(10)},
    {"\x1b[21;3~", alt_fn(10)},
    {"\x1b[21;5~", ctrl_fn(10)},
    {"\x1b[23;2~", shift_fn(11)},
    {"\x1b[23;3~", alt_fn(11)},
    {"\x1b[23;5~", ctrl_fn(11)},
    {"\x1b[24;2~", shift_fn(12)},
    {"\x1b[24;3~", alt_fn(12)},
    {"\x1b[24;5~", ctrl_fn(12)},
    // The keypad in application mode, which a program before us may have
    // left on: its keys are what they show.
    {"\x1bOM", "\r"},
    {"\x1bOj", "*"},
    {"\x1bOk", "+"},
    {"\x1bOl", ","},
    {"\x1bOm", "-"},
    {"\x1bOn", "."},
    {"\x1bOo", "/"},
    {"\x1bOp", "0"},
    {"\x1bOq", "1"},
    {"\x1bOr", "2"},
    {"\x1bOs", "3"},
    {"\x1bOt", "4"},
    {"\x1bOu", "5"},
    {"\x1bOv", "6"},
    {"\x1bOw", "7"},
    {"\x1bOx", "8"},
    {"\x1bOy", "9"},
    {"\x1bOX", "="},
};

// The VT220 `~` forms, which xterm, rxvt, tmux and the Linux console share
// for the editing keys and most function keys.
constexpr KeySequence vt220_sequences[] = {
    {"\x1b[1~", ext(home)}, {"\x1b[2~", ext(insert)},  {"\x1b[3~", ext(del)},
    {"\x1b[4~", ext(end)},  {"\x1b[5~", ext(page_up)}, {"\x1b[6~", ext(page_down)},
    {"\x1b[11~", fn(1)},    {"\x1b[12~", fn(2)},       {"\x1b[13~", fn(3)},
    {"\x1b[14~", fn(4)},    {"\x1b[15~", fn(5)},       {"\x1b[17~", fn(6)},
    {"\x1b[18~", fn(7)},    {"\x1b[19~", fn(8)},       {"\x1b[20~", fn(9)},
    {"\x1b[21~", fn(10)},   {"\x1b[23~", fn(11)},      {"\x1b[24~", fn(12)},
};

// rxvt: modifiers as the final byte ($ Shift, ^ Ctrl), Ctrl+arrows as
// lower-case SS3, Alt as an ESC before the key's sequence. Shift+F1 and
// Shift+F2 come as F11 and F12 and are taken as those; Shift+F3 to
// Shift+F10 come as F13 to F20, which the Linux console sends for them too.
constexpr KeySequence rxvt_sequences[] = {
    {"\x1b[7~", ext(home)},
    {"\x1b[8~", ext(end)},
    {"\x1b[a", ext(up)},
    {"\x1b[b", ext(down)},
    {"\x1b[c", ext(right)},
    {"\x1b[d", ext(left)},
    {"\x1bOc", ext(ctrl_right)},
    {"\x1bOd", ext(ctrl_left)},
    {"\x1b[2$", ext(insert)},
    {"\x1b[3$", ext(del)},
    {"\x1b[5$", ext(page_up)},
    {"\x1b[6$", ext(page_down)},
    {"\x1b[7$", ext(home)},
    {"\x1b[8$", ext(end)},
    {"\x1b[5^", ext(ctrl_page_up)},
    {"\x1b[6^", ext(ctrl_page_down)},
    {"\x1b[7^", ext(ctrl_home)},
    {"\x1b[8^", ext(ctrl_end)},
    {"\x1b[25~", shift_fn(3)},
    {"\x1b[26~", shift_fn(4)},
    {"\x1b[28~", shift_fn(5)},
    {"\x1b[29~", shift_fn(6)},
    {"\x1b[31~", shift_fn(7)},
    {"\x1b[32~", shift_fn(8)},
    {"\x1b[33~", shift_fn(9)},
    {"\x1b[34~", shift_fn(10)},
    {"\x1b[23$", shift_fn(11)},
    {"\x1b[24$", shift_fn(12)},
    {"\x1b[11^", ctrl_fn(1)},
    {"\x1b[12^", ctrl_fn(2)},
    {"\x1b[13^", ctrl_fn(3)},
    {"\x1b[14^", ctrl_fn(4)},
    {"\x1b[15^", ctrl_fn(5)},
    {"\x1b[17^", ctrl_fn(6)},
    {"\x1b[18^", ctrl_fn(7)},
    {"\x1b[19^", ctrl_fn(8)},
    {"\x1b[20^", ctrl_fn(9)},
    {"\x1b[21^", ctrl_fn(10)},
    {"\x1b[23^", ctrl_fn(11)},
    {"\x1b[24^", ctrl_fn(12)},
    {"\x1b\x1b[11~", alt_fn(1)},
    {"\x1b\x1b[12~", alt_fn(2)},
    {"\x1b\x1b[13~", alt_fn(3)},
    {"\x1b\x1b[14~", alt_fn(4)},
    {"\x1b\x1b[15~", alt_fn(5)},
    {"\x1b\x1b[17~", alt_fn(6)},
    {"\x1b\x1b[18~", alt_fn(7)},
    {"\x1b\x1b[19~", alt_fn(8)},
    {"\x1b\x1b[20~", alt_fn(9)},
    {"\x1b\x1b[21~", alt_fn(10)},
    {"\x1b\x1b[23~", alt_fn(11)},
    {"\x1b\x1b[24~", alt_fn(12)},
};

// The Linux console: its own F1 to F5; the rest are VT220 forms.
constexpr KeySequence linux_console_sequences[] = {
    {"\x1b[[A", fn(1)}, {"\x1b[[B", fn(2)}, {"\x1b[[C", fn(3)},
    {"\x1b[[D", fn(4)}, {"\x1b[[E", fn(5)},
};

constexpr KeyDialect dialects[] = {
    {"xterm", xterm_sequences},
    {"vt220", vt220_sequences},
    {"rxvt", rxvt_sequences},
    {"linux console", linux_console_sequences},
};

// Alt with a key of the main block gives a code of its own: the digit row
// has a block of its own, the letters their keys' scan codes row by row.
struct KeyRow {
    std::string_view keys;
    int first_code;
};
constexpr KeyRow alt_rows[] = {
    {"1234567890-=", 120},
    {"QWERTYUIOP", 16},
    {"ASDFGHJKL", 30},
    {"ZXCVBNM", 44},
};

constexpr char esc = '\x1b';

struct Match {
    std::size_t length;  // 0: the bytes so far are only the start of it
    std::string key;     // empty: consumed, names no key
};

unsigned char byte_at(std::string_view bytes, std::size_t i) {
    return static_cast<unsigned char>(bytes[i]);
}

bool is_final(unsigned char c) {
    return c >= 0x40 && c <= 0x7e;
}
bool is_parameter(unsigned char c) {
    return c >= 0x30 && c <= 0x3f;
}

std::string alt_key(unsigned char c) {
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    for (const KeyRow& row : alt_rows) {
        std::size_t at = row.keys.find(static_cast<char>(c));
        if (at != std::string_view::npos)
            return std::string(ext(row.first_code + static_cast<int>(at)));
    }
    return {};
}

std::string_view table_key(std::string_view bytes) {
    for (const KeyDialect& dialect : dialects)
        for (const KeySequence& sequence : dialect.sequences)
            if (sequence.bytes == bytes) return sequence.key;
    return {};
}

// The length of the CSI or SS3 sequence whose introducer stands at `at`,
// or 0 while it is not complete. A byte that cannot belong to it ends it
// before that byte, which then counts on its own.
std::size_t sequence_length(std::string_view bytes, std::size_t at) {
    std::size_t i = at + 1;
    if (bytes[at] == 'O') {
        while (i < bytes.size() && is_parameter(byte_at(bytes, i))) ++i;
        if (i == bytes.size()) return 0;
        return is_final(byte_at(bytes, i)) ? i + 1 : i;
    }
    if (i < bytes.size() && bytes[i] == '[') {  // the Linux console's F1-F5: one byte more
        if (i + 1 == bytes.size()) return 0;
        return is_final(byte_at(bytes, i + 1)) ? i + 2 : i + 1;
    }
    for (; i < bytes.size(); ++i) {
        unsigned char c = byte_at(bytes, i);
        if (is_final(c) || c == '$') return i + 1;  // rxvt ends its Shift forms with '$'
        if (c < 0x20 || c > 0x3f) return i;
    }
    return 0;
}

Match match_sequence(std::string_view bytes, std::size_t introducer) {
    std::size_t length = sequence_length(bytes, introducer);
    if (length == 0) return {0, {}};
    if (length == 2) return {2, alt_key(byte_at(bytes, 1))};  // only ESC [ or ESC O: Alt+[, Alt+O
    return {length, std::string(table_key(bytes.substr(0, length)))};
}

// A character typed in UTF-8 arrives as its byte of the PC character set
// when that is 128 to 255; any other character, and malformed UTF-8, is
// dropped, so that no typed symbol becomes a control key.
Match match_utf8(std::string_view bytes) {
    unsigned char lead = byte_at(bytes, 0);
    std::size_t size = 0;
    char32_t code_point = 0;
    unsigned char low = 0x80, high = 0xbf;  // the range of the first continuation byte
    if (lead >= 0xc2 && lead <= 0xdf) {
        size = 2;
        code_point = lead & 0x1fu;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        size = 3;
        code_point = lead & 0x0fu;
        if (lead == 0xe0) low = 0xa0;   // no overlong forms
        if (lead == 0xed) high = 0x9f;  // no surrogates
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        size = 4;
        code_point = lead & 0x07u;
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f;  // nothing above U+10FFFF
    } else {
        return {1, {}};
    }
    for (std::size_t i = 1; i < size; ++i) {
        if (i == bytes.size()) return {0, {}};
        unsigned char c = byte_at(bytes, i);
        if (c < low || c > high) return {i, {}};
        low = 0x80;
        high = 0xbf;
        code_point = (code_point << 6) | (c & 0x3fu);
    }
    int byte = cp437_high_byte(code_point);
    return {size, byte < 0 ? std::string() : std::string(1, static_cast<char>(byte))};
}

Match match_escape(std::string_view bytes) {
    if (bytes.size() == 1) return {0, {}};
    unsigned char second = byte_at(bytes, 1);
    if (second == '[' || second == 'O') return match_sequence(bytes, 1);
    if (second == esc) {
        if (bytes.size() == 2) return {0, {}};
        // Alt with a key that sends a sequence; otherwise Esc came twice.
        if (bytes[2] == '[' || bytes[2] == 'O') return match_sequence(bytes, 2);
        return {1, std::string(1, esc)};
    }
    if (second >= 0x80) {
        Match character = match_utf8(bytes.substr(1));
        return {character.length == 0 ? 0 : character.length + 1, {}};
    }
    return {2, alt_key(second)};
}

Match match(std::string_view bytes) {
    unsigned char c = byte_at(bytes, 0);
    if (c == esc) return match_escape(bytes);
    if (c == 0x7f) return {1, "\b"};  // what Backspace sends on most terminals
    // Ctrl+2; Ctrl+Space and Ctrl+@ send the same byte and are taken as it.
    if (c == 0) return {1, std::string(ext(ctrl_2))};
    if (c < 0x80) return {1, std::string(1, static_cast<char>(c))};
    return match_utf8(bytes);
}

// A half sequence whose wait has run out: a lone Esc is Esc, Esc with one
// printable key is Alt with that key (Alt+O, Alt+[), and the start of a
// longer sequence that never ended is dropped.
Match settle(std::string_view bytes) {
    if (bytes[0] == esc) {
        if (bytes.size() == 1 || (bytes.size() == 2 && bytes[1] == esc))
            return {1, std::string(1, esc)};
        if (bytes.size() == 2) return {2, alt_key(byte_at(bytes, 1))};
    }
    return {bytes.size(), {}};
}

}  // namespace

std::span<const KeyDialect> key_dialects() {
    return dialects;
}

void KeyDecoder::feed(std::string_view bytes, Clock::time_point now) {
    if (bytes.empty()) return;
    expire(now);
    pending_.append(bytes);
    last_bytes_ = now;
    decode(false);
}

void KeyDecoder::expire(Clock::time_point now) {
    if (!pending_.empty() && now >= last_bytes_ + sequence_wait) decode(true);
}

std::optional<std::string> KeyDecoder::take_key() {
    if (keys_.empty()) return std::nullopt;
    std::string key = std::move(keys_.front());
    keys_.pop_front();
    return key;
}

std::optional<KeyDecoder::Clock::time_point> KeyDecoder::deadline() const {
    if (pending_.empty()) return std::nullopt;
    return last_bytes_ + sequence_wait;
}

void KeyDecoder::clear() {
    pending_.clear();
    keys_.clear();
}

void KeyDecoder::decode(bool settle_half) {
    std::string_view rest = pending_;
    while (!rest.empty()) {
        Match next = match(rest);
        if (next.length == 0) {
            if (!settle_half) break;
            next = settle(rest);
        }
        if (!next.key.empty()) keys_.push_back(std::move(next.key));
        rest.remove_prefix(next.length);
    }
    pending_.erase(0, pending_.size() - rest.size());
}

}  // namespace platform
