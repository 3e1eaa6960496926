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

constexpr std::string_view ext(ScanCode code) {
    return {extended_texts.data() + 2 * static_cast<std::size_t>(code), 2};
}

// The key `n` places after the first of its block.
constexpr std::string_view ext(ScanCode first, int n) {
    return ext(static_cast<ScanCode>(static_cast<int>(first) + n));
}

// F1 to F10 run on in one block per modifier; F11 and F12 came later and
// have a block of their own.
constexpr std::string_view fn(int n) {
    return n <= 10 ? ext(ScanCode::f1, n - 1) : ext(ScanCode::f11, n - 11);
}
constexpr std::string_view shift_fn(int n) {
    return n <= 10 ? ext(ScanCode::shift_f1, n - 1) : ext(ScanCode::shift_f11, n - 11);
}
constexpr std::string_view ctrl_fn(int n) {
    return n <= 10 ? ext(ScanCode::ctrl_f1, n - 1) : ext(ScanCode::ctrl_f11, n - 11);
}
constexpr std::string_view alt_fn(int n) {
    return n <= 10 ? ext(ScanCode::alt_f1, n - 1) : ext(ScanCode::alt_f11, n - 11);
}

using enum ScanCode;

// xterm and the terminals that follow it (GNOME Terminal, Konsole, tmux,
// kitty ...): cursor keys as CSI, or SS3 in cursor-key application mode;
// F1-F4 as SS3. Their forms with a modifier held are generated below.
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
    {"\x1bOP", fn(1)},
    {"\x1bOQ", fn(2)},
    {"\x1bOR", fn(3)},
    {"\x1bOS", fn(4)},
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

// xterm's forms with a modifier held: the key's template with the modifier
// parameter in place of '_', where the parameter is one plus the held
// modifiers' bits. Each template row says what the PC gives for the key
// with Shift, Alt or Ctrl alone; every form of a key with no PC counterpart
// (Alt with a cursor key, Ctrl+Up, Ctrl+Del, two modifiers at once) is not
// listed and vanishes as an unknown sequence.
enum Held : unsigned { held_shift = 1, held_alt = 2, held_ctrl = 4 };

struct ModifierParameter {
    char parameter;
    unsigned held;
};
constexpr ModifierParameter xterm_modifiers[] = {
    {'2', held_shift},
    {'3', held_alt},
    {'4', held_shift | held_alt},
    {'5', held_ctrl},
    {'6', held_shift | held_ctrl},
    {'7', held_alt | held_ctrl},
    {'8', held_shift | held_alt | held_ctrl},
};

struct ModifiedKey {
    std::string_view form;  // '_' stands for the modifier parameter
    std::string_view shift, alt, ctrl;
};

constexpr ModifiedKey function_key(std::string_view form, int n) {
    return {form, shift_fn(n), alt_fn(n), ctrl_fn(n)};
}

// Shift leaves the cursor and editing keys as they are, as it does on the PC.
constexpr ModifiedKey xterm_modified_keys[] = {
    {"\x1b[1;_A", ext(up), {}, {}},
    {"\x1b[1;_B", ext(down), {}, {}},
    {"\x1b[1;_C", ext(right), {}, ext(ctrl_right)},
    {"\x1b[1;_D", ext(left), {}, ext(ctrl_left)},
    {"\x1b[1;_H", ext(home), {}, ext(ctrl_home)},
    {"\x1b[1;_F", ext(end), {}, ext(ctrl_end)},
    {"\x1b[1;_~", ext(home), {}, ext(ctrl_home)},
    {"\x1b[2;_~", ext(insert), {}, {}},
    {"\x1b[3;_~", ext(del), {}, {}},
    {"\x1b[4;_~", ext(end), {}, ext(ctrl_end)},
    {"\x1b[5;_~", ext(page_up), {}, ext(ctrl_page_up)},
    {"\x1b[6;_~", ext(page_down), {}, ext(ctrl_page_down)},
    function_key("\x1b[1;_P", 1),
    function_key("\x1b[1;_Q", 2),
    function_key("\x1b[1;_R", 3),
    function_key("\x1b[1;_S", 4),
    function_key("\x1b[15;_~", 5),
    function_key("\x1b[17;_~", 6),
    function_key("\x1b[18;_~", 7),
    function_key("\x1b[19;_~", 8),
    function_key("\x1b[20;_~", 9),
    function_key("\x1b[21;_~", 10),
    function_key("\x1b[23;_~", 11),
    function_key("\x1b[24;_~", 12),
};

constexpr std::string_view key_with(const ModifiedKey& key, unsigned held) {
    switch (held) {
        case held_shift:
            return key.shift;
        case held_alt:
            return key.alt;
        case held_ctrl:
            return key.ctrl;
        default:
            return {};
    }
}

// Calls `use` with each generated form that gives a PC key: its template,
// its modifier parameter and the key.
template <typename Use>
constexpr void for_each_modified_form(Use use) {
    for (const ModifiedKey& key : xterm_modified_keys)
        for (const ModifierParameter& modifier : xterm_modifiers)
            if (std::string_view pc_key = key_with(key, modifier.held); !pc_key.empty())
                use(key.form, modifier.parameter, pc_key);
}

constexpr std::size_t modified_form_count = [] {
    std::size_t count = 0;
    for_each_modified_form([&](std::string_view, char, std::string_view) { ++count; });
    return count;
}();

struct FormBytes {
    std::array<char, 8> bytes{};
    std::size_t size = 0;
};

constexpr auto modified_form_bytes = [] {
    std::array<FormBytes, modified_form_count> forms{};
    std::size_t at = 0;
    for_each_modified_form([&](std::string_view form, char parameter, std::string_view) {
        FormBytes& out = forms[at++];
        for (char c : form) out.bytes[out.size++] = c == '_' ? parameter : c;
    });
    return forms;
}();

constexpr auto xterm_modified_sequences = [] {
    std::array<KeySequence, modified_form_count> sequences{};
    std::size_t at = 0;
    for_each_modified_form([&](std::string_view, char, std::string_view pc_key) {
        const FormBytes& form = modified_form_bytes[at];
        sequences[at++] = {{form.bytes.data(), form.size}, pc_key};
    });
    return sequences;
}();

constexpr KeyDialect dialects[] = {
    {"xterm", xterm_sequences},
    {"xterm with a modifier", xterm_modified_sequences},
    {"vt220", vt220_sequences},
    {"rxvt", rxvt_sequences},
    {"linux console", linux_console_sequences},
};

// Alt with a key of the main block gives a code of its own: the digit row
// has a block of its own, the letters their keys' scan codes row by row.
struct KeyRow {
    std::string_view keys;
    ScanCode first;
};
constexpr KeyRow alt_rows[] = {
    {"1234567890-=", alt_1},
    {"QWERTYUIOP", alt_q},
    {"ASDFGHJKL", alt_a},
    {"ZXCVBNM", alt_z},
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
        if (at != std::string_view::npos) return std::string(ext(row.first, static_cast<int>(at)));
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

std::string_view extended_key(ScanCode code) {
    return ext(code);
}

std::optional<ScanCode> scan_code_of(std::string_view key) {
    if (key.size() != 2 || key[0] != '\0') return std::nullopt;
    return static_cast<ScanCode>(static_cast<std::uint8_t>(key[1]));
}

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
