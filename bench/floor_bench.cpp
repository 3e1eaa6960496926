// What whole runs of the real program cost that read no theme and write no
// picture: the peak resident memory of --version, of the longest scripted
// run (32,767 steps) and of the dialogue after a megabyte of typed keys on a
// pseudo-terminal, beside cat's; and --preview of the longest script beside
// cat of the same file, both read to the end through a pipe, in turns (A B A
// B ...) so that drift of the machine falls on both alike.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "spawned_run.h"

namespace {

namespace fs = std::filesystem;

using bench_support::Finished;
using bench_support::median;
using bench_support::Output;

const std::string k_cat = "/bin/cat";

// A directory holding a palette and the longest script the program writes,
// made by the program itself; removed at exit.
class Workspace {
  public:
    Workspace() {
        path_ = bench_support::new_scratch_directory();
        std::ofstream(path_ / "SRC.PAL", std::ios::binary) << std::string(48, '\0');
        bench_support::spawn(scripted("LONGEST.TXT"), path_);
    }
    ~Workspace() { fs::remove_all(path_); }
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    static std::vector<std::string> scripted(const std::string& out) {
        return {TARNVEL_BINARY, "--from", "SRC.PAL", "--white", "--steps",
                "32767",        "--wait", "10",      "--out",   out};
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

Workspace& workspace() {
    static Workspace instance;
    return instance;
}

Finished spawn(const std::vector<std::string>& argv, Output output = Output::discarded) {
    return bench_support::spawn(argv, workspace().path(), "/dev/null", output);
}

void preview_beside_cat(benchmark::State& state) {
    constexpr int k_turns = 21;
    const std::string script = (workspace().path() / "LONGEST.TXT").string();
    std::vector<double> preview_ms, cat_ms, ratio;
    std::size_t preview_bytes = 0;
    for (auto _ : state) {
        for (int turn = 0; turn < k_turns; ++turn) {
            const Finished preview = spawn({TARNVEL_BINARY, "--preview", script}, Output::piped);
            const Finished copy = spawn({k_cat, script}, Output::piped);
            preview_ms.push_back(1000 * preview.seconds);
            cat_ms.push_back(1000 * copy.seconds);
            ratio.push_back(preview.seconds / copy.seconds);
            preview_bytes = preview.output_bytes;
        }
        state.SetIterationTime(median(preview_ms) / 1000);
    }
    state.counters["preview_ms"] = median(preview_ms);
    state.counters["cat_ms"] = median(cat_ms);
    state.counters["ratio_to_cat"] = median(ratio);
    state.counters["script_bytes"] = static_cast<double>(fs::file_size(script));
    state.counters["preview_bytes"] = static_cast<double>(preview_bytes);
}
BENCHMARK(preview_beside_cat)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Reads what the terminal shows until `text` has appeared (with no text:
// until the program has closed the terminal), typing `keys` meanwhile as fast
// as the terminal takes them; false when 60 s pass first.
bool type_until(int master, std::string_view keys, std::string_view text) {
    std::string seen;
    char buffer[65536];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (keys.empty() && !text.empty() && seen.find(text) != std::string::npos) return true;
        pollfd ready{master, static_cast<short>(POLLIN | (keys.empty() ? 0 : POLLOUT)), 0};
        if (::poll(&ready, 1, 100) <= 0) continue;
        if ((ready.revents & POLLOUT) != 0) {
            const ssize_t put = ::write(master, keys.data(), keys.size());
            if (put > 0) keys.remove_prefix(static_cast<std::size_t>(put));
        }
        if ((ready.revents & (POLLIN | POLLHUP)) == 0) continue;
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got > 0) {
            seen.append(buffer, static_cast<std::size_t>(got));
            // Only the end can still hold the start of the text.
            if (seen.size() > (1 << 20)) seen.erase(0, seen.size() - text.size());
        } else if (got == 0 || errno != EAGAIN) {
            return text.empty();
        }
    }
    return false;
}

// The peak resident memory of a running process, as the kernel counts it.
long high_water_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    return -1;
}

// The dialogue on an 80 by 25 pseudo-terminal: a megabyte of keys at the
// first prompt and Ctrl+C; its peak at the break's last line.
long dialogue_after_a_flood_of_keys() {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    const pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) throw std::runtime_error("forkpty failed");
    if (child == 0) {
        ::setenv("TERM", "xterm", 1);
        if (::chdir(workspace().path().c_str()) != 0) ::_exit(126);
        ::execl(TARNVEL_BINARY, TARNVEL_BINARY, nullptr);
        ::_exit(127);
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    const bool ran = type_until(master, {}, "fade FROM") &&
                     type_until(master, std::string(1 << 20, 'x') + "\x03", "Hit any key");
    // The peak while it waits at the break's last line, where the test of the
    // flood reads it too; then the run is ended and its terminal drained.
    long peak_kib = ran ? high_water_kib(child) : -1;
    ::kill(child, SIGTERM);
    static_cast<void>(type_until(master, {}, ""));
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(master);
    if (!ran) throw std::runtime_error("the dialogue did not come to its break");
    return peak_kib;
}

// The peaks are the median of several runs; the program's are wanted under
// 4 MiB.
void peak_memory(benchmark::State& state) {
    constexpr int k_runs = 5;
    std::vector<double> version, scripted, dialogue, copy;
    const std::string script = (workspace().path() / "LONGEST.TXT").string();
    for (auto _ : state) {
        for (int run = 0; run < k_runs; ++run) {
            version.push_back(static_cast<double>(spawn({TARNVEL_BINARY, "--version"}).peak_kib));
            scripted.push_back(
                static_cast<double>(spawn(Workspace::scripted("AGAIN.TXT")).peak_kib));
            dialogue.push_back(static_cast<double>(dialogue_after_a_flood_of_keys()));
            copy.push_back(static_cast<double>(spawn({k_cat, script}).peak_kib));
        }
    }
    state.counters["version_KiB"] = median(version);
    state.counters["scripted_32767_KiB"] = median(scripted);
    state.counters["dialogue_after_1MB_keys_KiB"] = median(dialogue);
    state.counters["cat_KiB"] = median(copy);
}
BENCHMARK(peak_memory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
