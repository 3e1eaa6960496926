#include "services/program_end.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/host.h"
#include "services/console.h"
#include "services/error_subject.h"
#include "services/exit_status.h"
#include "services/file_access.h"

namespace services {

namespace {

constexpr std::string_view k_module_name = "TARNVEL ";
constexpr std::chrono::milliseconds k_prompt_delay{250};

// A failing close releases its file before it reports, so every file number
// can fail once and one more pass finds nothing left. More passes than that
// mean a file that never lets go; the end goes on without it.
constexpr int k_close_passes = 256;

enum class Stage : std::uint8_t {
    running,
    writing_text,  // the report or "*Break*"
    closing,
    prompting,  // the closing key prompt
};

struct EndState {
    std::uint16_t end_code = 0;  // the report's number, or 0: no closing key prompt
    // Says how the run ended, and is 0 only when the script was written, so
    // whoever started the run can tell a failed or broken one from a success.
    ExitStatus status = ExitStatus::script_written;
    // Made when the error comes, while the failing file is still the one
    // noted; written once the terminal is given back.
    std::string error_line;
    Stage stage = Stage::running;
    int close_passes = 0;
    int quiet_signal = 0;  // non-zero: a termination signal ends the run quietly
};

EndState state;

// The host may end the process by unwinding (the tests and fuzzers run every
// end in process), so the outermost end leaves the state as it was at start.
class EndInProgress {
  public:
    EndInProgress() : outermost_(state.stage == Stage::running) {}
    ~EndInProgress() {
        if (outermost_) {
            state = {};
            forget_error_subject();
        }
    }
    EndInProgress(const EndInProgress&) = delete;
    EndInProgress& operator=(const EndInProgress&) = delete;

  private:
    bool outermost_;
};

bool both_streams_are_console() {
    return !console().input_redirected && !console().output_redirected;
}

// Any key event ends the wait, the end of input too: there is nothing left to
// wait for then.
void wait_for_any_key() {
    platform::Host& host = platform::host();
    while (host.read_key().event == platform::KeyEvent::none) {
        end_on_termination_signal();
        host.wait_for_input();
    }
}

void show_closing_prompt() {
    state.stage = Stage::prompting;
    write_line_break();
    write_characters(message_text(k_hit_any_key));
    platform::host().pause(k_prompt_delay);
    // Keys pasted meanwhile must not turn a SIGTERM in the pause into a key press.
    end_on_termination_signal();
    platform::host().discard_keys();
    wait_for_any_key();
    write_line_break();
}

[[noreturn]] void close_and_exit(CallSite where) {
    state.stage = Stage::closing;
    if (state.close_passes++ < k_close_passes) close_all_files(where);
    if (state.end_code != 0 && both_streams_are_console()) show_closing_prompt();
    if (!state.error_line.empty()) platform::host().write_error_line(state.error_line);
    platform::exit_process(status_code(state.status));
}

[[noreturn]] void end_quietly() {
    state.stage = Stage::closing;
    if (state.close_passes++ < k_close_passes) close_all_files();
    platform::end_at_signal(state.quiet_signal, status_code(signal_status(state.quiet_signal)));
}

std::string report_line(Error error, CallSite where) {
    std::string line(message_text(error));
    line += message_text(k_in);
    line += message_text(k_module);
    line += k_module_name;
    line += message_text(k_at_address);
    line += address_field(where);
    return line;
}

// The last directory and the base name: the same in every checkout and build
// directory, and apart for files of the same name in different rooms.
std::string_view file_key(std::string_view path) {
    auto slash = path.rfind('/');
    if (slash == std::string_view::npos || slash == 0) return path;
    auto before = path.rfind('/', slash - 1);
    return before == std::string_view::npos ? path : path.substr(before + 1);
}

std::uint16_t segment_of(std::string_view file) {
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (char c : file_key(file)) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return static_cast<std::uint16_t>(hash ^ (hash >> 16));
}

}  // namespace

std::string address_field(CallSite where) {
    char field[10];
    std::snprintf(field, sizeof field, "%04X:%04X", unsigned{segment_of(where.file)},
                  unsigned{static_cast<std::uint16_t>(where.line)});
    return field;
}

void raise_error(Error error, CallSite where) {
    raise_error_with_line(error, {}, where);
}

void note_error_line(std::string_view line) {
    platform::host().write_error_line(std::string(k_program_prefix) + std::string(line));
}

void raise_error_with_line(Error error, std::string_view line, CallSite where) {
    EndInProgress end;
    // Once SIGTERM or SIGHUP has come, a call given up for it is no error to
    // report: the run ends quietly.
    end_on_termination_signal();
    if (state.quiet_signal != 0) end_quietly();
    // A write the report or the key prompt could not make is left out: the end
    // goes on with the error it is reporting.
    if (state.stage == Stage::writing_text) close_and_exit(where);
    if (state.stage == Stage::prompting) platform::exit_process(status_code(state.status));

    state.status = error_status(error);
    state.end_code = static_cast<std::uint16_t>(error);
    state.error_line =
        line.empty() ? error_line(error) : std::string(k_program_prefix) + std::string(line);
    state.stage = Stage::writing_text;
    write_line_break(where);
    write_characters(report_line(error, where), where);
    write_line_break(where);
    close_and_exit(where);
}

void end_program(CallSite where) {
    EndInProgress end;
    state.end_code = 0;
    close_and_exit(where);
}

void end_without_script(std::string_view reason, CallSite where) {
    EndInProgress end;
    state.end_code = 0;
    state.status = ExitStatus::no_script;
    if (!reason.empty()) state.error_line = std::string(k_program_prefix) + std::string(reason);
    close_and_exit(where);
}

void end_at_zero_steps(CallSite where) {
    end_without_script(zero_steps_reason(), where);
}

void end_at_input_end(CallSite where) {
    EndInProgress end;
    state.end_code = 0;
    state.status = error_status(Error::input_past_end);
    note_input_ran_out();
    state.error_line = error_line(Error::input_past_end);
    close_and_exit(where);
}

void end_with_line(ExitStatus status, std::string_view line, CallSite where) {
    EndInProgress end;
    state.end_code = 0;
    state.status = status;
    state.error_line = std::string(k_program_prefix) + std::string(line);
    close_and_exit(where);
}

void break_program(CallSite where) {
    EndInProgress end;
    platform::host().discard_keys();
    state.end_code = k_break;
    state.status = ExitStatus::broken;
    state.stage = Stage::writing_text;
    write_characters(message_text(k_break), where);
    close_and_exit(where);
}

void end_on_termination_signal() {
    int signal = platform::host().termination_signal();
    if (signal == 0) return;
    EndInProgress end;
    state.quiet_signal = signal;
    end_quietly();
}

}  // namespace services
