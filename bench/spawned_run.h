#pragma once
// A whole run of a program, timed from outside as a user's shell would see
// it: standard input from a file, standard output to /dev/null or a pipe,
// standard error to /dev/null, in a working directory; its time, its own CPU
// time and its peak memory.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench_support {

struct Finished {
    double seconds;
    double user_seconds;  // the program's own code, from wait4
    // Resident set, from wait4. A forked child's peak counts the pages of
    // the benchmark it held until it started the program: a floor of the
    // benchmark's size under every figure.
    long peak_kib;
    std::size_t output_bytes = 0;  // what a piped standard output carried
};

// Where a run's standard output goes: thrown away, or into a pipe this side
// reads to its end, as a shell's pipeline would (a printing mode's yardstick,
// cat, copies a file to /dev/null without reading it).
enum class Output { discarded, piped };

// Throws when the program does not end with status 0, so no failed run is
// timed as a good one.
inline Finished spawn(const std::vector<std::string>& argv, const std::filesystem::path& directory,
                      const std::filesystem::path& input = "/dev/null",
                      Output output = Output::discarded) {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const std::string in = input.string();
    const std::string dir = directory.string();
    int pipe_fds[2] = {-1, -1};
    if (output == Output::piped && ::pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        const int stdin_fd = ::open(in.c_str(), O_RDONLY);
        const int null_fd = ::open("/dev/null", O_WRONLY);
        const int out_fd = output == Output::piped ? pipe_fds[1] : null_fd;
        if (stdin_fd < 0 || null_fd < 0 || ::dup2(stdin_fd, 0) < 0 || ::dup2(out_fd, 1) < 0 ||
            ::dup2(null_fd, 2) < 0 || ::chdir(dir.c_str()) != 0)
            ::_exit(126);
        if (output == Output::piped) ::close(pipe_fds[0]);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    std::size_t output_bytes = 0;
    if (output == Output::piped) {
        ::close(pipe_fds[1]);
        std::vector<char> buffer(1 << 16);
        for (ssize_t got; (got = ::read(pipe_fds[0], buffer.data(), buffer.size())) != 0;) {
            if (got > 0)
                output_bytes += static_cast<std::size_t>(got);
            else if (errno != EINTR)
                break;
        }
        ::close(pipe_fds[0]);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(argv.front() + " failed with status " + std::to_string(status));
    const double user = static_cast<double>(usage.ru_utime.tv_sec) +
                        static_cast<double>(usage.ru_utime.tv_usec) / 1e6;
    return {std::chrono::duration<double>(end - start).count(), user, usage.ru_maxrss,
            output_bytes};
}

// A new directory of the benchmark's own on the temporary disk.
inline std::filesystem::path new_scratch_directory() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tarnvel-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// The middle of a run's figures, which one slow turn does not move.
inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace bench_support
