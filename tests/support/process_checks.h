#pragma once
// What /proc says of a program under test: a test waits on it rather than on
// the clock.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace testing_support {

// How long a test waits for the program before it fails.
constexpr std::chrono::milliseconds default_wait{5000};

inline std::string proc_file(pid_t pid, const std::string& name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A signal has been sent to the program and not yet taken.
inline bool signal_pending(pid_t pid) {
    std::istringstream status(proc_file(pid, "status"));
    for (std::string line; std::getline(status, line);)
        if ((line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0) &&
            std::stoull(line.substr(7), nullptr, 16) != 0)
            return true;
    return false;
}

// The state letter of /proc/PID/stat: 'S' asleep, 'T' stopped, 'Z' ended
// and not yet reaped.
inline char process_state(pid_t pid) {
    std::istringstream stat(proc_file(pid, "stat"));
    std::string skip;
    char state = 0;
    // pid, then the name in parentheses (no blanks in ours), then the state
    stat >> skip >> skip >> state;
    return state;
}

// The system call the program sleeps in, with its first argument (the
// descriptor, for a read or a write), from /proc/PID/syscall; none while it
// runs or is stopped.
struct SleepingCall {
    long number = -1;
    long first_argument = -1;
};
inline std::optional<SleepingCall> sleeping_call(pid_t pid) {
    if (process_state(pid) != 'S') return std::nullopt;
    std::istringstream syscall(proc_file(pid, "syscall"));
    SleepingCall call;
    std::string argument;
    if (!(syscall >> call.number)) return std::nullopt;
    if (syscall >> argument) call.first_argument = std::stol(argument, nullptr, 16);
    return call;
}

// Waits on /proc until the program sleeps in one of the calls.
inline testing::AssertionResult blocks_in(pid_t pid, std::initializer_list<long> calls) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (const std::optional<SleepingCall> now = sleeping_call(pid))
            for (long call : calls)
                if (now->number == call) return testing::AssertionSuccess();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return testing::AssertionFailure() << "the program never blocked";
}

// Waits until `done` holds of the program's state; a failure at the deadline.
inline testing::AssertionResult comes_to(const std::function<bool()>& done, const char* what) {
    const auto deadline = std::chrono::steady_clock::now() + default_wait;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return testing::AssertionFailure() << "never came to " << what;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return testing::AssertionSuccess();
}

// The one program `pid` has started.
inline pid_t only_child(pid_t pid) {
    std::istringstream children(proc_file(pid, "task/" + std::to_string(pid) + "/children"));
    pid_t child = -1;
    children >> child;
    return child;
}

// How often `part` stands in what a program wrote.
inline std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

}  // namespace testing_support
