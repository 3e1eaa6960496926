#include "platform/signals.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "platform/terminal.h"

namespace platform {

namespace {

volatile std::sig_atomic_t break_signal = 0;
volatile std::sig_atomic_t resize_signal = 0;
volatile std::sig_atomic_t termination = 0;
std::array<int, 2> wakeup_pipe{-1, -1};

// The keys that had come when the SIGINT did; the terminal's own input
// buffer holds no more than this.
volatile std::sig_atomic_t break_input = -1;
std::array<char, 4096> bytes_before_break;
volatile std::sig_atomic_t bytes_before_break_length = 0;

// Once an end is asked for, this wakes every call that waits.
timer_t end_ticker{};
bool end_ticker_made = false;
constexpr long end_tick_nanoseconds = 100'000'000;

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

// Only what has already come is read, so this never waits, whatever the
// terminal's mode.
void take_bytes_before_break() {
    bytes_before_break_length = 0;
    int fd = break_input;
    int waiting = 0;
    if (fd < 0 || ::ioctl(fd, FIONREAD, &waiting) != 0 || waiting <= 0) return;
    auto count = std::min(static_cast<std::size_t>(waiting), bytes_before_break.size());
    ssize_t got = ::read(fd, bytes_before_break.data(), count);
    if (got > 0) bytes_before_break_length = static_cast<std::sig_atomic_t>(got);
}

void on_break(int) {
    int saved = errno;
    // Two breaks before the program looks are one.
    if (break_signal == 0) {
        take_bytes_before_break();
        break_signal = 1;
    }
    wake();
    errno = saved;
}

void on_resize(int) {
    resize_signal = 1;
    wake();
}

void on_termination(int signal_number) {
    if (termination == 0) {
        termination = signal_number;
        if (end_ticker_made) {
            itimerspec ticks{{0, end_tick_nanoseconds}, {0, end_tick_nanoseconds}};
            ::timer_settime(end_ticker, 0, &ticks, nullptr);
        }
    }
    wake();
}

void on_end_tick(int) {}

void on_fatal(int signal_number) {
    RawMode::restore_after_fault();
    // The handler was one-shot: raised again, the signal takes its default
    // action once this returns (or at once, for a fault that repeats).
    ::raise(signal_number);
}

void handle(int signal_number, void (*handler)(int), int flags, const sigset_t* mask = nullptr) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    if (mask != nullptr) action.sa_mask = *mask;
    action.sa_flags = flags;
    ::sigaction(signal_number, &action, nullptr);
}

void on_continue(int) {
    int saved = errno;
    RawMode::take_back_after_stop();
    resize_signal = 1;
    wake();
    errno = saved;
}

// The keys' handler must not read the terminal while its mode is the shell's,
// and a fatal signal waits until the farewell is written whole.
sigset_t while_stopping() {
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, SIGINT);
    sigaddset(&mask, SIGCONT);
    for (int signal_number : fatal_signals) sigaddset(&mask, signal_number);
    return mask;
}

void on_stop(int) {
    int saved = errno;
    RawMode::give_back_for_stop();
    // Stops as it would have without this handler: not at all in a process
    // group that nobody could continue.
    handle(SIGTSTP, SIG_DFL, 0);
    ::raise(SIGTSTP);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    sigset_t mask = while_stopping();
    handle(SIGTSTP, on_stop, 0, &mask);
    on_continue(SIGCONT);
    errno = saved;
}

void use_fault_stack() {
    stack_t stack{};
    stack.ss_sp = fault_stack.data();
    stack.ss_size = fault_stack.size();
    ::sigaltstack(&stack, nullptr);
}

// Nothing interrupts the farewell: a second signal ending the process inside
// it would leave the shell's terminal non-blocking.
void end_with_farewell_on(int signal_number) {
    sigset_t everything;
    sigfillset(&everything);
    handle(signal_number, on_fatal, static_cast<int>(SA_RESETHAND | SA_ONSTACK), &everything);
}

void end_on(int signal_number) {
    struct sigaction previous {};
    ::sigaction(signal_number, nullptr, &previous);
    if (previous.sa_handler != SIG_IGN) end_with_farewell_on(signal_number);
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
    if (!end_ticker_made) {
        handle(SIGRTMIN, on_end_tick, 0);
        sigevent tick{};
        tick.sigev_notify = SIGEV_SIGNAL;
        tick.sigev_signo = SIGRTMIN;
        end_ticker_made = ::timer_create(CLOCK_MONOTONIC, &tick, &end_ticker) == 0;
    }
    sigset_t mask = while_stopping();
    handle(SIGTSTP, on_stop, 0, &mask);
    handle(SIGCONT, on_continue, 0);
    // A refused write (a closed pipe, a file past its size limit) is an
    // error number for the program to report, not a silent death.
    handle(SIGPIPE, SIG_IGN, 0);
    handle(SIGXFSZ, SIG_IGN, 0);
    for (int signal_number : fatal_signals) end_with_farewell_on(signal_number);
}

void die_of_signal(int signal_number, int fallback) {
    handle(signal_number, SIG_DFL, 0);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal_number);
    ::_exit(fallback);
}

void end_quietly_on_break() {
    handle(SIGINT, on_termination, 0);
}

void set_break_input(int fd) {
    break_input = fd;
}

bool take_break_signal(std::string& before) {
    before.clear();
    if (break_signal == 0) return false;
    before.assign(bytes_before_break.data(), static_cast<std::size_t>(bytes_before_break_length));
    bytes_before_break_length = 0;
    break_signal = 0;
    return true;
}

bool take_break_signal() {
    BreakHold hold;
    std::string dropped;
    return take_break_signal(dropped);
}

bool break_signal_pending() {
    return break_signal != 0;
}

BreakHold::BreakHold() {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    ::sigprocmask(SIG_BLOCK, &held, &previous_);
}

BreakHold::~BreakHold() {
    ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

bool take_resize_signal() {
    if (resize_signal == 0) return false;
    resize_signal = 0;
    return true;
}

int termination_signal_number() {
    return termination;
}

bool may_retry_interrupted_call() {
    return termination == 0;
}

bool take_up_interrupted_call() {
    return termination == 0 && break_signal == 0;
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
