#pragma once
// The terminal's own 16 palette colours: the sequences that set, ask for and
// reset them, and a reader of the answers terminals really send. Entries are
// the terminal's (ANSI order); which colour of a fade goes to which entry is
// the caller's business.
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/colour_sequences.h"

namespace platform {

inline constexpr int k_palette_entries = 16;

// A colour as a terminal reported it: each component as the hex digits it
// gave (1 to 4 of them), so it can be sent back exactly.
struct ReportedColour {
    std::array<std::uint16_t, 3> value{};  // red, green, blue, of 16^digits - 1
    std::uint8_t digits = 4;

    Rgb eight_bit() const;                             // rounded to 0-255
    std::array<std::uint16_t, 3> sixteen_bit() const;  // scaled to 0-65535
    bool operator==(const ReportedColour&) const = default;
};

using ReportedPalette = std::array<std::optional<ReportedColour>, k_palette_entries>;

// Synchronized output: a terminal that has it shows what comes between the
// two at once (a step's 16 changes); one that lacks it ignores them.
inline constexpr std::string_view k_begin_update = "\x1b[?2026h";
inline constexpr std::string_view k_end_update = "\x1b[?2026l";
inline constexpr std::string_view k_erase_line_end = "\x1b[K";

// The terminal entry that shows PC colour c (its own inverse).
inline constexpr std::array<int, k_palette_entries> k_entry_of_pc_colour{
    0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// OSC 4, one entry per sequence, ended by ST: some terminals take only the
// first of several entries in one sequence.
void append_set_entry(std::string& out, int entry, Rgb colour);
void append_set_entry(std::string& out, int entry, const ReportedColour& colour);
// OSC 104 for one entry: the terminal's own default for it.
void append_reset_entry(std::string& out, int entry);
// The Linux console's own: ESC ] P and seven hex digits, no terminator.
void append_console_set(std::string& out, int entry, Rgb colour);
inline constexpr std::string_view k_console_reset = "\x1b]R";

// A step: PC colour c to entry k_entry_of_pc_colour[c], for c from 0 to 15,
// as OSC 4 or, on the Linux console, its own sequence.
void append_palette(std::string& out, const std::array<Rgb, k_palette_entries>& pc_colours,
                    bool console);
// A blank cell in the background of PC colour c, in the terminal's own
// palette (SGR 40-47, 100-107), so it changes as the palette does.
void append_pc_colour_cell(std::string& out, int pc_colour, int width);

// DA1, the request every terminal answers, in order with what it answers
// before.
inline constexpr std::string_view k_device_attributes_request = "\x1b[c";

// The 16 questions, each with a DA1 request behind it as its fence:
// terminals answer in order, so whatever comes before the n-th DA1 answer
// answers question n, even from a terminal whose answer leaves out the
// entry's number (tmux 3.3), and a terminal that reports no colours answers
// the fences alone.
std::string palette_query();

// Reads what a terminal sends after palette_query: colour answers with 1 to
// 4 hex digits per component, ended by BEL, ST or a bare ESC, in any order,
// and the DA1 answers that fence them. Anything else (keys typed meanwhile)
// is handed on as it came. Fed in pieces, it keeps a sequence cut in two
// until its rest comes.
class PaletteAnswerReader {
  public:
    void feed(std::string_view bytes);
    // The input has stopped for now: a sequence still open ends here (a
    // bare ESC at the end ends its answer).
    void settle();
    // Bytes wait for the rest of a sequence (settle hands them on).
    bool waiting() const { return !pending_.empty(); }
    // Every fence has been answered: no colour answer follows.
    bool fenced() const { return fences_ >= k_palette_entries; }
    int fences() const { return fences_; }  // DA1 answers so far
    const ReportedPalette& colours() const { return colours_; }
    // Bytes that were not answers, in order, taken once.
    std::string take_other();

  private:
    void scan(bool at_end);
    void take_osc(std::string_view body);

    std::string pending_;
    std::string other_;
    ReportedPalette colours_{};
    int fences_ = 0;  // DA1 answers so far
};

// One answered colour body, "4;A;rgb:R/G/B", or "4;rgb:R/G/B" with no entry.
struct ColourAnswer {
    std::optional<int> entry;
    ReportedColour colour;
};
std::optional<ColourAnswer> parse_colour_answer(std::string_view body);

struct PaletteReport {
    ReportedPalette colours{};
    bool fenced = false;  // the terminal answered every fence within the time
    int fences = 0;       // how many it answered
    std::string other;    // what came that was not an answer (keys)
};

// What gives the terminal its colours back: each reported entry exactly,
// OSC 104 for the others; on the Linux console its own reset.
std::string palette_restore(const ReportedPalette& reported, bool console);

// Asks the terminal on `fd` for its 16 colours and waits for the fences, at
// most `timeout`, or until SIGTERM or SIGHUP comes. `fd` must be a terminal
// in raw mode (RawMode), written and read; or give `answer_fd`, the same
// terminal opened for reading, when `fd` is open for writing only.
PaletteReport query_palette(int fd, std::chrono::milliseconds timeout, int answer_fd = -1);

// A terminal that answered some questions but not all in time answers the
// rest late: after one more fence is sent, its answers are read from `in`
// into `reader` until it holds `fences` fences (every answer before the last
// has come then), for at most this long, and dropped.
inline constexpr std::chrono::milliseconds k_late_answer_wait{1000};
void await_fences(int in, PaletteAnswerReader& reader, int fences);

}  // namespace platform
