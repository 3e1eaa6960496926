#include "fade/preview.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <utility>

#include "platform/cp437.h"

namespace fade {

namespace {

constexpr std::string_view k_program = "tarnvel: ";
constexpr int k_exit_usage = 2;
constexpr int k_exit_malformed = 65;
constexpr int k_exit_unreadable = 66;
constexpr int k_exit_output = 74;
// Lines of a terminal preview besides the step rows, the header and the
// legend: the colour numbers, the final block, and the shell's prompt after it.
constexpr std::int64_t k_other_lines = 3;
// Streamed output goes out in batches of this size, at row ends.
constexpr std::size_t k_batch = 1 << 16;
// A line kept one byte beyond the longest (and its CR) is known to be too long.
constexpr std::size_t k_line_keep = k_longest_line + 2;

std::string number(std::int64_t value) {
    return std::to_string(value);
}

// A piece of a line for a message: printable ASCII as it is, the rest as
// \xHH, so a stray control byte cannot reach the terminal.
std::string quoted(std::string_view text) {
    constexpr std::size_t longest = 40;
    constexpr char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (char c : text.substr(0, longest)) {
        auto byte = static_cast<unsigned char>(c);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
        } else if (byte >= 32 && byte < 127) {
            out += static_cast<char>(byte);
        } else {
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 15];
        }
    }
    if (text.size() > longest) out += "...";
    return out + "\"";
}

// A file name as it may be shown: control bytes become '?'.
std::string shown_name(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127) c = '?';
    }
    return out;
}

