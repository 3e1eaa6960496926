#pragma once
// A whole run of a program, timed from outside as a user's shell would see
// it: standard input from a file, standard output and error to /dev/null,
// in a working directory; its time, its own CPU time and its peak memory.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench_support {

struct Finished {
    double seconds;
    double user_seconds;  // the program's own code, from wait4
    long peak_kib;        // resident set, from wait4
};

// Throws when the program does not end with status 0, so no failed run is
// timed as a good one.
inline Finished spawn(const std::vector<std::string>& argv, const std::filesystem::path& directory,
                      const std::filesystem::path& input = "/dev/null") {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const std::string in = input.string();
    const std::string dir = directory.string();
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        const int stdin_fd = ::open(in.c_str(), O_RDONLY);
        const int null_fd = ::open("/dev/null", O_WRONLY);
        if (stdin_fd < 0 || null_fd < 0 || ::dup2(stdin_fd, 0) < 0 || ::dup2(null_fd, 1) < 0 ||
            ::dup2(null_fd, 2) < 0 || ::chdir(dir.c_str()) != 0)
            ::_exit(126);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(argv.front() + " failed with status " + std::to_string(status));
    const double user = static_cast<double>(usage.ru_utime.tv_sec) +
                        static_cast<double>(usage.ru_utime.tv_usec) / 1e6;
    return {std::chrono::duration<double>(end - start).count(), user, usage.ru_maxrss};
}

}  // namespace bench_support
