#pragma once
// Every escape sequence the program sends a terminal, named once: the
// screen's renderer, the colour swatches, the player and its colour question
// all spell them from here.
#include <string_view>

namespace platform {

inline constexpr char k_escape = '\x1b';
inline constexpr char k_bell = '\a';
inline constexpr std::string_view k_csi = "\x1b[";
inline constexpr std::string_view k_osc = "\x1b]";
// String terminator: ends an OSC (BEL ends one too).
inline constexpr std::string_view k_st = "\x1b\\";

// Back to the terminal's own colours and attributes.
inline constexpr std::string_view k_colour_reset = "\x1b[0m";
inline constexpr std::string_view k_show_cursor = "\x1b[?25h";
inline constexpr std::string_view k_hide_cursor = "\x1b[?25l";
inline constexpr std::string_view k_erase_display = "\x1b[2J";
inline constexpr std::string_view k_erase_line_end = "\x1b[K";
inline constexpr std::string_view k_whole_region = "\x1b[r";
inline constexpr std::string_view k_block_cursor = "\x1b[1 q";
inline constexpr std::string_view k_underline_cursor = "\x1b[3 q";
inline constexpr std::string_view k_default_cursor = "\x1b[0 q";
// At the scroll region's top, scrolls it down.
inline constexpr std::string_view k_reverse_index = "\x1bM";

// Synchronized output: a terminal that has it shows what comes between the
// two at once (a step's changes); one that lacks it ignores them.
inline constexpr std::string_view k_begin_update = "\x1b[?2026h";
inline constexpr std::string_view k_end_update = "\x1b[?2026l";

// DA1, the request every terminal answers, in order with what it answers
// before.
inline constexpr std::string_view k_device_attributes_request = "\x1b[c";

// The palette: OSC 4 sets or asks for an entry, OSC 104 resets one; OSC 10
// and 11 are the default foreground and background, OSC 110 and 111 reset
// them.
inline constexpr std::string_view k_palette_entry_osc = "4";
inline constexpr std::string_view k_entry_reset_osc = "104";
inline constexpr std::string_view k_foreground_osc = "10";
inline constexpr std::string_view k_background_osc = "11";
inline constexpr std::string_view k_foreground_reset = "\x1b]110\x1b\\";
inline constexpr std::string_view k_background_reset = "\x1b]111\x1b\\";
// XTPUSHCOLORS and XTPOPCOLORS: the whole colour table kept and put back,
// where the terminal has the stack; others ignore them.
inline constexpr std::string_view k_push_colours = "\x1b[#P";
inline constexpr std::string_view k_pop_colours = "\x1b[#Q";

// The Linux console's own: ESC ] P and seven hex digits with no terminator
// sets an entry, ESC ] R puts its map back.
inline constexpr std::string_view k_console_set = "\x1b]P";
inline constexpr std::string_view k_console_reset = "\x1b]R";

}  // namespace platform
