#include "modes/palette_view.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <variant>

#include "fade/palette.h"
#include "fade/script_reader.h"
#include "fade/shown_file.h"
#include "fade/view_text.h"
#include "formats/palette_formats.h"
#include "formats/palette_writers.h"
#include "services/error_subject.h"
#include "services/file_access.h"

namespace fade {

namespace {

constexpr auto k_colours = static_cast<std::size_t>(k_colour_count);
// A palette file's bytes as the dialogue reads them: one a component.
constexpr std::size_t k_file_bytes = Palette{}.components.size();
// Swatches of three cells with a blank between: 16 take 63 columns; on a
// narrower terminal they come in two strips of 8.
constexpr int k_swatch_width = 3;
constexpr int k_strip_columns = k_colour_count * (k_swatch_width + 1) - 1;

struct Colour {
    std::array<std::int16_t, 3> values{};  // as in the file, on the 0-63 scale
    services::Rgb shown;
    bool clamped = false;
};

Colour colour_of(const base::Colour& given) {
    Colour colour;
    colour.values = given.six_bit();
    colour.clamped = !std::ranges::all_of(colour.values, in_range);
    colour.shown = given.eight_bit();
    return colour;
}

// A default colour the palette carries, with the table's name for it and
// the view's, which takes a colour number's place.
struct DefaultColour {
    std::string_view name;
    std::string_view label;
    Colour colour;
};

struct ShownColours {
    std::array<Colour, k_colours> colours;
    std::vector<DefaultColour> defaults;
};

ShownColours colours_of(const SourcePalette& palette) {
    ShownColours shown;
    for (std::size_t c = 0; c < k_colours; ++c) shown.colours[c] = colour_of(palette.colours[c]);
    const struct {
        const std::optional<base::Colour>& colour;
        std::string_view name;
        std::string_view label;
    } defaults[] = {{palette.foreground, "foreground", "fg"},
                    {palette.background, "background", "bg"},
                    {palette.cursor, "cursor", "cursor"}};
    for (const auto& given : defaults)
        if (given.colour)
            shown.defaults.push_back({given.name, given.label, colour_of(*given.colour)});
    return shown;
}

std::string triple(const std::array<int, 3>& values, std::string_view separator, int width) {
    std::string out;
    for (std::size_t k = 0; k < 3; ++k) {
        if (k > 0) out += separator;
        out += padded_left(number_text(values[k]), static_cast<std::size_t>(width));
    }
    return out;
}

std::array<int, 3> values_of(const Colour& colour) {
    return {colour.values[0], colour.values[1], colour.values[2]};
}

std::array<int, 3> shown_of(const Colour& colour) {
    return {colour.shown.red, colour.shown.green, colour.shown.blue};
}

// The table: one row per colour, its 0-63 values and its 8-bit ones, then
// a row per default colour, named.
std::string table(const ShownColours& shown) {
    std::string out = "colour\tmark\tvalue\t8-bit\n";
    const auto row = [&](std::string_view name, const Colour& colour) {
        out += std::string(name) + (colour.clamped ? "\tclamped\t" : "\t\t");
        out += triple(values_of(colour), ",", 0) + "\t" + triple(shown_of(colour), ",", 0) + "\n";
    };
    for (std::size_t c = 0; c < k_colours; ++c)
        row(number_text(static_cast<int>(c)), shown.colours[c]);
    for (const DefaultColour& given : shown.defaults) row(given.name, given.colour);
    return out;
}

// What the header says of the palette, after its name: the colours the
// file gave.
std::string description(PaletteFormat format, std::size_t length, int given) {
    const std::string name(format_name(format));
    if (format != PaletteFormat::none && given < k_colour_count)
        return name + ", " + number_text(given) + (given == 1 ? " colour" : " colours") +
               ", the rest 0";
    if (format != PaletteFormat::none || length == k_file_bytes) return name + ", 16 colours";
    if (length == 0) return name + ", empty: all 0";
    if (length < k_file_bytes)
        return name + ", " + number_text(static_cast<int>(length)) + " bytes, the rest 0";
    return name + ", the first 48 of " + number_text(static_cast<int>(length)) + " bytes";
}

// The header: the palette's name, what it is, and how its colours are shown.
std::string header(std::string_view shown, std::string_view what, bool direct_colour) {
    return std::string(shown) + ": " + std::string(what) +
           (direct_colour ? ", shown in 24-bit colour" : ", shown as 256-colour swatches");
}

// A line of the view and the cells it takes (its colour sequences take none).
struct ViewLine {
    std::string text;
    std::size_t cells = 0;
};

ViewLine plain(std::string text) {
    std::size_t width = cells(text);
    return {std::move(text), width};
}

// How the colours' lines look: the values as in the file and as 8-bit
// under strips of swatches; a swatch on each colour's line instead; or the
// swatch and the file's values alone, where two columns of the others do
// not fit.
enum class ColourLine : std::uint8_t { values, swatch_and_values, swatch_and_file_values };

struct PaletteLayout {
    bool strips;  // the swatches in strips under their numbers
    ColourLine line;
    std::size_t columns;  // of colour lines, side by side
};

// In order of preference; the first that fits the terminal is taken.
constexpr std::array k_layouts{
    PaletteLayout{true, ColourLine::values, 1},
    PaletteLayout{true, ColourLine::values, 2},
    PaletteLayout{false, ColourLine::swatch_and_values, 1},
    PaletteLayout{false, ColourLine::swatch_and_values, 2},
    PaletteLayout{false, ColourLine::swatch_and_file_values, 2},
    PaletteLayout{false, ColourLine::swatch_and_file_values, 1},
};

constexpr std::string_view k_value_heading = "0-63 values   8-bit values";

ViewLine swatch_of(const Colour& colour, int width, bool direct_colour) {
    return {services::swatches(std::span(&colour.shown, 1), width, false, direct_colour),
            static_cast<std::size_t>(width)};
}

// `n` is the colour's number, or a default colour's label.
ViewLine colour_line(ColourLine kind, const std::string& n, const Colour& colour,
                     bool direct_colour, int file_width) {
    std::string mark = colour.clamped ? " !" : "";
    if (kind == ColourLine::values)
        return plain(padded_left(n, 6) + "   " + triple(values_of(colour), " ", 3) + "   " +
                     triple(shown_of(colour), " ", 3) + mark);
    // The compact line's swatch is a cell narrower, so two columns of values
    // of three digits fit 40 columns.
    ViewLine swatch = swatch_of(
        colour, kind == ColourLine::swatch_and_values ? k_swatch_width : k_swatch_width - 1,
        direct_colour);
    std::string before =
        kind == ColourLine::swatch_and_values ? padded_left(n, 6) + " " : padded_left(n, 2) + " ";
    std::string after = kind == ColourLine::swatch_and_values
                            ? "  " + triple(values_of(colour), " ", 3) + "   " +
                                  triple(shown_of(colour), " ", 3) + mark
                            : " " + triple(values_of(colour), " ", file_width) + mark;
    return {before + swatch.text + after, cells(before) + swatch.cells + cells(after)};
}

ViewLine heading_of(ColourLine kind) {
    switch (kind) {
        case ColourLine::values:
            return plain("colour   " + std::string(k_value_heading));
        case ColourLine::swatch_and_values:
            return plain("colour      " + std::string(k_value_heading));
        case ColourLine::swatch_and_file_values:
            return plain(" #    0-63 values");
    }
    return {};
}

// The lines of one layout: the header wrapped to the width, the strips, the
// heading and the colour lines in columns, and the note on clamped values.
std::vector<ViewLine> laid_out(const PaletteLayout& layout, const std::string& header_text,
                               const ShownColours& shown_colours,
                               const services::OutputFacts& facts) {
    const std::array<Colour, k_colours>& colours = shown_colours.colours;
    std::size_t width = static_cast<std::size_t>(std::max(facts.columns, 1));
    std::vector<ViewLine> lines;
    for (std::string& line : wrapped(header_text, width)) lines.push_back(plain(std::move(line)));
    if (layout.strips) {
        std::size_t per_strip =
            width >= static_cast<std::size_t>(k_strip_columns) ? k_colours : k_colours / 2;
        for (std::size_t first = 0; first < k_colours; first += per_strip) {
            std::string numbers;
            std::vector<services::Rgb> shown;
            for (std::size_t i = first; i < first + per_strip; ++i) {
                numbers +=
                    (i > first ? " " : "") + padded_left(number_text(static_cast<int>(i)), 3);
                shown.push_back(colours[i].shown);
            }
            lines.push_back(plain(numbers));
            lines.push_back({services::swatches(shown, k_swatch_width, true, facts.direct_colour),
                             per_strip * (k_swatch_width + 1) - 1});
        }
    }
    bool wide_values = std::any_of(colours.begin(), colours.end(), [](const Colour& colour) {
        return std::any_of(colour.values.begin(), colour.values.end(),
                           [](std::int16_t value) { return value > 99; });
    });
    int file_width = wide_values ? 3 : 2;
    std::array<ViewLine, k_colours> entries;
    std::size_t entry_cells = 0;
    for (std::size_t c = 0; c < k_colours; ++c) {
        entries[c] = colour_line(layout.line, number_text(static_cast<int>(c)), colours[c],
                                 facts.direct_colour, file_width);
        entry_cells = std::max(entry_cells, entries[c].cells);
    }
    // Side by side, the colours run down the first column, then the next.
    ViewLine heading = heading_of(layout.line);
    std::size_t pitch = std::max(entry_cells, heading.cells) + 2;
    std::size_t rows = (k_colours + layout.columns - 1) / layout.columns;
    auto side_by_side = [&](std::size_t row, auto line_at) {
        ViewLine line;
        for (std::size_t column = 0; column < layout.columns && column * rows + row < k_colours;
             ++column) {
            if (column > 0) {
                line.text.append(column * pitch - line.cells, ' ');
                line.cells = column * pitch;
            }
            ViewLine part = line_at(column * rows + row);
            line.text += part.text;
            line.cells += part.cells;
        }
        return line;
    };
    lines.push_back(side_by_side(0, [&](std::size_t) { return heading; }));
    for (std::size_t row = 0; row < rows; ++row)
        lines.push_back(side_by_side(row, [&](std::size_t c) { return entries[c]; }));
    // The default colours under the 16, a line each, as a colour's line.
    for (const DefaultColour& given : shown_colours.defaults)
        lines.push_back(colour_line(layout.line, std::string(given.label), given.colour,
                                    facts.direct_colour, file_width));
    if (std::any_of(colours.begin(), colours.end(),
                    [](const Colour& colour) { return colour.clamped; }))
        for (std::string& line : wrapped("! value outside 0-63 (clamped)", width))
            lines.push_back(plain(std::move(line)));
    return lines;
}

std::size_t widest(const std::vector<ViewLine>& lines) {
    std::size_t most = 0;
    for (const ViewLine& line : lines) most = std::max(most, line.cells);
    return most;
}

// The first layout that fits the terminal, leaving a row for the shell's
// prompt after it; on a terminal too small for all, the shortest of those
// that fit its width, else the narrowest.
std::string terminal_view(std::string_view shown, std::string_view what,
                          const ShownColours& colours, const services::OutputFacts& facts) {
    std::string header_text = header(shown, what, facts.direct_colour);
    std::size_t width = static_cast<std::size_t>(std::max(facts.columns, 1));
    std::size_t height = static_cast<std::size_t>(std::max(facts.rows - 1, 1));
    std::vector<ViewLine> chosen;
    std::vector<ViewLine> shortest;
    for (const PaletteLayout& layout : k_layouts) {
        std::vector<ViewLine> lines = laid_out(layout, header_text, colours, facts);
        bool fits_width = widest(lines) <= width;
        if (fits_width && lines.size() <= height) {
            chosen = std::move(lines);
            break;
        }
        if (fits_width && (shortest.empty() || lines.size() < shortest.size()))
            shortest = std::move(lines);
        else if (&layout == &k_layouts.back() && shortest.empty())
            shortest = std::move(lines);
    }
    if (chosen.empty()) chosen = std::move(shortest);
    std::string out;
    for (const ViewLine& line : chosen) out += line.text + "\n";
    return out;
}

// The palette shown, and what its header says it is.
struct ShownPalette {
    std::string shown;
    std::string what;
    SourcePalette palette;
    std::vector<std::string> schemes = {};  // the names of the file's schemes
};

// The palette of a file, or the status of what stopped its reading.
std::variant<ShownPalette, services::ExitStatus> read_shown_palette(
    std::string_view name, std::optional<std::string_view> scheme, ModeContext& context,
    bool listing) {
    if (name == k_terminal_palette) {
        const ArgumentPalette terminal =
            read_argument_palette(context.streams, context.files, name, scheme);
        if (terminal.outcome.failed()) return report(context.streams, terminal.outcome);
        return ShownPalette{std::string(name), "the terminal's own 16 colours", terminal.palette};
    }
    const NamedPalette named = read_named_palette(context.files, name, scheme);
    const PaletteReading& reading = named.reading;
    const std::string shown = services::shown_name(name);
    // A file of several schemes is listed, though it cannot be shown.
    if (listing && reading.fault && reading.fault->kind == FaultKind::several_schemes)
        return ShownPalette{shown, {}, {}, reading.schemes};
    if (named.outcome.failed()) return report(context.streams, named.outcome);
    if (!reading.missing.empty() && !listing)
        report(context.streams, shown + ": " + reading.missing);
    return ShownPalette{shown, description(reading.format, named.size, reading.given),
                        reading.source, reading.schemes};
}

// --schemes: every name of the file's schemes, one a line.
services::ExitStatus list_schemes(const ShownPalette& shown, services::Streams& streams) {
    if (shown.schemes.empty() || (shown.schemes.size() == 1 && shown.schemes.front().empty())) {
        report(streams, "--schemes: " + shown.shown + " holds one palette");
        return services::ExitStatus::usage;
    }
    std::string names;
    for (const std::string& name : shown.schemes) names += name + "\n";
    return print_text(streams, names);
}

}  // namespace

Outcome run_palette_mode(const ModeArguments& arguments, ModeContext& context) {
    services::Streams& streams = context.streams;
    const std::string_view name = *arguments.value("--palette");
    const std::optional<std::string_view> out = arguments.value("--out");
    const std::optional<std::string_view> scheme = arguments.value("--scheme");
    const bool named_out = out && *out != "-";
    const bool schemes = arguments.has("--schemes");
    if (schemes && (out || arguments.has("--scheme")))
        return refuse_value(streams, "--schemes: lists the names, so takes no --scheme or --out");
    if (arguments.has("--as") && !out)
        return refuse_value(streams, usage_error(*arguments.mode, "--as: names the form of --out"));
    // Told before anything is read, so a name of no form writes nothing.
    const WriterChoice form = written_form(out.value_or("-"), arguments.value("--as"));
    if (!form.form) return refuse_value(streams, usage_error(*arguments.mode, form.refusal));
    // The user would lose the palette being converted.
    if (named_out && name != k_terminal_palette && services::same_file(*out, name)) {
        return refuse_value(streams, "--out: the same file as --palette");
    }
    // With --out NAME the palette is written in the form NAME's extension
    // names, as a scripted run writes its script; standard input is read as
    // --palette reads it.
    if (named_out && name != "-") {
        const ArgumentPalette read = read_argument_palette(streams, context.files, name, scheme);
        if (read.outcome.failed()) return read.outcome;
        return write_palette_file(context.files, *out, *form.form, read.palette);
    }
    const auto read = read_shown_palette(name, scheme, context, schemes);
    if (const auto* status = std::get_if<services::ExitStatus>(&read)) return *status;
    const ShownPalette& shown = std::get<ShownPalette>(read);
    if (schemes) return list_schemes(shown, streams);
    if (named_out) return write_palette_file(context.files, *out, *form.form, shown.palette);
    if (out) {
        const WrittenPalette written = written_palette(*form.form, "tarnvel", shown.palette);
        if (!written.refusal.empty()) {
            report(streams, "-: " + written.refusal);
            return services::ExitStatus::malformed;
        }
        return print_text(streams, written.bytes);
    }
    const ShownColours colours = colours_of(shown.palette);
    services::OutputFacts facts = streams.output_facts();
    return print_text(streams, facts.terminal
                                   ? terminal_view(shown.shown, shown.what, colours, facts)
                                   : table(colours));
}

}  // namespace fade
