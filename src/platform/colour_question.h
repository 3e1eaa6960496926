#pragma once
// The colour question: the terminal the user sees (standard output when it
// is a terminal, else /dev/tty) asked for its 16 colours and its two default
// colours, in raw mode, with Ctrl+C, Esc and the ending signals heard while
// it waits. The player and the terminal's colours as a palette both ask
// with it; at the end it awaits the answers still on their way and leaves
// nothing of them, or of the keys, for the shell.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys.h"
#include "platform/terminal.h"
#include "platform/terminal_palette.h"

namespace platform {

// What the environment says the terminal is, as far as colours go.
enum class TerminalKind : std::uint8_t {
    plain,
    linux_console,  // TERM=linux: its own palette sequences, and no question
    screen,         // inside GNU screen (STY): no colour change reaches the terminal
    konsole,        // KONSOLE_VERSION: answers from a built-in table, never draws a set
};

TerminalKind terminal_kind_from_environment();

enum class QuestionEnd : std::uint8_t {
    answered,     // every fence came
    timed_out,    // the time ran out first
    interrupted,  // Ctrl+C typed, or SIGINT
    stopped,      // Esc typed
    ended,        // SIGTERM or SIGHUP
};

struct PaletteReport {
    ReportedPalette colours{};
    int fences = 0;  // how many the terminal answered
    QuestionEnd end = QuestionEnd::timed_out;
    // Typed meanwhile, decoded, but Ctrl+C and Esc; the first
    // k_most_question_keys, the rest dropped.
    std::vector<std::string> keys;
};

// More keys typed during the question than a play can use: a terminal
// that floods it costs no memory for them.
inline constexpr std::size_t k_most_question_keys = 32;

// While answers are still due, a sequence cut in two waits this long for
// its rest, not a key's sequence_wait: over a slow link an answer's bytes
// come further apart than a key's, and its ESC must never read as Esc.
inline constexpr std::chrono::milliseconds k_answer_gap{200};

class ColourQuestion {
  public:
    using Clock = std::chrono::steady_clock;

    ColourQuestion() = default;
    ~ColourQuestion();
    ColourQuestion(const ColourQuestion&) = delete;
    ColourQuestion& operator=(const ColourQuestion&) = delete;

    // Finds the terminal without changing it; false when there is none.
    bool open();
    TerminalKind kind() const { return kind_; }
    int fd() const { return terminal_.fd(); }  // drawn on
    int in() const { return terminal_.in(); }  // read
    // Raw mode from here until finish; `farewell` is what a fatal signal
    // writes before the mode goes back.
    void switch_to_raw(std::string_view farewell);
    void set_farewell(std::string_view farewell);
    // Asks, and waits for the fences at most `timeout`, or until a key or a
    // signal ends the question.
    const PaletteReport& ask(std::chrono::milliseconds timeout);
    const PaletteReport& report() const { return report_; }
    // Input that comes later: late answers cut out, the rest handed back
    // (a sequence cut in two waits for its rest, or for `settle`).
    PaletteAnswerReader& answers() { return answers_; }
    // How long input that stopped inside a sequence waits before it is
    // settled: k_answer_gap while answers to the question are due, else a
    // key's wait.
    std::chrono::milliseconds half_sequence_wait() const;
    // The terminal given back: `last` written (one that has answered some
    // questions but not all, in time or since, is asked once more just
    // before it) and, unless the run is ending, the late answers awaited
    // for as long as they keep coming; input still on its way is read and
    // dropped, the rest discarded; the mode as it was. Every later call is
    // a no-op.
    void finish(bool ending, std::string_view last);

  private:
    void drain_input();

    UserTerminal terminal_;
    TerminalKind kind_ = TerminalKind::plain;
    std::optional<RawMode> mode_;
    PaletteAnswerReader answers_;
    PaletteReport report_;
    bool asked_ = false;
};

// How long a terminal that answered some questions is given for the rest
// at the end, after its last byte; and the most the end waits for them.
inline constexpr std::chrono::milliseconds k_late_answer_wait{1000};
inline constexpr std::chrono::milliseconds k_longest_late_wait{5000};

// The terminal's colours as a palette: asked in raw mode for the question
// alone, and nothing on the terminal changes. None when there is no
// terminal; the Linux console, screen and Konsole are not asked (the kind
// says which).
struct TerminalColourReading {
    TerminalKind kind = TerminalKind::plain;
    PaletteReport report;
};
std::optional<TerminalColourReading> ask_terminal_colours(std::chrono::milliseconds timeout);

}  // namespace platform
