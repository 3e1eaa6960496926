#include "modes/export.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fade/palette.h"
#include "fade/script_reader.h"
#include "fade/shown_file.h"
#include "fade/view_text.h"
#include "modes/player.h"
#include "modes/preview.h"
#include "services/error_subject.h"
#include "services/export_forms.h"
#include "services/file_access.h"
#include "services/messages.h"

namespace fade {

namespace {

using services::ExitStatus;
using services::Rgb;
using services::StepColours;

// In the order of k_export_forms.
enum class ExportForm : std::uint8_t { gif, png, sh };

// The form, from --as or the output's extension.

std::optional<ExportForm> form_named(std::string_view name) {
    const auto found = std::find(k_export_forms.begin(), k_export_forms.end(), name);
    if (found == k_export_forms.end()) return std::nullopt;
    return static_cast<ExportForm>(found - k_export_forms.begin());
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The extension of the name's last component, in lower case; none without one.
std::optional<std::string> extension_of(std::string_view name) {
    const std::string_view last = name.substr(name.find_last_of('/') + 1);
    const std::size_t dot = last.find_last_of('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return lower(last.substr(dot + 1));
}

struct FormChoice {
    ExportForm form = ExportForm::gif;
    std::string refusal;  // empty when the form is known
};

FormChoice choose_form(const Mode& mode, std::string_view out, std::optional<std::string_view> as) {
    if (as) return {*form_named(*as), {}};
    if (out == "-") return {{}, usage_error(mode, "--out -: --as gif, png or sh names the form")};
    const std::optional<std::string> extension = extension_of(out);
    if (extension)
        if (std::optional<ExportForm> form = form_named(*extension)) return {*form, {}};
    return {{},
            usage_error(mode, "--out: " + quoted(out) +
                                  " ends in no .gif, .png or .sh; --as names the form")};
}

// The script, read whole.

struct ExportBlock {
    std::int64_t step = 0;  // 0 for the final block
    StepColours colours{};
    std::chrono::nanoseconds wait{};
};

struct ReadScript {
    std::vector<ExportBlock> blocks;  // the step blocks, then the final block
    Outcome outcome;
};

// The blocks by the one script read, each wait in `unit` as --play reads it
// when the form needs the waits.
ReadScript read_export_script(services::FileRoad& files, std::string_view name,
                              std::optional<WaitUnit> unit) {
    ReadScript read;
    read.outcome = open_named_file(files, name);
    if (!read.outcome.failed()) {
        ScriptReader reader([&](const ScriptBlock& block) {
            ExportBlock taken{block.step, shown_colours(block.palette), {}};
            if (block.step != 0 && unit) {
                const auto wait = wait_time(block.wait_text, *unit);
                if (!wait) return wait_text_fault(block.wait_text, *unit);
                taken.wait = *wait;
            }
            read.blocks.push_back(taken);
            return std::string();
        });
        read.outcome = read_script(files, name, reader);
    }
    return read;
}

// Times: every wait rounded to a unit with the rounding carried, so the
// blocks start where the fade's own clock says, to the nearest unit.

std::vector<std::int64_t> carried_delays(std::span<const ExportBlock> steps,
                                         std::chrono::nanoseconds unit) {
    const std::int64_t divisor = unit.count();
    std::vector<std::int64_t> delays;
    delays.reserve(steps.size());
    // The time so far as whole units and the nanoseconds over, so no sum overflows.
    std::int64_t whole = 0;
    std::int64_t over = 0;
    std::int64_t started = 0;
    for (const ExportBlock& step : steps) {
        whole += step.wait.count() / divisor;
        over += step.wait.count() % divisor;
        if (over >= divisor) {
            over -= divisor;
            ++whole;
        }
        const std::int64_t ends = whole + (2 * over >= divisor ? 1 : 0);
        delays.push_back(ends - started);
        started = ends;
    }
    return delays;
}

// A frame of the GIF: the block it shows and for how long, in 1/100 s.
struct GifFrame {
    std::size_t block = 0;
    std::int64_t centiseconds = 0;
};

// One frame per step; a step whose frame would be shorter than browsers
// show is not shown, and its time goes to the next frame. The final block
// ends it, held `hold` before the loop starts again: in the last step's
// frame when the colours are the same (as in every script tarnvel writes),
// else in a frame of its own that takes the shortest delay from the one
// before it, or that frame's place.
std::vector<GifFrame> gif_frames(std::span<const ExportBlock> blocks,
                                 std::chrono::milliseconds hold) {
    // The hold is the final block's wait, so its rounding is carried too.
    std::vector<ExportBlock> timed(blocks.begin(), blocks.end());
    timed.back().wait = hold;
    const std::vector<std::int64_t> delays = carried_delays(timed, std::chrono::milliseconds(10));
    const std::size_t final_block = blocks.size() - 1;
    std::vector<GifFrame> frames;
    std::int64_t pending = 0;  // of the steps not shown
    for (std::size_t at = 0; at < final_block; ++at) {
        const std::int64_t time = pending + delays[at];
        if (time < k_shortest_gif_delay) {
            pending = time;
            continue;
        }
        frames.push_back({at, time});
        pending = 0;
    }
    pending += delays[final_block];
    if (frames.empty()) return {{final_block, pending}};
    GifFrame& last = frames.back();
    if (blocks[last.block].colours == blocks[final_block].colours) {
        last.centiseconds += pending;
        return frames;
    }
    std::int64_t time = pending;
    if (time < k_shortest_gif_delay) {
        const std::int64_t needed = k_shortest_gif_delay - time;
        if (last.centiseconds - needed >= k_shortest_gif_delay) {
            last.centiseconds -= needed;
            time = k_shortest_gif_delay;
        } else {
            time += last.centiseconds;
            frames.pop_back();
        }
    }
    frames.push_back({final_block, time});
    return frames;
}

// Drawing: text in a small bitmap font, and the swatches, on a grid of cells.

struct Glyph {
    char character;
    std::array<std::string_view, 7> rows;
};

// The characters the pictures write, five by seven.
constexpr std::array k_glyphs{
    Glyph{'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    Glyph{'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    Glyph{'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    Glyph{'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    Glyph{'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    Glyph{'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    Glyph{'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    Glyph{'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    Glyph{'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    Glyph{'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    Glyph{'/', {".....", "....#", "...#.", "..#..", ".#...", "#....", "....."}},
    Glyph{'a', {".....", ".....", ".###.", "....#", ".####", "#...#", ".####"}},
    Glyph{'e', {".....", ".....", ".###.", "#...#", "#####", "#....", ".###."}},
    Glyph{'f', {"..##.", ".#..#", ".#...", "###..", ".#...", ".#...", ".#..."}},
    Glyph{'h', {"#....", "#....", "#.##.", "##..#", "#...#", "#...#", "#...#"}},
    Glyph{'i', {"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."}},
    Glyph{'l', {".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    Glyph{'n', {".....", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#"}},
    Glyph{'o', {".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."}},
    Glyph{'p', {".....", ".....", "####.", "#...#", "####.", "#....", "#...."}},
    Glyph{'s', {".....", ".....", ".####", "#....", ".###.", "....#", "####."}},
    Glyph{'t', {".#...", ".#...", "###..", ".#...", ".#...", ".#..#", "..##."}},
    Glyph{'w', {".....", ".....", "#...#", "#...#", "#.#.#", "#.#.#", ".#.#."}},
};

// A glyph's dots are this many pixels square, and it sits this far down its cell.
constexpr int k_dot = 2;
constexpr int k_glyph_top = 2;

// Swatches of three cells with a blank between, their numbers above them,
// as --palette shows them: 16 take 63 cells.
constexpr int k_swatch_cells = 3;
constexpr int k_swatch_pitch = k_swatch_cells + 1;
constexpr int k_strip_cells = k_colour_count * k_swatch_pitch - 1;

template <typename Pixel>
struct Canvas {
    int width = 0;  // in pixels
    int height = 0;
    std::vector<Pixel> pixels;

    Canvas(int columns, int rows, Pixel paper)
        : width(columns * k_cell_width),
          height(rows * k_cell_height),
          pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), paper) {}

    void fill(int x, int y, int w, int h, Pixel ink) {
        for (int row = y; row < y + h; ++row)
            std::fill_n(pixels.begin() + static_cast<std::ptrdiff_t>(row) * width + x, w, ink);
    }
    // Whole cells, from (column, row), `columns` by `rows`.
    void fill_cells(int column, int row, int columns, int rows, Pixel ink) {
        fill(column * k_cell_width, row * k_cell_height, columns * k_cell_width,
             rows * k_cell_height, ink);
    }
    void write(int column, int row, std::string_view text, Pixel ink) {
        for (std::size_t at = 0; at < text.size(); ++at) {
            const auto glyph = std::find_if(k_glyphs.begin(), k_glyphs.end(), [&](const Glyph& g) {
                return g.character == text[at];
            });
            if (glyph == k_glyphs.end()) continue;
            const int x = (column + static_cast<int>(at)) * k_cell_width;
            const int y = row * k_cell_height + k_glyph_top;
            for (std::size_t dy = 0; dy < glyph->rows.size(); ++dy)
                for (std::size_t dx = 0; dx < glyph->rows[dy].size(); ++dx)
                    if (glyph->rows[dy][dx] == '#')
                        fill(x + static_cast<int>(dx) * k_dot, y + static_cast<int>(dy) * k_dot,
                             k_dot, k_dot, ink);
        }
    }
    // The colour numbers over a strip that starts at `column`.
    void write_colour_numbers(int column, int row, Pixel ink) {
        for (int c = 0; c < k_colour_count; ++c)
            write(column + c * k_swatch_pitch, row,
                  padded_left(number_text(c), static_cast<std::size_t>(k_swatch_cells)), ink);
    }
};

PixelPoint cell_middle(int column, int row, int columns, int rows) {
    return {column * k_cell_width + columns * k_cell_width / 2,
            row * k_cell_height + rows * k_cell_height / 2};
}

// The GIF: a frame as a PC screen shows it, on PC colour 0 with the text in
// PC colour 7, so each frame's colour table is its 16 colours and nothing
// else. Every frame has the same pixels, so the raster is compressed once:
// the picture names the fade's length, and each frame's step is its comment,
// for a label drawn per frame would be a second image in it, whose delay of
// its own viewers lengthen.
constexpr int k_gif_columns = 1 + k_strip_cells + 1;
constexpr int k_gif_rows = 7;
constexpr int k_gif_label_row = 1;
constexpr int k_gif_numbers_row = 3;
constexpr int k_gif_swatch_row = 4;
constexpr int k_gif_swatch_rows = 2;
constexpr int k_gif_strip_column = 1;
constexpr std::uint8_t k_pc_black = 0;
constexpr std::uint8_t k_pc_grey = 7;

std::string steps_text(std::int64_t steps) {
    if (steps == 0) return "final";
    return number_text(steps) + (steps == 1 ? " step" : " steps");
}

std::string frame_comment(const ExportBlock& block, std::int64_t steps) {
    return block.step == 0 ? std::string("final")
                           : "step " + number_text(block.step) + "/" + number_text(steps);
}

services::IndexedPicture gif_picture(std::int64_t steps) {
    Canvas<std::uint8_t> canvas(k_gif_columns, k_gif_rows, k_pc_black);
    canvas.write(k_gif_strip_column, k_gif_label_row, steps_text(steps), k_pc_grey);
    canvas.write_colour_numbers(k_gif_strip_column, k_gif_numbers_row, k_pc_grey);
    // Each swatch in a frame of the text's colour, so colour 0 shows where
    // it lies on the paper of its own colour.
    for (int c = 0; c < k_colour_count; ++c) {
        const int column = k_gif_strip_column + c * k_swatch_pitch;
        canvas.fill_cells(column, k_gif_swatch_row, k_swatch_cells, k_gif_swatch_rows, k_pc_grey);
        canvas.fill(column * k_cell_width + 1, k_gif_swatch_row * k_cell_height + 1,
                    k_swatch_cells * k_cell_width - 2, k_gif_swatch_rows * k_cell_height - 2,
                    static_cast<std::uint8_t>(c));
    }
    return {canvas.width, canvas.height, std::move(canvas.pixels)};
}

std::optional<std::string> gif_bytes(std::span<const ExportBlock> blocks,
                                     std::chrono::milliseconds hold) {
    const auto steps = static_cast<std::int64_t>(blocks.size()) - 1;
    services::PaletteAnimation gif(gif_picture(steps));
    for (const GifFrame& frame : gif_frames(blocks, hold)) {
        const ExportBlock& block = blocks[frame.block];
        // A frame holds at most 655.35 s; a longer wait is cut to that, for a
        // picture of frames repeated for hours would be no picture to share.
        gif.add_frame(block.colours, std::min(frame.centiseconds, services::k_longest_gif_delay),
                      frame_comment(block, steps));
    }
    return gif.finish();
}

// The PNG: a row per shown step and the final block's, on black with the
// text in the PC's light grey.
constexpr Rgb k_picture_paper{0, 0, 0};
constexpr Rgb k_picture_ink{170, 170, 170};
constexpr int k_png_header_row = 1;
constexpr int k_png_numbers_row = 3;
constexpr int k_png_first_row = 4;

int label_cells(std::int64_t steps) {
    return static_cast<int>(std::max<std::size_t>(5, number_text(steps).size()));
}

int png_strip_column(std::int64_t steps) {
    return 1 + label_cells(steps) + 2;
}

// The steps the rows show, as --preview picks them.
std::vector<std::int64_t> png_steps(std::int64_t steps) {
    const std::int64_t rows = std::min(steps, k_picture_rows);
    std::vector<std::int64_t> shown;
    for (std::int64_t i = 0; i < rows; ++i) shown.push_back(shown_step(i, rows, steps));
    return shown;
}

std::string png_header(std::int64_t shown, std::int64_t steps) {
    if (shown < steps) return number_text(shown) + " of " + number_text(steps) + " steps shown";
    return steps_text(steps);
}

std::string png_description(const std::vector<std::int64_t>& shown, std::int64_t steps) {
    std::string text = "tarnvel fade: ";
    if (!shown.empty()) {
        text += "steps ";
        for (std::size_t at = 0; at < shown.size(); ++at)
            text += (at > 0 ? "," : "") + number_text(shown[at]);
        text += " of " + number_text(steps) + ", then ";
    }
    return text + "the final block";
}

std::optional<std::string> png_bytes(std::span<const ExportBlock> blocks) {
    const auto steps = static_cast<std::int64_t>(blocks.size()) - 1;
    const std::vector<std::int64_t> shown = png_steps(steps);
    const auto rows = static_cast<int>(shown.size()) + 1;
    const int strip = png_strip_column(steps);
    Canvas<Rgb> canvas(strip + k_strip_cells + 1, k_png_first_row + rows + 1, k_picture_paper);
    canvas.write(1, k_png_header_row, png_header(static_cast<std::int64_t>(shown.size()), steps),
                 k_picture_ink);
    canvas.write_colour_numbers(strip, k_png_numbers_row, k_picture_ink);
    auto draw_row = [&](int row, const ExportBlock& block) {
        const std::string label = block.step == 0 ? std::string("final") : number_text(block.step);
        canvas.write(1, k_png_first_row + row,
                     padded_left(label, static_cast<std::size_t>(label_cells(steps))),
                     k_picture_ink);
        for (int c = 0; c < k_colour_count; ++c)
            canvas.fill_cells(strip + c * k_swatch_pitch, k_png_first_row + row, k_swatch_cells, 1,
                              block.colours[static_cast<std::size_t>(c)]);
    };
    for (std::size_t row = 0; row < shown.size(); ++row)
        draw_row(static_cast<int>(row), blocks[static_cast<std::size_t>(shown[row] - 1)]);
    draw_row(rows - 1, blocks.back());
    return services::png_file({canvas.width, canvas.height, std::move(canvas.pixels)},
                              png_description(shown, steps));
}

// The shell script.

std::string seconds_text(std::int64_t milliseconds) {
    std::string fraction = number_text(milliseconds % 1000);
    return number_text(milliseconds / 1000) + "." + std::string(3 - fraction.size(), '0') +
           fraction;
}

std::string shell_bytes(std::span<const ExportBlock> blocks, std::string_view script,
                        WaitUnit unit) {
    const std::vector<std::int64_t> delays =
        carried_delays(blocks.first(blocks.size() - 1), std::chrono::milliseconds(1));
    std::vector<services::ShellBlock> shell(blocks.size());
    std::int64_t total = 0;
    for (std::size_t at = 0; at < blocks.size(); ++at) {
        shell[at].colours = blocks[at].colours;
        shell[at].wait_ms = at < delays.size() ? delays[at] : 0;
        total += shell[at].wait_ms;
    }
    const auto steps = static_cast<std::int64_t>(blocks.size()) - 1;
    const std::string about =
        "A palette fade tarnvel made from " + services::shown_name(script) + ": " +
        number_text(steps) + (steps == 1 ? " step" : " steps") + " and the final block, " +
        seconds_text(total) + " s in all, its waits read as " +
        std::string(k_wait_units[static_cast<std::size_t>(unit)].described) + ".";
    return services::shell_script(shell, about);
}

}  // namespace

PixelPoint gif_swatch_middle(int colour) {
    return cell_middle(k_gif_strip_column + colour * k_swatch_pitch, k_gif_swatch_row,
                       k_swatch_cells, k_gif_swatch_rows);
}

PixelPoint png_cell_middle(std::int64_t row, int colour, std::int64_t steps) {
    return cell_middle(png_strip_column(steps) + colour * k_swatch_pitch,
                       k_png_first_row + static_cast<int>(row), k_swatch_cells, 1);
}

Outcome run_export_mode(const ModeArguments& arguments, ModeContext& context) {
    services::Streams& streams = context.streams;
    const std::string_view script = *arguments.value("--export");
    const std::string_view out = *arguments.value("--out");
    const FormChoice choice = choose_form(*arguments.mode, out, arguments.value("--as"));
    if (!choice.refusal.empty()) return refuse_value(streams, choice.refusal);
    // The user would lose the script being exported.
    if (out != "-" && services::same_file(out, script))
        return refuse_value(streams, "--out: the same file as --export");
    // The unit as --play reads it; the still picture needs no waits.
    const PlayRequestParse unit =
        parse_play_request(script, arguments.value("--wait-unit"), arguments.value("--hold"));
    if (!unit.error.empty()) return refuse_value(streams, unit.error);
    // Only the GIF starts again, so only it has a final frame to hold.
    if (unit.request.options.hold && choice.form != ExportForm::gif)
        return refuse_value(streams, usage_error(*arguments.mode, "--hold: only a GIF loops"));
    const ReadScript read = read_export_script(
        context.files, script,
        choice.form == ExportForm::png ? std::nullopt : std::optional(unit.request.unit));
    if (read.outcome.failed()) return read.outcome;
    std::optional<std::string> bytes;
    switch (choice.form) {
        case ExportForm::gif:
            bytes =
                gif_bytes(read.blocks, unit.request.options.hold.value_or(std::chrono::milliseconds(0)));
            break;
        case ExportForm::png:
            bytes = png_bytes(read.blocks);
            break;
        case ExportForm::sh:
            bytes = shell_bytes(read.blocks, script, unit.request.unit);
            break;
    }
    if (!bytes)
        return {services::error_status(services::Error::out_of_memory),
                std::string(services::message_text(services::Error::out_of_memory))};
    // A named file is written whole or not at all, so a signal or a full
    // disk leaves the file of that name as it was.
    return write_named_file(context.files, out, *bytes, services::Writing::whole);
}

}  // namespace fade
