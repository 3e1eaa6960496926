/*
 * Turns the program's arguments into one row of a fixed table of modes and runs that row. The
 * tables of options and modes are the single source for parsing, for the error lines and for the
 * help text, so a change to a row reaches all three. Reading yields a CommandLine that holds
 * either a mode with its given options or a refusal text; needs_of then tells the caller what to
 * set up, and run_command_line runs the mode or reports the refusal. Options are told apart by
 * their address in these static tables, so helpers must be handed the table's own entries, not
 * copies.
 */
#include "modes/command_line.h"

#include <algorithm>
#include <array>

#include "fade/palette.h"
#include "fade/script_reader.h"
#include "fade/shown_file.h"
#include "formats/palette_formats.h"
#include "formats/palette_writers.h"
#include "modes/export.h"
#include "modes/main_sequence.h"
#include "modes/palette_view.h"
#include "modes/player.h"
#include "modes/preview.h"
#include "modes/scripted_run.h"
#include "modes/terminal_reset.h"
#include "modes/theme_switch.h"
#include "services/messages.h"

namespace fade {

namespace {

using services::ExitStatus;

Outcome run_dialogue(const ModeArguments&, ModeContext&) {
    run_main_sequence();
}

Outcome show_help(const ModeArguments&, ModeContext& context) {
    return print_text(context.streams, help_text());
}

// The version is joined to its neighbours as adjacent string literals, so TARNVEL_VERSION must
// expand to a string literal, not to a number or a variable.
Outcome show_version(const ModeArguments&, ModeContext& context) {
    return print_text(context.streams, "tarnvel " TARNVEL_VERSION "\n");
}

// With no options of its own, this row can never be matched by an argument. Only the empty command
// line reaches it, and code that takes the first option of a row must skip it.
constexpr std::array<ModeOption, 0> k_dialogue_options{};

// A palette may be the terminal's own colours, in place of a file.
constexpr std::array k_palette_words{k_terminal_palette};

// This row has no naming option, so it is found by the options it owns, and --from, being first,
// is the one quoted as missing when the choice stays open. --to and --white are not marked
// required: their shared group "target" already demands exactly one of them.
constexpr std::array k_scripted_options{
    ModeOption{.name = "--from",
               .shape = ValueShape::file,
               .value_name = "FILE",
               .help = "the palette to fade from (terminal: the terminal's colours)",
               .required = true,
               .words = k_palette_words},
    ModeOption{.name = "--to",
               .shape = ValueShape::file,
               .value_name = "FILE",
               .help = "the palette to fade to (terminal: the terminal's colours)",
               .group = "target",
               .words = k_palette_words},
    ModeOption{.name = "--white", .help = "fade to white", .group = "target"},
    ModeOption{.name = "--steps",
               .shape = ValueShape::number,
               .value_name = "N",
               .help = "the number of steps",
               .required = true},
    ModeOption{.name = "--wait",
               .shape = ValueShape::text,
               .value_name = "TEXT",
               .help = "the wait text of every step",
               .required = true},
    ModeOption{.name = "--out",
               .shape = ValueShape::file,
               .value_name = "FILE",
               .help = "the script to write (-: standard output)",
               .required = true},
    ModeOption{.name = "--scheme",
               .shape = ValueShape::text,
               .value_name = "NAME",
               .help = "the scheme to read of a palette file that holds several"},
};

// The first entry has to be the option that names the mode, because find_modes and missing_option
// compare addresses with the front of the list. The same holds for every row below that has a
// name.
constexpr std::array k_preview_options{
    ModeOption{.name = "--preview",
               .shape = ValueShape::file,
               .value_name = "FILE",
               .help = "show a fade script (status 65: malformed)",
               .required = true},
    ModeOption{.name = "--all", .help = "with --preview: every step, letting the terminal scroll"},
};

// --out, --as and --scheme also stand in other rows with the same spelling, so they do not settle
// the mode by themselves. The words of --palette add a name beside files, whereas those of --as
// are the full list of values accepted.
constexpr std::array k_palette_options{
    ModeOption{.name = "--palette",
               .shape = ValueShape::file,
               .value_name = "FILE",
               .help = "show a palette (status 65: malformed)",
               .required = true,
               .words = k_palette_words},
    ModeOption{.name = "--out",
               .shape = ValueShape::file,
               .value_name = "NAME",
               .help = "with --palette: write it in the form NAME's extension names\n"
                       "(-: standard output, the 48-byte palette file unless --as)"},
    ModeOption{.name = "--as",
               .shape = ValueShape::choice,
               .value_name = "FORM",
               .help = "with --out: the form to write, where the extension names\n"
                       "none or several (kitty, alacritty, gogh, pywal, base16...)",
               .words = k_palette_forms},
    ModeOption{.name = "--scheme",
               .shape = ValueShape::text,
               .value_name = "NAME",
               .help = "the scheme to read of a palette file that holds several"},
    ModeOption{.name = "--schemes",
               .help = "with --palette: list the file's scheme names, one a line"},
};

// The number shape of --hold is not checked while the line is read: the text is stored as typed
// and left to the mode. --wait-unit is a choice, so a word outside its list is refused before the
// mode runs.
constexpr std::array k_play_options{
    ModeOption{.name = "--play",
               .shape = ValueShape::file,
               .value_name = "SCRIPT",
               .help = "play a fade script on this terminal's colours, then give\n"
                       "them back; Space pauses, Right steps, q, Esc or Ctrl+\\\n"
                       "stops (1)",
               .required = true},
    ModeOption{.name = "--wait-unit",
               .shape = ValueShape::choice,
               .value_name = "U",
               .help = "with --play: a wait's unit, ms (default), ticks (1/18.2 s),\n"
                       "frames (1/70 s) or s",
               .words = k_wait_unit_names},
    ModeOption{.name = "--hold",
               .shape = ValueShape::number,
               .value_name = "MS",
               .help = "with --play: the final colours stay MS ms, not until a key"},
    ModeOption{.name = "--keep",
               .help = "with --play: a whole play keeps its colours; --reset undoes"},
    ModeOption{.name = "--palette-only",
               .help = "with --play: the default background and text colours stay\n"
                       "as they are"},
};

// The defaults appear here only as help text; an option left out is simply absent from the
// arguments. By that text a plain switch takes 32 steps of 20 ms, or 640 ms. --steps and --wait
// also belong to the scripted run, so neither of them decides for this mode.
constexpr std::array k_switch_options{
    ModeOption{.name = "--switch",
               .shape = ValueShape::file,
               .value_name = "THEME",
               .help = "fade this terminal's colours to a theme's, which then stay;\n"
                       "tarnvel --reset gives back those from before",
               .required = true},
    ModeOption{.name = "--steps",
               .shape = ValueShape::number,
               .value_name = "N",
               .help = "with --switch: the number of steps (default 32)"},
    ModeOption{.name = "--wait",
               .shape = ValueShape::number,
               .value_name = "MS",
               .help = "with --switch: the milliseconds of each step (default 20)"},
    ModeOption{.name = "--scheme",
               .shape = ValueShape::text,
               .value_name = "NAME",
               .help = "the scheme to read of a palette file that holds several"},
};

constexpr std::array k_reset_options{
    ModeOption{.name = "--reset",
               .help = "give this terminal its colours back after a play that was\n"
                       "killed or cut off",
               .required = true},
};

// --out is required here but optional in the --palette row. Each row carries its own entry for a
// shared name, so its help, its shape and whether it is required can differ from mode to mode.
constexpr std::array k_export_options{
    ModeOption{.name = "--export",
               .shape = ValueShape::file,
               .value_name = "SCRIPT",
               .help = "make a fade script a picture or a shell script to share",
               .required = true},
    ModeOption{.name = "--out",
               .shape = ValueShape::file,
               .value_name = "NAME",
               .help = "with --export: the file to write, its form told by .gif, .png\n"
                       "or .sh (-: standard output)",
               .required = true},
    ModeOption{.name = "--as",
               .shape = ValueShape::choice,
               .value_name = "FORM",
               .help = "with --export: gif, png or sh, whatever --out ends in",
               .words = k_export_forms},
    ModeOption{.name = "--wait-unit",
               .shape = ValueShape::choice,
               .value_name = "U",
               .help = "with --export: a wait's unit, as with --play",
               .words = k_wait_unit_names},
    ModeOption{.name = "--hold",
               .shape = ValueShape::number,
               .value_name = "MS",
               .help = "with --export: the GIF holds its final frame MS ms before it\n"
                       "starts again (default 0)"},
};

// The alias is matched like the name, but the option is recorded under its name. So -h followed by
// --help is refused as --help given twice.
constexpr std::array k_help_options{
    ModeOption{
        .name = "--help", .alias = "-h", .help = "show this text and exit", .required = true},
};

constexpr std::array k_version_options{
    ModeOption{
        .name = "--version", .alias = "-V", .help = "show the version and exit", .required = true},
};

// Each of these texts must end in a newline: help_text puts just one newline before a text, which
// makes a blank line only if the one before it ended its own line.
constexpr std::string_view k_dialogue_help =
    "Writes a palette fade script. tarnvel asks its questions one after the other:\n"
    "the palette file to fade from, the target (1: another palette file, 2: white),\n"
    "the number of steps, the wait text and the name of the script to write.\n"
    "Type the answers at the terminal, or redirect standard input from a file of\n"
    "answers (each answer ends with a carriage return; the one-key target choice\n"
    "has none after it).\n";

constexpr std::string_view k_scripted_help =
    "With --from, tarnvel asks nothing and shows nothing: the options are the\n"
    "answers, in any order, as --opt VALUE or --opt=VALUE. The step count takes\n"
    "the numbers the dialogue takes; --out - writes the script to standard output.\n";

constexpr std::string_view k_preview_help =
    "With --preview, shows the fade script FILE before it is played: one row per\n"
    "step, a swatch for each of its 16 colours, the wait text at the right, the\n"
    "final block last. Long fades show evenly spaced steps; --all shows every\n"
    "step. Piped, it prints a tab-separated table of 8-bit red,green,blue values.\n";

constexpr std::string_view k_play_help =
    "With --play, plays the fade script SCRIPT on this terminal: its 16 palette\n"
    "colours, and its default background and text colours as PC colours 0 and 7,\n"
    "take each step's colours in turn, paced by the wait texts, and what changed\n"
    "comes back as it was at every end. SCRIPT - is standard input.\n";

constexpr std::string_view k_switch_help =
    "With --switch, fades this terminal from the colours it reports (its 16 and\n"
    "its default background and text colours) to the theme THEME's, read as\n"
    "--palette reads it, each step at 8 bits, and keeps them: the last step is\n"
    "the theme exactly, with its own default colours where it has them, else\n"
    "PC colours 0 and 7. q, Esc or Ctrl+C gives the colours back as --play does;\n"
    "after a whole switch, --reset does.\n";

constexpr std::string_view k_reset_help =
    "With --reset, gives this terminal back the colours a play noted before it\n"
    "changed them, when it was killed or cut off before it could; with no note,\n"
    "each colour goes back to the terminal's own default.\n";

constexpr std::string_view k_export_help =
    "With --export, makes the fade script SCRIPT something to show or to play where\n"
    "tarnvel is not installed: an animated GIF (a frame per step, timed by the\n"
    "waits; a step under 2/100 s is not shown, its time going to the next frame),\n"
    "a PNG of the whole fade (a row per step; long fades show evenly spaced steps),\n"
    "or a POSIX shell script that plays it on a terminal with printf and sleep,\n"
    "asks the terminal for its colours first and gives them back at every end.\n";

// This list of formats and extensions is written by hand and nothing here derives it from the
// format tables, so a format added or dropped there has to be changed here too.
constexpr std::string_view k_palette_help =
    "With --palette, shows the 16 colours of the palette FILE with their values,\n"
    "or prints them as a table when piped. FILE - is standard input; terminal\n"
    "is the terminal's own 16 colours. The dialogue, --from, --to and --palette\n"
    "read, told by what the file holds: the 48-byte palette file; GIMP .gpl,\n"
    "JASC-PAL, RIFF, Adobe .act, Photoshop .aco, .hex and Paint.NET palettes;\n"
    "Xresources, base16, the console's setvtrgb file, pywal's colors.json, and\n"
    "the themes of kitty, Alacritty (TOML or YAML), WezTerm, Windows Terminal,\n"
    "iTerm2 .itermcolors (XML or binary), Ghostty, foot (dark or light),\n"
    "Konsole, xfce4-terminal, Gogh (a theme or a list) and GNOME Terminal's\n"
    "palette line. --scheme NAME picks one of a file's several schemes;\n"
    "--schemes lists their names. Colours a file lacks read as black, and\n"
    "standard error names them. The view shows the 0-63 values, the file's own\n"
    "8-bit values and the theme's default colours. --palette FILE --out NAME\n"
    "writes every form read but GNOME Terminal's, with the default colours and\n"
    "each colour at the form's own precision, told by NAME's extension (.pal\n"
    ".gpl .act .aco .hex .Xresources .conf .toml .json .itermcolors .ini\n"
    ".colorscheme .theme) or by --as FORM where it tells none or is shared:\n"
    "--as jasc or riff for .pal, wezterm for .toml, gogh or pywal for .json,\n"
    "alacritty, gogh or base16 for .yml; ghostty, setvtrgb, paint.net. A name\n"
    "of no form is refused, and nothing is written.\n";

// The dialogue first: it is what no argument asks for.
constexpr std::array k_modes{
    Mode{{}, k_dialogue_options, {}, k_dialogue_help, Needs::console, run_dialogue},
    Mode{{},
         k_scripted_options,
         "--from SOURCE (--to TARGET | --white) --steps N --wait TEXT --out FILE [--scheme NAME]",
         k_scripted_help,
         Needs::streams,
         run_scripted_mode},
    Mode{"--preview", k_preview_options, "--preview FILE [--all]", k_preview_help, Needs::streams,
         run_preview_mode},
    Mode{"--palette", k_palette_options,
         "--palette FILE [--scheme NAME | --schemes] [--out NAME [--as FORM]]", k_palette_help,
         Needs::streams, run_palette_mode},
    Mode{"--play", k_play_options, k_play_usage, k_play_help, Needs::player_terminal,
         run_play_mode},
    Mode{"--switch", k_switch_options, k_switch_usage, k_switch_help, Needs::player_terminal,
         run_switch_mode},
    Mode{"--reset", k_reset_options, "--reset", k_reset_help, Needs::streams, run_reset_mode},
    Mode{"--export", k_export_options, k_export_usage, k_export_help, Needs::streams,
         run_export_mode},
    Mode{"--help", k_help_options, "-h | --help", {}, Needs::streams, show_help},
    Mode{"--version", k_version_options, "-V | --version", {}, Needs::streams, show_version},
};

// The table of statuses the README and the manual give too.
constexpr std::string_view k_exit_help =
    "Exit status:\n"
    "  0        the script was written, or the mode did what it was asked\n"
    "  1        no script, at your word (Esc at the choice, 0 steps); --play or\n"
    "           --switch stopped\n"
    "  2        a bad command line (the line quotes the mode's usage), an output\n"
    "           that is a file the run reads (standard input's too), or - for\n"
    "           both --from and --to\n"
    "  1-255    a file that cannot be found, opened, read or written, in every mode\n"
    "           alike: the dialogue's error number (53 File not found, 75 Path/File\n"
    "           access error, ...), which standard error names\n"
    "  65       what a file holds cannot be read: a malformed script or palette, a\n"
    "           script longer than any fade script\n"
    "  66       no terminal at all for terminal, --play, --switch or --reset;\n"
    "           terminal: the terminal did not report its colours, or is Konsole or\n"
    "           GNU screen; --play inside GNU screen; --switch where the terminal\n"
    "           reports none of its colours, on the Linux console, in Konsole or\n"
    "           GNU screen\n"
    "  74       standard output refused what a mode printed; with --out - the\n"
    "           script's bytes take the file errors instead (61 Disk full, ...)\n"
    "  130      Ctrl+C at a question, in the player or the switch\n"
    "  128 + n  the dialogue, the player or the switch ended by signal n\n"
    "  signal   a scripted run, --preview, --palette, a conversion and --export\n"
    "           die of SIGINT, SIGTERM or SIGHUP, as the tools a shell runs do\n"
    "  141      standard output's reader has gone\n";

// With no equals sign, find gives npos and substr returns the whole argument, so "--out" and
// "--out=x" both give "--out". The view points into the argument and lives no longer than it does.
std::string_view option_name(std::string_view argument) {
    return argument.substr(0, argument.find('='));
}

// A lone "-" is a value, standing for standard input or output, so the length must be above 1. The
// length test also keeps an empty argument from being indexed.
bool is_option(std::string_view argument) {
    return argument.size() > 1 && argument[0] == '-';
}

// Gives the address of the entry in the static table, or null for a plain value or an option the
// mode lacks. Callers compare that address with the front of the list to recognise the naming
// option.
const ModeOption* find_option(const Mode& mode, std::string_view argument) {
    if (!is_option(argument)) return nullptr;
    const std::string_view name = option_name(argument);
    auto found = std::find_if(mode.options.begin(), mode.options.end(), [&](const ModeOption& o) {
        return o.name == name || (!o.alias.empty() && o.alias == name);
    });
    return found == mode.options.end() ? nullptr : &*found;
}

// Every option argument given is one of the mode's.
bool owns_every_option(const Mode& mode, std::span<const std::string> arguments) {
    // Arguments are judged by their look alone, since it is not yet known which are values. A
    // plain word passes, while a value such as -5 counts as an option the mode does not own.
    return std::all_of(arguments.begin(), arguments.end(), [&](const std::string& argument) {
        return !is_option(argument) || find_option(mode, argument) != nullptr;
    });
}

// The modes the arguments may be for: the one whose naming option comes
// first; else those that own every option given (more than one when only
// options they share are given); else the first that owns the first argument.
std::vector<const Mode*> find_modes(std::span<const std::string> arguments) {
    // The arguments form the outer loop so that their order decides, not the order of the table:
    // with --export before --play, export is picked. The test for an empty name comes first
    // because the dialogue's list has no front to take the address of.
    for (const std::string& argument : arguments)
        for (const Mode& mode : k_modes)
            if (!mode.option.empty() && find_option(mode, argument) == &mode.options.front())
                return {&mode};
    std::vector<const Mode*> owners;
    // This needs at least one argument, which read_command_line makes sure of. With --out x alone,
    // the scripted run, --palette and --export all qualify; adding --white leaves only the
    // scripted run.
    for (const Mode& mode : k_modes)
        if (find_option(mode, arguments.front()) != nullptr && owns_every_option(mode, arguments))
            owners.push_back(&mode);
    if (!owners.empty()) return owners;
    // Reached when some option fits no mode that owns the first one. For --steps 5 --bogus this
    // picks the scripted run, so the error can name --bogus and quote a usage that is close to
    // what was typed.
    for (const Mode& mode : k_modes)
        if (find_option(mode, arguments.front()) != nullptr) return {&mode};
    return {};
}

std::string usage_of(const Mode& mode) {
    return "tarnvel " + std::string(mode.usage);
}

// The arguments are left empty, so no mode is set. Whoever gets a CommandLine must look at the
// refusal before following the mode pointer, as needs_of and run_command_line do.
CommandLine refused(std::string line) {
    return {{}, std::move(line)};
}

CommandLine with_usage(const Mode& mode, std::string_view what) {
    return refused(usage_error(mode, what));
}

// An argument no mode takes is refused with the usage of the row that says
// what every mode takes.
const Mode& help_row() {
    // The result is used without comparing it with the end of the table, so the --help row must
    // stay in k_modes under exactly this name.
    return *std::find_if(k_modes.begin(), k_modes.end(),
                         [](const Mode& mode) { return mode.option == "--help"; });
}

// Options two modes share (--out) name neither: each mode's first option is
// what is missing, and each mode's usage is quoted.
CommandLine undecided(const std::vector<const Mode*>& modes) {
    // For --out x the line begins "--from or --palette or --export is missing". Taking the first
    // option of each row is sound because a mode gets here only by owning an option, which rules
    // out the dialogue.
    std::string names;
    std::string usages;
    for (const Mode* mode : modes) {
        names += (names.empty() ? "" : " or ") + std::string(mode->options.front().name);
        usages += (usages.empty() ? "" : " or ") + usage_of(*mode);
    }
    return refused(names + " is missing (usage: " + usages + ")");
}

std::string unknown_argument(std::string_view argument) {
    return (is_option(argument) ? "unknown option " : "unknown argument ") + quoted(argument);
}

CommandLine unknown(const Mode& mode, std::string_view argument) {
    return with_usage(mode, unknown_argument(argument));
}

// Serves both an option given without its value and a naming option not given at all. Only a
// naming option that takes a file asks for a file name; --from belongs to a row without a name, so
// it gets the general wording.
CommandLine missing_value(const Mode& mode, const ModeOption& option) {
    if (!mode.option.empty() && option.shape == ValueShape::file &&
        &option == &mode.options.front())
        return with_usage(mode, std::string(option.name) + " needs a file name");
    return with_usage(mode, std::string(option.name) + " needs a value");
}

// Joins the names in table order. The group "target" gives "--to and --white" with one joint and
// "--to or --white" with the other, to suit the sentence that follows.
std::string group_names(const Mode& mode, std::string_view group, std::string_view joint) {
    std::string names;
    for (const ModeOption& option : mode.options) {
        if (option.group != group) continue;
        if (!names.empty()) names += joint;
        names += option.name;
    }
    return names;
}

// How many options of the group are given.
std::ptrdiff_t count_given(const ModeArguments& taken, std::string_view group) {
    // Counts the options present, not how often each was typed; a repeated option has already been
    // refused by the time this is asked.
    const std::span<const ModeOption> options = taken.mode->options;
    return std::count_if(options.begin(), options.end(), [&](const ModeOption& o) {
        return o.group == group && taken.has(o.name);
    });
}

// A group is spoken of once, at its first option.
bool first_of_group(const Mode& mode, const ModeOption& option) {
    // The option must be an element of this mode's own list. Then the search finds at the latest
    // the option itself and never reaches the end, and comparing addresses is meaningful.
    return &option == &*std::find_if(mode.options.begin(), mode.options.end(),
                                     [&](const ModeOption& o) { return o.group == option.group; });
}

// Every required option and one of each group given, or what is missing.
std::optional<CommandLine> missing_option(const ModeArguments& taken) {
    // The mode must be set, so this is called only on arguments read for a chosen row, and only
    // after all of them are read.
    const Mode& mode = *taken.mode;
    // Conflicts are looked for over the whole list before anything missing is. So --to a --white
    // is told that the two exclude each other, even if --from is absent as well.
    for (const ModeOption& option : mode.options)
        if (!option.group.empty() && count_given(taken, option.group) > 1)
            return with_usage(mode,
                              group_names(mode, option.group, " and ") + " exclude each other");
    // Goes in table order and reports only the first gap. With --from a and nothing more, the line
    // says that --to or --white is missing and does not yet mention --steps.
    for (const ModeOption& option : mode.options) {
        if (!option.group.empty()) {
            if (first_of_group(mode, option) && count_given(taken, option.group) == 0)
                return with_usage(mode, group_names(mode, option.group, " or ") + " is missing");
        } else if (option.required && !taken.has(option.name)) {
            // A mode can be chosen without its naming option, when another option belongs to it
            // alone. For --all this gives "--preview needs a file name".
            if (!mode.option.empty() && &option == &mode.options.front())
                return missing_value(mode, option);
            return with_usage(mode, std::string(option.name) + " is missing");
        }
    }
    return std::nullopt;
}

}  // namespace

// An option not given yields no value, while a flag that was given yields an empty text, so test
// for presence and not for length. Look up by the full name, not the alias. The view points into
// the stored arguments and must not outlive them.
std::optional<std::string_view> ModeArguments::value(std::string_view option) const {
    for (const auto& [name, text] : given)
        if (name == option) return std::string_view(text);
    return std::nullopt;
}

// The rows have static storage, so this span and the pointers taken from it stay good for the
// whole run.
std::span<const Mode> modes() {
    return k_modes;
}

// Chooses the mode first, then reads from left to right by that mode's options alone. The first
// fault met ends the reading with a refusal, so what comes back is either a complete set of
// arguments or a text to report, never a part of both.
CommandLine read_command_line(std::span<const std::string> arguments) {
    // Besides answering the empty line with the dialogue, this return protects the calls below,
    // which take the first argument without asking whether there is one.
    if (arguments.empty()) return {{&k_modes.front(), {}}, {}};
    const std::vector<const Mode*> candidates = find_modes(arguments);
    // No candidate means that the first argument is an option of no mode, or no option at all, and
    // that no naming option follows it, so that first argument is the one to quote.
    if (candidates.empty()) return with_usage(help_row(), unknown_argument(arguments.front()));
    if (candidates.size() > 1) return undecided(candidates);
    const Mode* mode = candidates.front();
    CommandLine line{{mode, {}}, {}};
    ModeArguments& taken = line.arguments;
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at];
        const ModeOption* option = find_option(*mode, argument);
        // Values are consumed together with their options further down, so a plain word seen here
        // belongs to no option and is refused like an unknown option.
        if (option == nullptr) return unknown(*mode, argument);
        const std::string name(option->name);
        // The check uses the table's name, so an alias and its full name count as the same option.
        // It also means that each option is stored once at most.
        if (taken.has(option->name)) return with_usage(*mode, name + " is given twice");
        // Only the first equals sign divides name and value, so --out=a=b gives the value a=b.
        const std::size_t equals = argument.find('=');
        std::string value;
        if (option->shape == ValueShape::flag) {
            if (equals != std::string::npos) return with_usage(*mode, name + " takes no value");
        } else if (equals != std::string::npos) {
            // The value may be empty, as in --wait=, and is still recorded as given. This form
            // also passes a value that looks like one of the mode's own options, as in
            // --out=--white.
            value = argument.substr(equals + 1);
        } else if (at + 1 < arguments.size() && find_option(*mode, arguments[at + 1]) == nullptr) {
            // The next argument is taken even if it begins with a dash, unless it is an option of
            // this mode: --out - and --steps -5 both get their values, while --to --white is
            // refused because --to has none. Moving the index here keeps the loop from reading the
            // value as an argument of its own.
            value = arguments[++at];
        } else {
            return missing_value(*mode, *option);
        }
        // Only a choice is held to its words. Options that take a file may list words too, such as
        // the one for the terminal's colours, but there the list does not limit the value. An
        // empty value for a choice fails unless the list holds it.
        if (option->shape == ValueShape::choice &&
            std::find(option->words.begin(), option->words.end(), value) == option->words.end())
            return with_usage(*mode, name + ": no such choice " + quoted(value));
        taken.given.emplace_back(option->name, std::move(value));
    }
    // Done only after the loop, since options may come in any order and one that seems missing may
    // be the last one typed. An unknown option is therefore reported before a missing one.
    if (std::optional<CommandLine> missing = missing_option(taken)) return *missing;
    return line;
}