// Cells a UTF-8 text takes: one for each character.
std::size_t cells(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// A UTF-8 text cut to `width` cells, ending in an ellipsis when it was longer.
std::string fitted(std::string_view text, std::size_t width) {
    if (cells(text) <= width) return std::string(text);
    if (width == 0) return {};
    std::string out;
    std::size_t taken = 0;
    for (char c : text) {
        bool starts = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        if (starts && ++taken == width) break;
        out += c;
    }
    return out + "\u2026";
}

std::string padded_left(std::string_view text, std::size_t width) {
    return std::string(width - std::min(width, text.size()), ' ') + std::string(text);
}

bool has_clamped_component(const ScriptBlock& block) {
    return !std::all_of(block.components.begin(), block.components.end(), in_range);
}

// What the first pass learns, and the layout needs.
struct ScriptSummary {
    std::int64_t steps = 0;
    bool clamped = false;
    std::size_t longest_wait = 0;

    void note(const ScriptBlock& block) {
        steps = std::max(steps, block.step);
        clamped = clamped || has_clamped_component(block);
        longest_wait = std::max(longest_wait, block.wait_text.size());
    }
};

struct Layout {
    std::size_t step_width = 5;  // wide enough for "final"
    int swatch_width = 3;
    bool gaps = true;    // a blank between two swatches
    int colours = 16;    // how many swatches fit
    int wait_width = 0;  // cells for the wait text; 0 for none
    bool direct_colour = false;
};

int strip_width(int swatch_width, bool gaps, int colours) {
    return colours * swatch_width + (gaps ? colours - 1 : 0);
}

Layout choose_layout(const platform::OutputFacts& facts, const ScriptSummary& summary) {
    Layout layout;
    layout.direct_colour = facts.direct_colour;
    layout.step_width = std::max<std::size_t>(5, number(summary.steps).size());
    int fixed = static_cast<int>(layout.step_width) + 3;  // the step, the mark, two blanks
    int wait_need = summary.longest_wait == 0
                        ? 0
                        : static_cast<int>(std::max<std::size_t>(summary.longest_wait, 4));
    auto room_after = [&](int swatch_width, bool gaps, int colours) {
        return facts.columns - fixed - strip_width(swatch_width, gaps, colours);
    };
    auto take = [&](int swatch_width, bool gaps, int colours) {
        layout.swatch_width = swatch_width;
        layout.gaps = gaps;
        layout.colours = colours;
        int room = room_after(swatch_width, gaps, colours) - 1;
        layout.wait_width = wait_need == 0 || room < 2 ? 0 : room;
        return layout;
    };
    // In order of preference: 3-cell swatches with a blank between them and
    // the whole wait text; 2-cell ones; the wait text cut to four cells (the
    // blanks between swatches are worth more than the rest of it); no blanks;
    // and last fewer colours.
    struct Try {
        int swatch_width;
        bool gaps;
        int least_wait;
    };
    int cut_wait = std::min(wait_need, 4);
    const std::array tries{Try{3, true, wait_need}, Try{2, true, wait_need}, Try{2, true, cut_wait},
                           Try{2, false, wait_need}, Try{2, false, cut_wait}};
    for (const Try& t : tries) {
        int room = room_after(t.swatch_width, t.gaps, 16);
        if (room >= (t.least_wait == 0 ? 0 : 1 + t.least_wait))
            return take(t.swatch_width, t.gaps, 16);
    }
    return take(2, false, std::clamp((facts.columns - fixed) / 2, 1, 16));
}

std::string background(const Layout& layout, const ScriptBlock& block, int colour) {
    auto at = [&](int k) {
        return eight_bit(block.components[static_cast<std::size_t>(3 * colour + k)]);
    };
    if (layout.direct_colour)
        return "\x1b[48;2;" + number(at(0)) + ";" + number(at(1)) + ";" + number(at(2)) + "m";
    return "\x1b[48;5;" + number(nearest_256_colour(at(0), at(1), at(2))) + "m";
}

std::string step_label(const ScriptBlock& block) {
    return block.step == 0 ? std::string("final") : number(block.step);
}

// The wait text as the PC showed it: each byte its code page 437 character.
std::string wait_glyphs(std::string_view text, std::size_t width) {
    bool cut = text.size() > width;
    std::string out;
    for (char c : text.substr(0, cut ? width - 1 : text.size()))
        platform::append_utf8(out, platform::cp437_code_point(static_cast<unsigned char>(c)));
    return cut ? out + "\u2026" : out;
}

void append_terminal_row(std::string& out, const Layout& layout, const ScriptBlock& block) {
    out += padded_left(step_label(block), layout.step_width);
    out += has_clamped_component(block) ? " ! " : "   ";
    for (int colour = 0; colour < layout.colours; ++colour) {
        out += background(layout, block, colour);
        out.append(static_cast<std::size_t>(layout.swatch_width), ' ');
        if (layout.gaps && colour + 1 < layout.colours) out += "\x1b[0m ";
    }
    out += "\x1b[0m";
    if (layout.wait_width > 0 && !block.wait_text.empty()) {
        out += ' ';
        out += wait_glyphs(block.wait_text, static_cast<std::size_t>(layout.wait_width));
    }
    out += '\n';
}

std::string terminal_header(std::string_view name, const ScriptSummary& summary,
                            const Layout& layout, std::int64_t rows, bool condensed) {
    std::string text = shown_name(name) + ": ";
    if (condensed)
        text +=
            number(rows) + " rows stand for " + number(summary.steps) + " steps (--all shows each)";
    else if (summary.steps == 0)
        text += "the final block alone";
    else
        text += number(summary.steps) + (summary.steps == 1 ? " step" : " steps") +
                " and the final block";
    text += layout.direct_colour ? ", 24-bit colour" : ", 256 colours";
    if (layout.colours < 16) text += "; colours 0-" + number(layout.colours - 1) + " fit the width";
    if (summary.longest_wait > 0 && layout.wait_width == 0) text += "; no room for the wait text";
    return text;
}

// A text broken at blanks into lines of at most `width` cells; a word
// longer than a line is cut.
std::vector<std::string> wrapped(std::string_view text, std::size_t width) {
    std::vector<std::string> lines(1);
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t stop = std::min(text.find(' ', at), text.size());
        std::string word = fitted(text.substr(at, stop - at), width);
        if (!lines.back().empty() && cells(lines.back()) + 1 + cells(word) > width)
            lines.emplace_back();
        if (!lines.back().empty()) lines.back() += ' ';
        lines.back() += word;
        at = stop + 1;
    }
    return lines;
}

void append_lines(std::string& out, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) out += line + "\n";
}

