#pragma once
// The key decoder: bytes from the terminal in, key texts of the PC keyboard
// out (one character, or NUL and the key's scan code). It never reads a
// descriptor or a clock: the caller hands it the bytes and the time they came.
#include <chrono>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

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
