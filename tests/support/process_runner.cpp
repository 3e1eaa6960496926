/*
 * Forks and executes a program whose standard streams are by default files in a temporary
 * directory of its own, then turns its end into a status, a signal and two strings. The
 * constructor opens the streams and builds the argument and environment arrays before the fork, so
 * the child only puts them in place and calls execve. wait() polls for the end, reads the files
 * and keeps the result for later calls; the destructor waits if that has not happened, then
 * removes the directory.
 */
#include "process_runner.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace testing_support {

namespace {

namespace fs = std::filesystem;
constexpr uid_t k_nobody = 65534;

// The process id separates test processes running at once, the counter the runs within one: the
// third run of process 812 ends in -812-2.
fs::path new_spool() {
    static std::atomic<int> count{0};
    fs::path spool = fs::temp_directory_path() /
                     ("tarnvel-run-" + std::to_string(::getpid()) + "-" + std::to_string(count++));
    fs::create_directories(spool);
    return spool;
}

std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The descriptor the child takes for a stream, opened before the fork; -1
// for a closed stream.
int prepare(const Stream& stream, const fs::path& file, bool reading) {
    switch (stream.kind) {
        case Stream::Kind::closed:
            return -1;
        case Stream::Kind::descriptor:
            // The copy is numbered 3 or above, so filling 0 to 2 cannot overwrite it first: with
            // the test's descriptor 1 as the error stream, the child's dup2 onto 1 would otherwise
            // replace it before 2 is filled.
            return ::fcntl(stream.fd, F_DUPFD_CLOEXEC, 3);
        case Stream::Kind::bytes: {
            // The temporary stream is destroyed at the end of the statement, which flushes the
            // bytes before the file is opened for reading.
            std::ofstream(file, std::ios::binary) << stream.bytes;
            return ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        }
        case Stream::Kind::captured:
            break;
    }
    return ::open(file.c_str(), (reading ? O_RDONLY : O_WRONLY) | O_CREAT | O_TRUNC | O_CLOEXEC,
                  0644);
}

}  // namespace

RunningProcess::RunningProcess(const ProcessSetup& setup) : spool_(new_spool()) {
    const std::array<int, 3> fds{prepare(setup.input, spool_ / "in", true),
                                 prepare(setup.output, spool_ / "out", false),
                                 prepare(setup.error, spool_ / "err", false)};
    std::vector<std::string> arguments{setup.program};
    arguments.insert(arguments.end(), setup.arguments.begin(), setup.arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
    environment.insert(environment.end(), setup.environment.begin(), setup.environment.end());
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const std::string directory = setup.directory.string();
    const std::vector<std::string>& descend = setup.descend;
    const bool drop = setup.as_nobody && ::geteuid() == 0;

    pid_ = ::fork();
    if (pid_ == 0) {
        // Only async-signal-safe calls between fork and exec; the signals as
        // a shell leaves them for a program it starts.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // execve keeps ignored signals ignored, so a SIGPIPE ignored by the test would make the
        // program's writes fail instead of ending it.
        for (int signal : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP})
            ::signal(signal, SIG_DFL);
        for (int target = 0; target < 3; ++target) {
            if (fds[static_cast<std::size_t>(target)] < 0) {
                ::close(target);
            } else if (::dup2(fds[static_cast<std::size_t>(target)], target) < 0) {
                ::_exit(126);
            }
        }
        if (!directory.empty() && ::chdir(directory.c_str()) != 0) ::_exit(126);
        for (const std::string& step : descend)
            if (::chdir(step.c_str()) != 0) ::_exit(126);
        if (setup.new_session && ::setsid() < 0) ::_exit(126);
        // Both the ignored signal and the limit outlast execve, so a write beyond the limit fails
        // with EFBIG instead of ending the program.
        if (setup.file_size_limit) {
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{*setup.file_size_limit, *setup.file_size_limit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
        }
        // Groups and gid go before uid, because after setuid the process may no longer change
        // them. Coming after the directory steps, this lets the program start in a place only root
        // can enter.
        if (drop &&
            (::setgroups(0, nullptr) != 0 || ::setgid(k_nobody) != 0 || ::setuid(k_nobody) != 0))
            ::_exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    if (pid_ < 0) ADD_FAILURE() << "fork: " << std::strerror(errno);
    for (int fd : fds)
        if (fd >= 0) ::close(fd);
}

RunningProcess::~RunningProcess() {
    if (pid_ > 0 && !result_) wait();
    std::error_code ignored;
    fs::remove_all(spool_, ignored);
}

void RunningProcess::send(int signal) const {
    if (pid_ > 0) ::kill(pid_, signal);
}

ProcessResult RunningProcess::wait(std::chrono::milliseconds limit) {
    if (result_) return *result_;
    ProcessResult result;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const pid_t got = ::waitpid(pid_, &status, WNOHANG);
        if (got == pid_ || (got < 0 && errno != EINTR)) break;
        // After the kill a blocking waitpid collects the status, so a run ended here by SIGKILL
        // returns signal 9 and status -1.
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the program did not end within " << limit.count() << " ms";
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    // A closed stream, or one given as a descriptor, has no file here, and file_text gives an
    // empty string for it.
    result.out = file_text(spool_ / "out");
    result.err = file_text(spool_ / "err");
    result_ = result;
    return result;
}

ProcessResult run_process(const ProcessSetup& setup) {
    RunningProcess process(setup);
    return process.wait();
}

}  // namespace testing_support
