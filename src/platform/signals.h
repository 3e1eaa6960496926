#pragma once
// The signals the program takes. SIGINT is Ctrl+Break at the next key read;
// SIGTERM and SIGHUP ask for a quiet end; SIGWINCH asks for a repaint; SIGPIPE
// is ignored, so a refused write is an error the caller sees. SIGTSTP gives
// the terminals back and stops; SIGCONT takes them again and asks for a
// repaint. Every other signal that would end the process gives the terminals
// back first and then ends it as it would have. The handlers only note what
// came, so blocking calls return with EINTR and the program looks at the notes.
#include <csignal>
#include <string>

namespace platform {

void install_signal_handlers();

// For a mode that only writes and reads no keys: every signal that would end
// the process, SIGINT, SIGTERM and SIGHUP among them, ends it at once, after
// the farewell bytes. A signal the process was started ignoring stays ignored.
void install_ending_handlers();

// For a mode that reads no keys, after install_signal_handlers: SIGINT asks
// for the quiet end as SIGTERM does (termination_signal_number gives SIGINT),
// waking every call that waits.
void end_quietly_on_break();

// The terminal the keys come from. A SIGINT takes the bytes that have come
// on it by then, so that the keys typed before the signal stay before the
// Ctrl+Break and those typed after it come after; -1 for none.
void set_break_input(int fd);
// A SIGINT came since the last call; `before` gets the bytes that had come
// on the break input by then. Call it inside a BreakHold.
bool take_break_signal(std::string& before);
// The same, dropping those bytes.
bool take_break_signal();
// A SIGINT has come and has not been taken yet: a call it interrupted is
// not made again, so the break ends what waited.
bool break_signal_pending();

// Holds SIGINT back while it lives, so that the break input is read by the
// program or by the signal, never by both at once.
class BreakHold {
  public:
    BreakHold();
    ~BreakHold();
    BreakHold(const BreakHold&) = delete;
    BreakHold& operator=(const BreakHold&) = delete;

  private:
    sigset_t previous_{};
};

// Ends the process by the signal's own default action, as a program that
// never caught it ends, so a calling shell sees it die of the signal (a
// loop stops at Ctrl+C); `fallback` is the exit status should it live on.
[[noreturn]] void die_of_signal(int signal_number, int fallback);

// A SIGWINCH or a SIGCONT came since the last call: the screen is drawn anew.
bool take_resize_signal();
// SIGTERM or SIGHUP, whichever came first; 0 while neither has.
int termination_signal_number();

// A call that failed with EINTR may be made again: no end has been asked
// for. Once one has, every call that waits is woken within a tenth of a
// second and gives up, so the end never waits on a reader or a device.
bool may_retry_interrupted_call();
// A call that failed with EINTR is made again: neither an end nor a break
// has been asked for, so what broke it off was a stop and continue, a
// resize or the end's ticker's like, and no reason to give up.
bool take_up_interrupted_call();

// Readable once a noted signal has come: waiting in poll(2) on it as well
// leaves no gap in which a signal could come unseen.
int signal_wakeup_fd();
// Empties it; call before looking at the notes, then wait.
void drain_signal_wakeups();

}  // namespace platform
