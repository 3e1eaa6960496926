#include "platform/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

#include "platform/terminal.h"

namespace platform {

namespace {

volatile std::sig_atomic_t break_signal = 0;
volatile std::sig_atomic_t resize_signal = 0;
volatile std::sig_atomic_t termination = 0;
std::array<int, 2> wakeup_pipe{-1, -1};

// Signals whose default action ends the process and that the program takes
// no meaning from: the terminals are given back before it ends.
constexpr int fatal_signals[] = {SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE,  SIGSEGV,
                                 SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGSYS};

// A stack of its own, so that even a stack overflow gets the terminal back.
alignas(16) std::array<char, 64 * 1024> fault_stack;

void wake() {
    int saved = errno;
    char byte = 0;
    [[maybe_unused]] ssize_t ignored = ::write(wakeup_pipe[1], &byte, 1);
    errno = saved;
}

void on_break(int) {
    break_signal = 1;
    wake();
}

void on_resize(int) {
    resize_signal = 1;
    wake();
}

void on_termination(int signal_number) {
    if (termination == 0) termination = signal_number;
    wake();
}

void on_fatal(int signal_number) {
    RawMode::restore_after_fault();
    // The handler was one-shot: raised again, the signal takes its default
    // action once this returns (or at once, for a fault that repeats).
    ::raise(signal_number);
}

void handle(int signal_number, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    ::sigaction(signal_number, &action, nullptr);
}

void use_fault_stack() {
    stack_t stack{};
    stack.ss_sp = fault_stack.data();
    stack.ss_size = fault_stack.size();
    ::sigaltstack(&stack, nullptr);
}

void end_on(int signal_number) {
    struct sigaction previous {};
    ::sigaction(signal_number, nullptr, &previous);
    if (previous.sa_handler != SIG_IGN)
        handle(signal_number, on_fatal, static_cast<int>(SA_RESETHAND | SA_ONSTACK));
}

}  // namespace

void install_ending_handlers() {
    use_fault_stack();
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) end_on(signal_number);
    for (int signal_number : fatal_signals) end_on(signal_number);
}

void install_signal_handlers() {
    if (wakeup_pipe[0] < 0 && ::pipe2(wakeup_pipe.data(), O_CLOEXEC | O_NONBLOCK) != 0)
        wakeup_pipe = {-1, -1};
    use_fault_stack();

    // No SA_RESTART: a blocking call returns, and its caller looks at the notes.
    handle(SIGINT, on_break, 0);
    handle(SIGWINCH, on_resize, 0);
    handle(SIGTERM, on_termination, 0);
    handle(SIGHUP, on_termination, 0);
    // A refused write (a closed pipe, a file past its size limit) is an
    // error number for the program to report, not a silent death.
    handle(SIGPIPE, SIG_IGN, 0);
    handle(SIGXFSZ, SIG_IGN, 0);
    for (int signal_number : fatal_signals)
        handle(signal_number, on_fatal, static_cast<int>(SA_RESETHAND | SA_ONSTACK));
}

bool take_break_signal() {
    if (break_signal == 0) return false;
    break_signal = 0;
    return true;
}

bool take_resize_signal() {
    if (resize_signal == 0) return false;
    resize_signal = 0;
    return true;
}

int termination_signal_number() {
    return termination;
}

int signal_wakeup_fd() {
    return wakeup_pipe[0];
}

void drain_signal_wakeups() {
    std::array<char, 64> bytes;
    while (::read(wakeup_pipe[0], bytes.data(), bytes.size()) > 0) {
    }
}

}  // namespace platform
