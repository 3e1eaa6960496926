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

#include "services/exit_status.h"
#include "services/preview_io.h"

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
    // A file the mode writes by the dialogue's file rules when it is given a
    // name ("-" is standard output): the run then needs the quiet host.
    bool writes_named_file = false;
};

// What a mode's entry is given besides its arguments, made by main.cpp:
// the console and the real host (the dialogue), the quiet host (a run that
// shows nothing), nothing but PreviewIo (a mode that prints), or the
// player's terminal (services::player_io()).
enum class Seam : std::uint8_t { console, quiet_host, streams, terminal };

struct ModeArguments;

struct Mode {
    // The option that names the mode, its first option; empty for the
    // dialogue and for the scripted run, which any of its options starts.
    std::string_view option;
    std::span<const ModeOption> options;
    std::string_view usage;  // after "tarnvel "
    std::string_view help;   // its paragraph in --help
    Seam seam;
    services::ExitStatus (*run)(const ModeArguments& arguments, services::PreviewIo& io);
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

// The seam a command line runs on: its row's, the quiet host where an option
// that writes a named file is given a name, the streams for a refusal.
Seam seam_of(const CommandLine& line);

// Any order; "--opt VALUE" and "--opt=VALUE"; each option once.
CommandLine read_command_line(std::span<const std::string> arguments);

// The command line run with the seam made: a refusal is reported on the
// stream of errors.
services::ExitStatus run_command_line(const CommandLine& line, services::PreviewIo& io);

// The text --help prints, from the table.
std::string help_text();

// "unknown argument 'X' (try 'tarnvel --help')", for after the program's prefix.
std::string unknown_argument(std::string_view argument);

// Writes a text on standard output with the rules of every mode that
// prints: a reader that has gone ends quietly, anything else is reported.
services::ExitStatus print_text(services::PreviewIo& io, std::string_view text);

}  // namespace fade