std::string colour_numbers(const Layout& layout) {
    std::string out = padded_left("step", layout.step_width) + "   ";
    for (int colour = 0; colour < layout.colours; ++colour) {
        out += padded_left(number(colour), static_cast<std::size_t>(layout.swatch_width));
        if (layout.gaps && colour + 1 < layout.colours) out += ' ';
    }
    if (layout.wait_width > 0)
        out += " " + fitted("wait", static_cast<std::size_t>(layout.wait_width));
    return out;
}

std::string legend(const ScriptSummary& summary) {
    std::string text = summary.clamped ? "! component outside 0-63 (clamped)  " : "";
    return text + "final: colours after the last wait line";
}

// The plain table: tab-separated, one row per block, colours as 8-bit
// red,green,blue; the wait text last, so no byte of it can shift a column.
std::string table_heading() {
    std::string out = "step\tmark";
    for (int colour = 0; colour < 16; ++colour) out += "\t" + number(colour);
    return out + "\twait\n";
}

void append_table_row(std::string& out, const ScriptBlock& block) {
    out += step_label(block);
    out += has_clamped_component(block) ? "\tclamped" : "\t";
    for (int colour = 0; colour < 16; ++colour) {
        for (int k = 0; k < 3; ++k) {
            out += k == 0 ? '\t' : ',';
            out += number(eight_bit(block.components[static_cast<std::size_t>(3 * colour + k)]));
        }
    }
    out += '\t';
    out += block.wait_text;
    out += '\n';
}

// Collects the preview's bytes; a streamed preview goes out in batches at
// row ends, a bounded one in a single write at the end.
class Output {
  public:
    Output(platform::PreviewIo& io, bool streamed) : io_(io), streamed_(streamed) {}
    std::string& text() { return text_; }
    void row_done() {
        if (streamed_ && text_.size() >= k_batch) flush();
    }
    bool flush() {
        if (!failed_ && !text_.empty()) failed_ = !io_.write_output(text_);
        text_.clear();
        return !failed_;
    }
    bool failed() const { return failed_; }

  private:
    platform::PreviewIo& io_;
    bool streamed_;
    bool failed_ = false;
    std::string text_;
};

struct Arguments {
    std::string file;
    bool all = false;
};

bool take_arguments(const std::vector<std::string>& args, Arguments& taken,
                    platform::PreviewIo& io) {
    bool have_file = false;
    for (const std::string& arg : args) {
        if (arg == "--all") {
            taken.all = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            io.write_error(std::string(k_program) + "--preview: unknown option " + quoted(arg) +
                           "\n");
            return false;
        } else if (have_file) {
            io.write_error(std::string(k_program) + "--preview takes one file name\n");
            return false;
        } else {
            taken.file = arg;
            have_file = true;
        }
    }
    if (!have_file)
        io.write_error(std::string(k_program) +
                       "--preview needs a file name: tarnvel --preview FILE [--all]\n");
    return have_file;
}

int report_unreadable(platform::PreviewIo& io, const std::string& name) {
    io.write_error(std::string(k_program) + shown_name(name) + ": " + io.error_text() + "\n");
    return k_exit_unreadable;
}

// One pass over the file. 0, or the exit status of the fault it met, which
// it has reported.
int read_pass(platform::PreviewIo& io, ScriptReader& reader, const std::string& name,
              const Output* output) {
    std::string line;
    for (;;) {
        platform::LineRead got = io.next_line(line, k_line_keep);
        if (got == platform::LineRead::failed) return report_unreadable(io, name);
        if (got == platform::LineRead::end ? !reader.finish() : !reader.take_line(line)) {
            const ScriptFault& fault = reader.fault();
            std::string place = shown_name(name) + (fault.line > 0 ? ":" + number(fault.line) : "");
            io.write_error(std::string(k_program) + place + ": " + fault.what + "\n");
            return k_exit_malformed;
        }
        if (got == platform::LineRead::end || (output != nullptr && output->failed())) return 0;
    }
}

int report_output_fault(platform::PreviewIo& io) {
    io.write_error(std::string(k_program) + "standard output: " + io.error_text() + "\n");
    return k_exit_output;
}

}  // namespace

ScriptReader::ScriptReader(std::function<void(const ScriptBlock&)> on_block)
    : on_block_(std::move(on_block)) {}

