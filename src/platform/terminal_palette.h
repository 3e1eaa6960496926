#pragma once
// The terminal's own colours: its 16 palette entries and its two default
// colours. The sequences that set, ask for and reset them, and a reader of
// the answers terminals really send. Entries are the terminal's (ANSI
// order); which colour of a fade goes to which entry is the caller's
// business, by k_entry_of_pc_colour.
#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/colour_sequences.h"

namespace platform {

inline constexpr int k_palette_entries = 16;
// The colours a terminal is asked for, by slot: the 16 entries, then the
// default foreground and the default background.
inline constexpr int k_foreground_slot = 16;
inline constexpr int k_background_slot = 17;
inline constexpr int k_colour_slots = 18;

// The terminal entry that shows PC colour c (its own inverse: also the PC
// colour an entry shows).
inline constexpr std::array<int, k_palette_entries> k_entry_of_pc_colour{
    0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

using ReportedColour = base::ReportedColour;

// By slot; none where the terminal reported nothing.
using ReportedPalette = std::array<std::optional<ReportedColour>, k_colour_slots>;
// Which slots a run has changed.
using ChangedSlots = std::bitset<k_colour_slots>;

// Sets a slot: OSC 4 for an entry, one per sequence (some terminals take
// only the first of several), OSC 10 or 11 for a default colour; ended by ST.
void append_set_colour(std::string& out, int slot, Rgb colour);
void append_set_colour(std::string& out, int slot, const ReportedColour& colour);
// The terminal's own default for a slot: OSC 104 for one entry, OSC 110 or 111.
void append_reset_colour(std::string& out, int slot);
// The Linux console's own: ESC ] P and seven hex digits, no terminator.
void append_console_set(std::string& out, int entry, Rgb colour);

// A blank cell in the background of PC colour c, in the terminal's own
// palette (SGR 40-47, 100-107), so it changes as the palette does.
void append_pc_colour_cell(std::string& out, int pc_colour, int width);

// The questions, one a slot, each with a DA1 request behind it, whose reply marks its end:
// terminals answer in order, so whatever comes before the n-th DA1 answer
// answers question n, even from a terminal whose answer leaves out the
// entry's number (tmux 3.3), and a terminal that reports no colours answers
// the DA1 replies alone.
std::string colour_question();

// What gives the terminal back the slots a run changed, and nothing else:
// each one it reported exactly, its own default for the others; on the
// Linux console its own reset. Nothing when nothing changed.
std::string colour_restore(const ReportedPalette& reported, ChangedSlots changed, bool console);

// An OSC longer than this is no answer: it is dropped unread.
inline constexpr std::size_t k_longest_answer = 512;

// Reads what a terminal sends after colour_question: colour answers with 1
// to 4 hex digits per component, ended by BEL, ST or a bare ESC, in any
// order, and the DA1 replies that follow them. Anything else (keys typed
// meanwhile) is handed on as it came. Fed in pieces, it keeps a sequence
// cut in two until its rest comes. Each byte is looked at once.
class PaletteAnswerReader {
  public:
    void feed(std::string_view bytes);
    // The input has stopped for now: a sequence still open ends here (a
    // bare ESC at the end ends its answer).
    void settle();
    // Bytes wait for the rest of a sequence (settle hands them on).
    bool waiting() const { return state_ != State::ground; }
    // Every DA1 request has its reply: no colour answer follows.
    bool all_da1_replied() const { return da1_replies_ >= k_colour_slots; }
    int da1_replies() const { return da1_replies_; }  // DA1 answers so far
    const ReportedPalette& colours() const { return colours_; }
    // Bytes that were not answers, in order, taken once.
    std::string take_other();

  private:
    enum class State : std::uint8_t { ground, escape, osc, osc_escape, csi_start, csi };
    void read_byte(char byte);
    void after_escape(char byte);
    void take_osc();

    State state_ = State::ground;
    std::string sequence_;   // the OSC's body, or the CSI so far
    bool overlong_ = false;  // the OSC passed k_longest_answer
    std::string other_;
    ReportedPalette colours_{};
    int da1_replies_ = 0;
};

// One answered colour body: "4;A;rgb:R/G/B", "4;rgb:R/G/B" with no entry,
// "10;rgb:R/G/B" or "11;rgb:R/G/B", each also as "rgba:R/G/B/A" (the alpha
// ignored). The slot is none for an entry without its number.
struct ColourAnswer {
    std::optional<int> slot;
    ReportedColour colour;
};
std::optional<ColourAnswer> parse_colour_answer(std::string_view body);
// An entry or slot number as the answers and the note spell it: one or two
// decimal digits, below `limit`.
std::optional<int> number_below(std::string_view digits, int limit);

}  // namespace platform