// A refused line has no mode to ask, and reporting it takes only the streams. So the console is
// not started and no player is made just to print an error.
Needs needs_of(const CommandLine& line) {
    return line.refusal.empty() ? line.arguments.mode->needs : Needs::streams;
}

// The context must already hold what needs_of asked for, because the mode is run with it as it
// stands. A refusal is reported and ends with the usage status before any mode is touched.
ExitStatus run_command_line(const CommandLine& line, ModeContext& context) {
    if (!line.refusal.empty()) {
        report(context.streams, line.refusal);
        return ExitStatus::usage;
    }
    return report(context.streams, line.arguments.mode->run(line.arguments, context));
}

namespace {

// A mode's usage under "Usage:", broken so that no line passes 80 columns:
// only before an option or a group of them (bracketed or parenthesised),
// never between an option and its value; a broken line goes on under the
// value of the mode's option.
std::string usage_lines(std::string_view usage) {
    // The usage must not be empty, as its first unit is taken below without a test, and its words
    // must be parted by single spaces, since a second space would give an empty word whose first
    // character is read.
    constexpr std::size_t k_columns = 80;
    std::vector<std::string> units;
    std::size_t start = 0;
    while (start < usage.size()) {
        std::size_t end = start;
        // Spaces inside brackets or parentheses do not end the word, so "(--to TARGET | --white)"
        // stays one piece; the depth count lets such groups be nested.
        for (int depth = 0; end < usage.size() && (depth > 0 || usage[end] != ' '); ++end) {
            if (usage[end] == '[' || usage[end] == '(') ++depth;
            if (usage[end] == ']' || usage[end] == ')') --depth;
        }
        const std::string_view word = usage.substr(start, end - start);
        // A word that opens neither an option nor a group is glued to the unit before it. In "-h |
        // --help" the bar counts as such a word, which gives the units "-h |" and "--help".
        const bool value = word.front() != '-' && word.front() != '[' && word.front() != '(';
        if (value && !units.empty())
            units.back() += " " + std::string(word);
        else
            units.emplace_back(word);
        start = end + 1;
    }
    const std::string lead = "       tarnvel ";
    // The lead is 15 columns wide. "--preview FILE" has its space at 9, so a continued line is
    // indented by 15 + 9 + 1 = 25 columns, right under FILE. For a usage without a space, npos + 1
    // wraps round to 0 and the indent is the lead's width alone.
    const std::string more(lead.size() + usage.find(' ') + 1, ' ');
    std::string text;
    std::string line = lead + units.front();
    for (std::size_t n = 1; n < units.size(); ++n) {
        // The added 1 is the joining space, and exactly 80 columns still fit. In the scripted
        // usage the line stands at 74 after "--wait TEXT"; "--out FILE" would take it to 85, so it
        // opens a new line behind 22 spaces. A single unit that is too long is never split.
        if (line.size() + 1 + units[n].size() > k_columns) {
            text += line + "\n";
            line = more + units[n];
        } else {
            line += " " + units[n];
        }
    }
    // The loop stores a line only when it starts the next one, so the last line, or the only one,
    // is added here.
    return text + line + "\n";
}

}  // namespace

