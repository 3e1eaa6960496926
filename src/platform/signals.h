#pragma once
// The signals the program takes. SIGINT is Ctrl+Break at the next key read;
// SIGTERM and SIGHUP ask for a quiet end; SIGWINCH asks for a repaint; SIGPIPE
// is ignored, so a refused write is an error the caller sees. Every other
// signal that would end the process gives the terminals back first and then
// ends it as it would have. The handlers only note what came, so blocking
// calls return with EINTR and the program looks at the notes.
namespace platform {

void install_signal_handlers();

// For a mode that only writes and reads no keys: every signal that would end
// the process, SIGINT, SIGTERM and SIGHUP among them, ends it at once, after
// the farewell bytes. A signal the process was started ignoring stays ignored.
void install_ending_handlers();

// A SIGINT came since the last call.
bool take_break_signal();
// A SIGWINCH came since the last call.
bool take_resize_signal();
// SIGTERM or SIGHUP, whichever came first; 0 while neither has.
int termination_signal_number();

// Readable once a noted signal has come: waiting in poll(2) on it as well
// leaves no gap in which a signal could come unseen.
int signal_wakeup_fd();
// Empties it; call before looking at the notes, then wait.
void drain_signal_wakeups();

}  // namespace platform
