/*
 * Shows the 16 colours of one palette on standard output. run_palette_mode opens the named input,
 * asks for no more than the 48 bytes of a palette file and turns them into Colour records that
 * hold the raw values, their 8-bit form and whether a value is out of range. The output decides
 * the form: a terminal gets a heading, swatches and aligned values, anything else a tab-separated
 * table. The text is built whole and written in one call, after reading has succeeded, so an
 * unreadable file leaves no partial view.
 */
#include "fade/palette_view.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>

#include "fade/palette.h"
#include "fade/script_reader.h"
#include "fade/shown_file.h"

namespace fade {

namespace {

constexpr auto k_colours = static_cast<std::size_t>(k_colour_count);
// A palette file's bytes as the dialogue reads them: one a component.
constexpr std::size_t k_file_bytes = Palette{}.components.size();
// Swatches of three cells with a blank between: 16 take 63 columns; on a
// narrower terminal they come in two strips of 8.
constexpr int k_swatch_width = 3;
constexpr int k_strip_columns = k_colour_count * (k_swatch_width + 1) - 1;

std::string number(int value) {
    return std::to_string(value);
}

struct Colour {
    std::array<std::int16_t, 3> values{};  // as in the file, on the 0-63 scale
    services::Rgb shown;
    // True when at least one of the three values lies outside 0-63; it marks the whole row, not
    // the component.
    bool clamped = false;
};

std::array<Colour, k_colours> colours_of(const Palette& palette) {
    std::array<Colour, k_colours> colours;
    for (std::size_t c = 0; c < k_colours; ++c) {
        const auto colour = palette.colour(static_cast<int>(c));
        for (std::size_t k = 0; k < 3; ++k) {
            colours[c].values[k] = colour[k];
            // The flag stays once set, so good values after a bad one do not clear it: 70, 0, 0 is
            // still marked.
            colours[c].clamped = colours[c].clamped || !in_range(colours[c].values[k]);
        }
        colours[c].shown = {eight_bit(colours[c].values[0]), eight_bit(colours[c].values[1]),
                            eight_bit(colours[c].values[2])};
    }
    return colours;
}

// Width 0 joins the values unpadded for the table; width 3 lines them up for the terminal.
std::string triple(const std::array<int, 3>& values, std::string_view separator, int width) {
    std::string out;
    for (std::size_t k = 0; k < 3; ++k) {
        if (k > 0) out += separator;
        out += padded_left(number(values[k]), static_cast<std::size_t>(width));
    }
    return out;
}

std::array<int, 3> values_of(const Colour& colour) {
    return {colour.values[0], colour.values[1], colour.values[2]};
}

std::array<int, 3> shown_of(const Colour& colour) {
    return {colour.shown.red, colour.shown.green, colour.shown.blue};
}

// The table: one row per colour, its values as in the file and as 8-bit.
std::string table(const std::array<Colour, k_colours>& colours) {
    std::string out = "colour\tmark\tvalue\t8-bit\n";
    for (std::size_t c = 0; c < k_colours; ++c) {
        // The mark is left empty rather than dropped, so a row has the heading's four fields
        // either way.
        out += number(static_cast<int>(c)) + (colours[c].clamped ? "\tclamped\t" : "\t\t");
        out += triple(values_of(colours[c]), ",", 0) + "\t" + triple(shown_of(colours[c]), ",", 0);
        out += "\n";
    }
    return out;
}

std::string header(const ShownFile& file, std::size_t length, bool direct_colour) {
    std::string text = file.shown + ": ";
    if (length == 0)
        text += "empty, every colour reads as 0";
    else if (length < k_file_bytes)
        text += number(static_cast<int>(length)) + " of 48 bytes, the rest reads as 0";
    else
        text += "16 colours";
    return text + (direct_colour ? ", 24-bit colour\n" : ", 256 colours\n");
}

void append_strip(std::string& out, std::span<const Colour> colours, std::size_t first,
                  bool direct_colour) {
    std::vector<services::Rgb> shown;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        // Numbers are padded to the swatch width with a blank between, so they stand over their
        // swatches; first makes the second strip count on from 8.
        out += (i > 0 ? " " : "") + padded_left(number(static_cast<int>(first + i)), 3);
        shown.push_back(colours[i].shown);
    }
    out += "\n" + services::swatches(shown, k_swatch_width, true, direct_colour) + "\n";
}

std::string terminal_view(const ShownFile& file, std::size_t length,
                          const std::array<Colour, k_colours>& colours,
                          const services::OutputFacts& facts) {
    std::string out = header(file, length, facts.direct_colour);
    // At 63 columns or more the loop below runs once with 16 colours; at 62 it runs twice, from 0
    // and from 8. per_strip has to divide 16, or the last subspan would reach past the end.
    std::size_t per_strip = facts.columns >= k_strip_columns ? k_colours : k_colours / 2;
    for (std::size_t first = 0; first < k_colours; first += per_strip)
        append_strip(out, std::span(colours).subspan(first, per_strip), first, facts.direct_colour);
    out += "colour   0-63 values   8-bit values\n";
    bool clamped = false;
    for (std::size_t c = 0; c < k_colours; ++c) {
        // The widths follow the heading: "colour" has 6 characters, and three values of width 3
        // with two blanks make 11, the length of "0-63 values".
        out += padded_left(number(static_cast<int>(c)), 6) + "   " +
               triple(values_of(colours[c]), " ", 3) + "   " + triple(shown_of(colours[c]), " ", 3);
        out += colours[c].clamped ? " !\n" : "\n";
        clamped = clamped || colours[c].clamped;
    }
    if (clamped) out += "! value outside 0-63 (clamped)\n";
    return out;
}

}  // namespace

services::ExitStatus run_palette_mode(const ModeArguments& arguments, services::PreviewIo& io) {
    // The option must be present, since its value is used without a test.
    const ShownFile file = shown_file(*arguments.value("--palette"));
    if (!open_shown_file(io, file)) return services::ExitStatus::unreadable;
    std::string bytes;
    if (!io.read_bytes(bytes, k_file_bytes)) return report_unreadable(io, file);
    std::array<Colour, k_colours> colours = colours_of(palette_from_bytes(bytes));
    services::OutputFacts facts = io.output_facts();
    std::string out =
        facts.terminal ? terminal_view(file, bytes.size(), colours, facts) : table(colours);
    return io.write_output(out) ? services::k_success : report_output_fault(io);
}

int run_palette(const std::vector<std::string>& args, services::PreviewIo& io) {
    return services::status_code(
        run_command_line(read_command_line(with_mode_option("--palette", args)), io));
}

}  // namespace fade