bool ScriptReader::fail(std::string what) {
    failed_ = true;
    fault_ = {line_, std::move(what)};
    return false;
}

bool ScriptReader::take_line(std::string_view line) {
    if (failed_) return false;
    ++line_;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > k_longest_line)
        return fail("a line longer than " + number(k_longest_line) + " characters");
    constexpr std::string_view colour_word = "set color";
    constexpr std::string_view wait_word = "wait";
    if (line.starts_with(colour_word) &&
        (line.size() == colour_word.size() || line[colour_word.size()] == ' '))
        return take_colour_line(line.substr(std::min(line.size(), colour_word.size() + 1)));
    if (line.starts_with(wait_word) &&
        (line.size() == wait_word.size() || line[wait_word.size()] == ' '))
        return take_wait_line(line.substr(std::min(line.size(), wait_word.size() + 1)));
    return fail("unknown line " + quoted(line) + ", expected \"set color\" or \"wait\"");
}

bool ScriptReader::take_colour_line(std::string_view fields) {
    constexpr std::array<std::string_view, 4> names{"colour number", "red component",
                                                    "green component", "blue component"};
    std::array<int, 4> values{};
    std::size_t at = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string name(names[i]);
        if (i > 0) {
            if (at == fields.size()) return fail("no " + name);
            ++at;  // the blank after the previous number
        }
        std::size_t stop = std::min(fields.find(' ', at), fields.size());
        std::string_view token = fields.substr(at, stop - at);
        if (token.empty())
            return fail(at == fields.size() ? "no " + name : "two blanks before the " + name);
        const char* last = token.data() + token.size();
        auto [end, error] = std::from_chars(token.data(), last, values[i]);
        if (end != last || error == std::errc::invalid_argument)
            return fail(name + " " + quoted(token) + " is not a whole number");
        if (error == std::errc::result_out_of_range || values[i] < -32768 || values[i] > 32767)
            return fail(name + " " + std::string(token) + " is outside -32768 to 32767");
        if (i == 0 && (values[0] < 0 || values[0] > 15))
            return fail("colour number " + number(values[0]) + " is outside 0-15");
        at = stop;
    }
    if (at != fields.size())
        return fail("text after the blue component: " + quoted(fields.substr(at)));
    if (colours_in_block_ == 16)
        return fail("a 17th colour line: a block has one line for each colour 0-15");
    if (values[0] != colours_in_block_)
        return fail("colour " + number(values[0]) + " where colour " + number(colours_in_block_) +
                    " comes next");
    for (std::size_t k = 0; k < 3; ++k)
        block_.components[static_cast<std::size_t>(3 * values[0]) + k] =
            static_cast<std::int16_t>(values[k + 1]);
    ++colours_in_block_;
    return true;
}

bool ScriptReader::take_wait_line(std::string_view text) {
    if (colours_in_block_ != 16)
        return fail("step block " + number(steps_ + 1) + " has " + number(colours_in_block_) +
                    (colours_in_block_ == 1 ? " colour line" : " colour lines") + ", not 16");
    block_.step = ++steps_;
    block_.wait_text.assign(text);
    on_block_(block_);
    colours_in_block_ = 0;
    return true;
}

bool ScriptReader::finish() {
    if (failed_) return false;
    if (line_ == 0) return fail("the file is empty");
    if (colours_in_block_ == 0)
        return fail(
            "the script ends after a wait line: the final block of 16 colour lines is missing");
    if (colours_in_block_ != 16)
        return fail("the final block has " + number(colours_in_block_) +
                    (colours_in_block_ == 1 ? " colour line" : " colour lines") + ", not 16");
    block_.step = 0;
    block_.wait_text.clear();
    on_block_(block_);
    return true;
}

bool in_range(std::int16_t component) {
    return component >= 0 && component <= 63;
}

std::uint8_t eight_bit(std::int16_t component) {
    int value = std::clamp<int>(component, 0, 63);
    // 63 is odd, so no value lies halfway and adding half the divisor rounds.
    return static_cast<std::uint8_t>((value * 255 + 31) / 63);
}

