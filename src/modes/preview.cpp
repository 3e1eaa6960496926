#include "modes/preview.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "fade/palette.h"
#include "fade/script_format.h"
#include "fade/shown_file.h"
#include "fade/view_text.h"
#include "services/error_subject.h"

namespace fade {

namespace {

// Lines of a terminal preview besides the step rows, the header and the
// legend: the colour numbers, the final block, and the shell's prompt after it.
constexpr std::int64_t k_other_lines = 3;
// Streamed output goes out in batches of this size, at row ends.
constexpr std::size_t k_batch = 1 << 16;

bool has_clamped_component(const ScriptBlock& block) {
    return !std::all_of(block.palette.components.begin(), block.palette.components.end(),
                        [](std::int16_t component) { return in_range(component); });
}

std::string step_label(std::int64_t step) {
    return step == 0 ? std::string("final") : number_text(step);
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

Layout choose_layout(const services::OutputFacts& facts, const ScriptSummary& summary) {
    Layout layout;
    layout.direct_colour = facts.direct_colour;
    layout.step_width = std::max<std::size_t>(5, number_text(summary.steps).size());
    int fixed = static_cast<int>(layout.step_width) + 3;  // the step, the mark, two blanks
    int wait_need = summary.longest_wait == 0
                        ? 0
                        : static_cast<int>(std::max<std::size_t>(summary.longest_wait, 4));
    auto room_after = [&](int swatch_width, bool gaps, int colours) {
        return facts.columns - fixed - strip_width(swatch_width, gaps, colours);
    };
    auto laid_out_with = [&](int swatch_width, bool gaps, int colours) {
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
            return laid_out_with(t.swatch_width, t.gaps, 16);
    }
    return laid_out_with(2, false, std::clamp((facts.columns - fixed) / 2, 1, 16));
}

// The wait text as the PC showed it, cut to `width` cells.
std::string wait_glyphs(std::string_view text, std::size_t width) {
    bool cut = text.size() > width;
    std::string out = services::pc_characters(text.substr(0, cut ? width - 1 : text.size()));
    return cut ? out + "\u2026" : out;
}

void append_terminal_row(std::string& out, const Layout& layout, const ScriptBlock& block) {
    out += padded_left(step_label(block.step), layout.step_width);
    out += has_clamped_component(block) ? " ! " : "   ";
    const std::array<services::Rgb, k_colour_count> colours = shown_colours(block.palette);
    out += services::swatches(std::span(colours).first(static_cast<std::size_t>(layout.colours)),
                              layout.swatch_width, layout.gaps, layout.direct_colour);
    if (layout.wait_width > 0 && !block.wait_text.empty()) {
        out += ' ';
        out += wait_glyphs(block.wait_text, static_cast<std::size_t>(layout.wait_width));
    }
    out += '\n';
}

std::string terminal_header(std::string_view name, const ScriptSummary& summary,
                            const Layout& layout, std::int64_t rows, bool condensed) {
    std::string text = std::string(name) + ": ";
    if (condensed)
        text += number_text(rows) + " rows stand for " + number_text(summary.steps) +
                " steps (--all shows each)";
    else if (summary.steps == 0)
        text += "the final block alone";
    else
        text += number_text(summary.steps) + (summary.steps == 1 ? " step" : " steps") +
                " and the final block";
    text += layout.direct_colour ? ", 24-bit colour" : ", 256 colours";
    if (layout.colours < 16)
        text += "; colours 0-" + number_text(layout.colours - 1) + " fit the width";
    if (summary.longest_wait > 0 && layout.wait_width == 0) text += "; no room for the wait text";
    return text;
}

void append_lines(std::string& out, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) out += line + "\n";
}

// Numbers as wide as their swatches with no blank between would run
// together ("9101112"): then every other colour is numbered.
std::string colour_numbers(const Layout& layout) {
    std::string out = padded_left("step", layout.step_width) + "   ";
    bool touch = !layout.gaps && number_text(layout.colours - 1).size() >=
                                     static_cast<std::size_t>(layout.swatch_width);
    for (int colour = 0; colour < layout.colours; ++colour) {
        std::string label = touch && colour % 2 != 0 ? std::string() : number_text(colour);
        out += padded_left(label, static_cast<std::size_t>(layout.swatch_width));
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
    for (int colour = 0; colour < 16; ++colour) out += "\t" + number_text(colour);
    return out + "\twait\n";
}

// The decimal spelling of each 8-bit value, padded to three characters so
// that one fixed copy places any of them.
struct Decimal {
    std::array<char, 3> digits{};
    std::uint8_t length = 0;
};

constexpr std::array<Decimal, 256> k_decimals = [] {
    std::array<Decimal, 256> table{};
    for (int value = 0; value < 256; ++value) {
        Decimal& decimal = table[static_cast<std::size_t>(value)];
        if (value >= 100) decimal.digits[decimal.length++] = static_cast<char>('0' + value / 100);
        if (value >= 10)
            decimal.digits[decimal.length++] = static_cast<char>('0' + value / 10 % 10);
        decimal.digits[decimal.length++] = static_cast<char>('0' + value % 10);
    }
    return table;
}();

// The spelling of each 0-63 component's 8-bit value, made once from
// eight_bit, so a row asks it only of a component outside 0-63.
const std::array<Decimal, 64>& shown_decimals() {
    static const std::array<Decimal, 64> table = [] {
        std::array<Decimal, 64> shown{};
        for (std::size_t c = 0; c < shown.size(); ++c)
            shown[c] = k_decimals[eight_bit(static_cast<std::int16_t>(c))];
        return shown;
    }();
    return table;
}

char* put_component(char* at, std::int16_t component, const std::array<Decimal, 64>& shown) {
    const Decimal& decimal = in_range(component) ? shown[static_cast<std::size_t>(component)]
                                                 : k_decimals[eight_bit(component)];
    std::memcpy(at, decimal.digits.data(), decimal.digits.size());
    return at + decimal.length;
}

// A table row before its wait text: the step, the mark, 16 colours of at
// most "\t255,255,255", and the tab before the wait text. A three-byte copy
// of a shorter number never reaches past where the longest row's ends.
constexpr std::size_t k_table_row_most = 20 + 8 + k_colour_count * 12 + 1;

// Laid out in a row of its own and appended once: a long table is most of
// the preview's time.
void append_table_row(std::string& out, const ScriptBlock& block) {
    std::array<char, k_table_row_most> row;
    char* const end = row.data() + row.size();
    const std::string_view mark = has_clamped_component(block) ? "\tclamped" : "\t";
    char* at = block.step == 0 ? std::copy_n("final", 5, row.data())
                               : std::to_chars(row.data(), end, block.step).ptr;
    at = std::copy(mark.begin(), mark.end(), at);
    const std::array<Decimal, 64>& shown = shown_decimals();
    for (int c = 0; c < k_colour_count; ++c) {
        const auto colour = block.palette.colour(c);
        *at++ = '\t';
        at = put_component(at, colour[0], shown);
        *at++ = ',';
        at = put_component(at, colour[1], shown);
        *at++ = ',';
        at = put_component(at, colour[2], shown);
    }
    *at++ = '\t';
    out.append(row.data(), at);
    out += block.wait_text;
    out += '\n';
}

// Collects the preview's bytes; a streamed preview goes out in batches at
// row ends, a bounded one in a single write at the end.
class Output {
  public:
    Output(services::Streams& streams, bool streamed) : streams_(streams), streamed_(streamed) {}
    std::string& text() { return text_; }
    void row_done() {
        if (streamed_ && text_.size() >= k_batch) flush();
    }
    bool flush() {
        if (!failed_ && !text_.empty()) failed_ = !streams_.write_output(text_);
        text_.clear();
        return !failed_;
    }
    bool failed() const { return failed_; }

  private:
    services::Streams& streams_;
    bool streamed_;
    bool failed_ = false;
    std::string text_;
};

struct Arguments {
    std::string name;  // as the user gave it
    bool all = false;
};

// What the second pass draws: the layout, how many step rows, and the text
// before and after them.
struct Plan {
    services::OutputFacts facts;
    Layout layout;
    bool streamed = false;  // every step, in batches, letting the terminal scroll
    std::int64_t rows = 0;
    std::string heading;
    std::string legend;
};

Plan plan_preview(const services::OutputFacts& facts, const ScriptSummary& summary,
                  const Arguments& taken) {
    Plan plan{facts, choose_layout(facts, summary), !facts.terminal || taken.all, summary.steps, {},
              {}};
    if (!facts.terminal) {
        plan.heading = table_heading();
        return plan;
    }
    std::size_t columns = static_cast<std::size_t>(std::max(facts.columns, 1));
    std::vector<std::string> legend_lines = wrapped(legend(summary), columns);
    auto header = [&](std::int64_t rows, bool condensed) {
        return wrapped(terminal_header(services::shown_name(taken.name), summary, plan.layout, rows,
                                       condensed),
                       columns);
    };
    if (!plan.streamed) {
        // The header's count has at most the digits of the step count, so
        // its length with the step count is the most it can take.
        std::int64_t room =
            facts.rows - k_other_lines -
            static_cast<std::int64_t>(
                std::max(header(summary.steps, true).size(), header(summary.steps, false).size())) -
            static_cast<std::int64_t>(legend_lines.size());
        plan.rows = std::min(summary.steps, std::max<std::int64_t>(room, 2));
    }
    append_lines(plan.heading, header(plan.rows, plan.rows < summary.steps));
    plan.heading += fitted(colour_numbers(plan.layout), columns) + "\n";
    append_lines(plan.legend, legend_lines);
    return plan;
}

// The second pass: the rows the plan chose, as they come.
Outcome draw_rows(ModeContext& context, const Plan& plan, const ScriptSummary& summary,
                  Output& output, std::string_view name) {
    std::int64_t next_row = 0;
    ScriptReader second([&](const ScriptBlock& block) {
        if (block.step != 0) {
            if (next_row == plan.rows ||
                block.step != shown_step(next_row, plan.rows, summary.steps))
                return std::string();
            ++next_row;
        }
        if (plan.facts.terminal)
            append_terminal_row(output.text(), plan.layout, block);
        else
            append_table_row(output.text(), block);
        output.row_done();
        return std::string();
    });
    if (Outcome read = read_script(context.files, name, second, [&] { return output.failed(); });
        read.failed())
        return read;
    if (output.failed()) return {report_output_fault(context.streams), {}};
    if (second.step_count() != summary.steps)
        return content_fault(name, 0, "the file changed while it was read");
    return {};
}

}  // namespace

std::int64_t shown_step(std::int64_t i, std::int64_t rows, std::int64_t step_count) {
    if (rows <= 1) return 1;
    return 1 + (i * (step_count - 1) + (rows - 1) / 2) / (rows - 1);
}

Outcome run_preview_mode(const ModeArguments& arguments, ModeContext& context) {
    const Arguments taken{std::string(*arguments.value("--preview")), arguments.has("--all")};
    if (Outcome opened = open_named_file(context.files, taken.name); opened.failed())
        return report(context.streams, opened);
    ScriptSummary summary;
    ScriptReader first([&](const ScriptBlock& block) {
        summary.note(block);
        return std::string();
    });
    if (Outcome read = read_script(context.files, taken.name, first); read.failed())
        return report(context.streams, read);
    Plan plan = plan_preview(context.streams.output_facts(), summary, taken);
    Output output(context.streams, plan.streamed);
    output.text() += plan.heading;
    if (!context.files.rewind())
        return report(context.streams, file_fault(taken.name, context.files.fault()));
    if (Outcome drawn = draw_rows(context, plan, summary, output, taken.name); drawn.failed())
        return report(context.streams, drawn);
    output.text() += plan.legend;
    return output.flush() ? services::ExitStatus::success : report_output_fault(context.streams);
}

}  // namespace fade
