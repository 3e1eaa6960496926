#pragma once
// The one way a test runs a program: its arguments, what its standard
// streams are (bytes, a descriptor of the test's, closed), its working
// directory, its environment and limits; then its status and what it wrote.
// Streams left to the runner are files, so nothing the program writes can
// block it on a pipe the test does not read yet.
#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// What one standard stream of the program is.
struct Stream {
    enum class Kind { captured, bytes, descriptor, closed };
    Kind kind = Kind::captured;
    std::string bytes;  // Kind::bytes: what standard input reads
    int fd = -1;        // Kind::descriptor: the test's own, dup'ed into place

    static Stream captured() { return {}; }
    static Stream of_bytes(std::string text) { return {Kind::bytes, std::move(text), -1}; }
    static Stream of_descriptor(int fd) { return {Kind::descriptor, {}, fd}; }
    static Stream closed() { return {Kind::closed, {}, -1}; }
};

struct ProcessSetup {
    std::vector<std::string> arguments;  // after the program's name
    std::string program = TARNVEL_BINARY;
    Stream input = Stream::of_bytes("");
    Stream output = Stream::captured();
    Stream error = Stream::captured();
    std::filesystem::path directory;  // empty: the test's own
    // Directories stepped down into from there, one at a time, so the
    // program may start deeper than any path the host takes in one piece.
    std::vector<std::string> descend;
    std::vector<std::string> environment;   // NAME=VALUE, added to the test's
    std::optional<rlim_t> file_size_limit;  // RLIMIT_FSIZE, with SIGXFSZ ignored
    bool as_nobody = false;                 // uid and gid 65534, when the test is root
    bool new_session = false;               // a session of its own: no controlling terminal
};

struct ProcessResult {
    int status = -1;  // the exit status, or -1 when a signal ended it
    int signal = 0;   // the signal that ended it, if one did
    std::string out;  // what a captured standard output holds
    std::string err;  // what a captured standard error holds
};

// A started program, waited for at destruction if nobody waited.
class RunningProcess {
  public:
    explicit RunningProcess(const ProcessSetup& setup);
    ~RunningProcess();
    RunningProcess(const RunningProcess&) = delete;
    RunningProcess& operator=(const RunningProcess&) = delete;

    pid_t pid() const { return pid_; }
    void send(int signal) const;
    // Waits for the end; killed with SIGKILL (and a test failure) past `limit`.
    ProcessResult wait(std::chrono::milliseconds limit = std::chrono::seconds(30));

  private:
    pid_t pid_ = -1;
    std::filesystem::path spool_;  // the captured streams' files
    std::optional<ProcessResult> result_;
};

// Starts it and waits for it.
ProcessResult run_process(const ProcessSetup& setup);

}  // namespace testing_support