int nearest_256_colour(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    constexpr std::array<int, 6> cube_levels{0, 95, 135, 175, 215, 255};
    auto nearest_level = [&](int value) {
        int best = 0;
        for (int i = 1; i < 6; ++i)
            if (std::abs(value - cube_levels[static_cast<std::size_t>(i)]) <
                std::abs(value - cube_levels[static_cast<std::size_t>(best)]))
                best = i;
        return best;
    };
    auto distance = [&](int r, int g, int b) {
        return (r - red) * (r - red) + (g - green) * (g - green) + (b - blue) * (b - blue);
    };
    int r = nearest_level(red), g = nearest_level(green), b = nearest_level(blue);
    auto level = [&](int i) { return cube_levels[static_cast<std::size_t>(i)]; };
    int best = 16 + 36 * r + 6 * g + b;
    int best_distance = distance(level(r), level(g), level(b));
    for (int k = 0; k < 24; ++k) {
        int grey = 8 + 10 * k;
        if (distance(grey, grey, grey) < best_distance) {
            best = 232 + k;
            best_distance = distance(grey, grey, grey);
        }
    }
    return best;
}

std::int64_t shown_step(std::int64_t i, std::int64_t rows, std::int64_t step_count) {
    if (rows <= 1) return 1;
    return 1 + (i * (step_count - 1) + (rows - 1) / 2) / (rows - 1);
}

int run_preview(const std::vector<std::string>& args, platform::PreviewIo& io) {
    Arguments taken;
    if (!take_arguments(args, taken, io)) return k_exit_usage;
    if (!io.open(taken.file)) return report_unreadable(io, taken.file);

    ScriptSummary summary;
    ScriptReader first([&](const ScriptBlock& block) { summary.note(block); });
    if (int status = read_pass(io, first, taken.file, nullptr); status != 0) return status;

    platform::OutputFacts facts = io.output_facts();
    bool streamed = !facts.terminal || taken.all;
    Layout layout = choose_layout(facts, summary);
    std::size_t columns = static_cast<std::size_t>(std::max(facts.columns, 1));
    std::vector<std::string> legend_lines = wrapped(legend(summary), columns);
    std::int64_t rows = summary.steps;
    if (!streamed) {
        // The header's count has at most the digits of the step count, so
        // its length with the step count is the most it can take.
        auto header_lines = [&](bool condensed) {
            return static_cast<std::int64_t>(
                wrapped(terminal_header(taken.file, summary, layout, summary.steps, condensed),
                        columns)
                    .size());
        };
        std::int64_t room = facts.rows - k_other_lines -
                            std::max(header_lines(true), header_lines(false)) -
                            static_cast<std::int64_t>(legend_lines.size());
        rows = std::min(summary.steps, std::max<std::int64_t>(room, 2));
    }

    Output output(io, streamed);
    if (facts.terminal) {
        append_lines(output.text(), wrapped(terminal_header(taken.file, summary, layout, rows,
                                                            rows < summary.steps),
                                            columns));
        output.text() += fitted(colour_numbers(layout), columns) + "\n";
    } else {
        output.text() += table_heading();
    }
    if (!io.rewind()) return report_unreadable(io, taken.file);
    std::int64_t next_row = 0;
    ScriptReader second([&](const ScriptBlock& block) {
        if (block.step != 0) {
            if (next_row == rows || block.step != shown_step(next_row, rows, summary.steps)) return;
            ++next_row;
        }
        if (facts.terminal)
            append_terminal_row(output.text(), layout, block);
        else
            append_table_row(output.text(), block);
        output.row_done();
    });
    if (int status = read_pass(io, second, taken.file, &output); status != 0) return status;
    if (output.failed()) return report_output_fault(io);
    if (second.step_count() != summary.steps) {
        io.write_error(std::string(k_program) + shown_name(taken.file) +
                       ": the file changed while it was read\n");
        return k_exit_unreadable;
    }
    if (facts.terminal) append_lines(output.text(), legend_lines);
    if (!output.flush()) return report_output_fault(io);
    return 0;
}

int run_preview(const std::vector<std::string>& args) {
    platform::RealPreviewIo io;
    return run_preview(args, io);
}

}  // namespace fade