// The first line is the dialogue's own usage, which is why its row leaves the usage empty and the
// loop passes over it. "Usage: " is seven characters wide, the same as the blanks before each
// tarnvel in the lines that follow.
std::string help_text() {
    std::string text = "Usage: tarnvel\n";
    for (const Mode& mode : k_modes)
        if (!mode.usage.empty()) text += usage_lines(mode.usage);
    for (const Mode& mode : k_modes)
        if (!mode.help.empty()) text += "\n" + std::string(mode.help);
    text += "\nOptions:\n";
    // Used once to measure and once to print, so that the width and the text cannot drift apart.
    // An alias comes first, as in "-h, --help", and the value's name last, as in "--steps N".
    auto left_of = [](const ModeOption& option) {
        std::string left(option.alias);
        if (!left.empty()) left += ", ";
        left += option.name;
        if (!option.value_name.empty()) left += " " + std::string(option.value_name);
        return left;
    };
    // The widest left part over all modes has to be known before the first row is printed. The
    // padding below subtracts from it without a sign, so a width that is too small would wrap to a
    // huge number.
    std::size_t width = 0;
    for (const Mode& mode : k_modes)
        for (const ModeOption& option : mode.options)
            width = std::max(width, left_of(option).size());
    // Options are listed mode by mode, so a shared one such as --out appears once for each row
    // that has it, with that row's own help.
    for (const Mode& mode : k_modes)
        for (const ModeOption& option : mode.options) {
            const std::string left = left_of(option);
            text += "  " + left + std::string(width - left.size() + 2, ' ');
            // A help text of several lines goes on under its own first line.
            for (char c : option.help) {
                text += c;
                // The help column starts after two blanks, the full width and two more, hence
                // width + 4; change this together with the padding above or continued lines fall
                // out of step.
                if (c == '\n') text += std::string(width + 4, ' ');
            }
            text += "\n";
        }
    text += "\n" + std::string(k_exit_help) + "\nSee the manual page tarnvel(1).\n";
    return text;
}

// Puts the usage in brackets behind the fault, all on one line, as in "--steps is missing (usage:
// tarnvel ...)". It takes the usage as the table has it, without the line breaks of the help text.
std::string usage_error(const Mode& mode, std::string_view what) {
    return std::string(what) + " (usage: " + usage_of(mode) + ")";
}

// Gives a bad value the same status as a refused command line, for faults found only after the
// line itself was read, such as a number out of range.
ExitStatus refuse_value(services::Streams& streams, std::string_view what) {
    report(streams, what);
    return ExitStatus::usage;
}

// A failed write is turned into the status that report_output_fault gives, so that help or version
// text which did not get out does not end as a success.
ExitStatus print_text(services::Streams& streams, std::string_view text) {
    return streams.write_output(text) ? services::ExitStatus::success : report_output_fault(streams);
}

}  // namespace fade
