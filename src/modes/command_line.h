#pragma once
// The command line, as one table of modes: each row has the option that
// names the mode, its options and the shape of their values, its usage line,
// its help text and its entry. The dispatch, --help, every usage error and
// the completion's test read the same rows.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fade/shown_file.h"
#include "services/exit_status.h"
#include "services/file_road.h"
#include "services/player_io.h"
#include "services/streams.h"

namespace fade {

// What an option's value is, and so what the completion offers for it.
enum class ValueShape : std::uint8_t {
    flag,    // no value
    file,    // a file name (and any of `words`)
    number,  // a number the mode reads by its own rules
    text,    // free text
    choice,  // one of `words`
};

struct ModeOption {
    std::string_view name = {};   // "--steps"
    std::string_view alias = {};  // "-h", or none
    ValueShape shape = ValueShape::flag;
    std::string_view value_name = {};  // "N", as usage and help show it
    std::string_view help = {};        // its line in --help
    bool required = false;
    // Options of one group are alternatives: exactly one of them is given.
    std::string_view group = {};
    // choice: the only values taken; file: words taken besides file names.
    std::span<const std::string_view> words = {};
};

// What main.cpp sets up for a mode besides the streams and the road before
// its entry runs: the console on the real host (the dialogue), the player's
// terminal, or nothing more.
enum class Needs : std::uint8_t { streams, console, player_terminal };

// What a mode's entry is handed, made by main.cpp for that row alone: the
// standard streams, the one road to the files it reads and writes, and the
// player's terminal for the row that plays (none for every other row).
struct ModeContext {
    services::Streams& streams;
    services::FileRoad& files;
    services::PlayerIo* terminal = nullptr;
};

struct ModeArguments;

struct Mode {
    // The option that names the mode, its first option; empty for the
    // dialogue and for the scripted run, which any of its options starts.
    std::string_view option;
    std::span<const ModeOption> options;
    std::string_view usage;  // after "tarnvel "
    std::string_view help;   // its paragraph in --help
    Needs needs;
    // Its work, and how it ended: the line is standard error's, after the
    // program's prefix.
    Outcome (*run)(const ModeArguments& arguments, ModeContext& context);
};

// The options given, by name, with their values (empty for a flag).
struct ModeArguments {
    const Mode* mode = nullptr;
    std::vector<std::pair<std::string_view, std::string>> given;

    bool has(std::string_view option) const { return value(option).has_value(); }
    std::optional<std::string_view> value(std::string_view option) const;
};

// A mode and its arguments, or the one line (after the program's prefix)
// that says why the command line is refused with the usage status.
struct CommandLine {
    ModeArguments arguments;
    std::string refusal;
};

std::span<const Mode> modes();

// What a command line's run needs: its row's, the streams for a refusal.
Needs needs_of(const CommandLine& line);

// Any order; "--opt VALUE" and "--opt=VALUE"; each option once.
CommandLine read_command_line(std::span<const std::string> arguments);

// The command line run with what it needs made: the outcome's line, and a
// refusal, are reported on the stream of errors.
services::ExitStatus run_command_line(const CommandLine& line, ModeContext& context);

// The text --help prints, from the table.
std::string help_text();

// The one shape of a usage error, for after the program's prefix: what is
// wrong, and the mode's usage line, "WHAT (usage: tarnvel USAGE)".
std::string usage_error(const Mode& mode, std::string_view what);
// A value the mode cannot take ("--wait: a wait text cannot hold a line
// end"), reported on a line of its own: the usage status.
services::ExitStatus refuse_value(services::Streams& streams, std::string_view what);

// Writes a text on standard output with the rules of every mode that
// prints: a reader that has gone ends quietly, anything else is reported.
services::ExitStatus print_text(services::Streams& streams, std::string_view text);

}  // namespace fade
