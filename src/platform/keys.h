#pragma once
// The key decoder: bytes from the terminal in, key texts of the PC keyboard
// out (one character, or NUL and the key's scan code). It never reads a
// descriptor or a clock: the caller hands it the bytes and the time they came.
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// The scan codes of the PC's extended keys, as the second character of their
// key text. A block of keys is named by its first and last code; the codes
// between run in the order of the keys (Alt+Q, Alt+W ... Alt+P).
enum class ScanCode : std::uint8_t {
    ctrl_2 = 3,
    shift_tab = 15,
    alt_q = 16,
    alt_p = 25,
    alt_a = 30,
    alt_l = 38,
    alt_z = 44,
    alt_m = 50,
    f1 = 59,
    f10 = 68,
    home = 71,
    up = 72,
    page_up = 73,
    left = 75,
    right = 77,
    end = 79,
    down = 80,
    page_down = 81,
    insert = 82,
    del = 83,
    shift_f1 = 84,
    shift_f10 = 93,
    ctrl_f1 = 94,
    ctrl_f10 = 103,
    alt_f1 = 104,
    alt_f10 = 113,
    ctrl_print_screen = 114,
    ctrl_left = 115,
    ctrl_right = 116,
    ctrl_end = 117,
    ctrl_page_down = 118,
    ctrl_home = 119,
    alt_1 = 120,
    alt_equals = 131,
    ctrl_page_up = 132,
    f11 = 133,
    f12 = 134,
    shift_f11 = 135,
    shift_f12 = 136,
    ctrl_f11 = 137,
    ctrl_f12 = 138,
    alt_f11 = 139,
    alt_f12 = 140,
};

// The key text of an extended key: NUL and its scan code.
std::string_view extended_key(ScanCode code);
// The scan code of an extended key's text, listed above or not; none for
// any other text.
std::optional<ScanCode> scan_code_of(std::string_view key);

// One byte sequence a terminal sends, and the key text it stands for.
struct KeySequence {
    std::string_view bytes;
    std::string_view key;
};

// The sequences of one family of terminals. The decoder understands all
// families at once, so it needs no terminal name; no two share a sequence.
struct KeyDialect {
    std::string_view name;
    std::span<const KeySequence> sequences;
};

std::span<const KeyDialect> key_dialects();

class KeyDecoder {
  public:
    using Clock = std::chrono::steady_clock;
    // How long a lone Esc, or the first bytes of a sequence, wait for the rest.
    static constexpr std::chrono::milliseconds sequence_wait{25};

    // Bytes that came from the terminal at `now`. A half sequence whose wait
    // ran out before them is settled first: they are not its rest.
    void feed(std::string_view bytes, Clock::time_point now);
    // Settles a half sequence whose wait has run out by `now`.
    void expire(Clock::time_point now);
    // The next decoded key text, in the order typed. Sequences that name no
    // key of the PC keyboard are consumed and never show here.
    std::optional<std::string> take_key();
    bool key_ready() const { return !keys_.empty(); }
    // When a half sequence waits: the time its wait runs out.
    std::optional<Clock::time_point> deadline() const;
    void clear();

  private:
    // Decodes what is complete; with settle_half, what waits for more as well.
    void decode(bool settle_half);

    std::string pending_;  // bytes of a sequence or character not yet complete
    Clock::time_point last_bytes_{};
    std::deque<std::string> keys_;
};

}  // namespace platform
