// Any bytes from a terminal, split into reads at any points and at any pace:
// the decoder never crashes, and every key it gives is a key text of the PC
// keyboard (one character, or NUL and a scan code).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/keys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using Clock = platform::KeyDecoder::Clock;
    platform::KeyDecoder decoder;
    Clock::time_point now{};
    auto check_keys = [&] {
        while (auto key = decoder.take_key())
            if (key->empty() || key->size() > 2 || (key->size() == 2 && (*key)[0] != '\0'))
                std::abort();
    };
    // Each read: a control byte gives its length (low 4 bits) and the gap
    // before it (high 4 bits, in milliseconds, so some gaps pass the wait).
    std::size_t at = 0;
    while (at < size) {
        std::uint8_t control = data[at++];
        std::size_t length = std::min<std::size_t>(control & 0x0F, size - at);
        now += std::chrono::milliseconds((control >> 4) * 4);
        decoder.expire(now);
        decoder.feed({reinterpret_cast<const char*>(data + at), length}, now);
        at += length;
        check_keys();
    }
    decoder.expire(now + std::chrono::seconds(1));
    check_keys();
    if (decoder.deadline()) std::abort();  // nothing may wait for ever
    return 0;
}
