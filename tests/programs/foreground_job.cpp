// Runs a program as a shell runs a foreground job: in a process group of its
// own that owns the terminal, so a stop stops it. When the job stops, this
// process takes the terminal back and waits; a SIGUSR1 then gives the
// terminal to the job and continues it, as `fg` does. The job's exit status
// is this program's (128 plus the signal when a signal ended it), or 125 when
// the job left the terminal non-blocking, which would fail the shell's next
// read.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    // As a shell does, so that taking the terminal back never stops this process.
    ::signal(SIGTTOU, SIG_IGN);
    sigset_t resume;
    sigemptyset(&resume);
    sigaddset(&resume, SIGUSR1);
    ::sigprocmask(SIG_BLOCK, &resume, nullptr);
    const pid_t job = ::fork();
    if (job < 0) return 126;
    if (job == 0) {
        ::setpgid(0, 0);
        ::tcsetpgrp(STDIN_FILENO, ::getpid());
        ::signal(SIGTTOU, SIG_DFL);
        ::sigprocmask(SIG_UNBLOCK, &resume, nullptr);
        ::execv(argv[1], argv + 1);
        ::_exit(127);
    }
    // Both sides set the group, so neither depends on which runs first.
    ::setpgid(job, job);
    ::tcsetpgrp(STDIN_FILENO, job);
    for (;;) {
        int status = 0;
        if (::waitpid(job, &status, WUNTRACED) < 0) return 126;
        if (!WIFSTOPPED(status) && (::fcntl(STDIN_FILENO, F_GETFL) & O_NONBLOCK) != 0) return 125;
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
        ::tcsetpgrp(STDIN_FILENO, ::getpgrp());
        int signal_number = 0;
        ::sigwait(&resume, &signal_number);
        ::tcsetpgrp(STDIN_FILENO, job);
        ::kill(-job, SIGCONT);
    }
}
