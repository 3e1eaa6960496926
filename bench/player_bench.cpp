// The player's pacing: the real program plays a 200-step script at 5 ms a
// step into a pseudo-terminal, and this side, the terminal, notes when each
// step arrives. A step's lateness is its arrival against the absolute
// schedule (the first step's arrival plus the waits before it); drift is the
// lateness of the last tenth of the steps against the first tenth. Also the
// bytes each step costs (its colours and its status line, one write).
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int k_steps = 200;
constexpr int k_wait_ms = 5;
const std::string k_step_start = "\x1b[?2026h";

std::string script() {
    std::string text;
    auto block = [&](int j) {
        for (int c = 0; c < 16; ++c)
            text += "set color " + std::to_string(c) + " " + std::to_string((c * 4 + j) % 64) +
                    " " + std::to_string(j % 64) + " " + std::to_string(63 - j % 64) + "\r\n";
    };
    for (int j = 1; j <= k_steps; ++j) {
        block(j);
        text += "wait " + std::to_string(k_wait_ms) + "\r\n";
    }
    block(0);
    return text;
}

double milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main() {
    const fs::path file =
        fs::temp_directory_path() / ("tarnvel-player-bench-" + std::to_string(::getpid()) + ".txt");
    std::ofstream(file, std::ios::binary) << script();

    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    int master = -1;
    const pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) return 1;
    if (child == 0) {
        ::setenv("TERM", "xterm", 1);
        ::execl(TARNVEL_BINARY, TARNVEL_BINARY, "--play", file.c_str(), "--hold", "0", nullptr);
        ::_exit(127);
    }

    // The terminal answers at once that it reports no colours, so the play
    // starts without the question's time limit.
    std::string seen;
    bool answered = false;
    std::vector<Clock::time_point> arrivals;
    std::vector<std::size_t> starts;
    char buffer[65536];
    for (;;) {
        pollfd ready{master, POLLIN, 0};
        if (::poll(&ready, 1, 5000) <= 0) break;
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        const Clock::time_point now = Clock::now();
        if (got <= 0) break;
        const std::size_t before = seen.size();
        seen.append(buffer, static_cast<std::size_t>(got));
        if (!answered && seen.find("\x1b[c") != std::string::npos) {
            answered = true;
            (void)!::write(master, "\x1b[?62c", 6);
        }
        const std::size_t from =
            before >= k_step_start.size() ? before - k_step_start.size() + 1 : 0;
        for (std::size_t at = seen.find(k_step_start, from); at != std::string::npos;
             at = seen.find(k_step_start, at + 1)) {
            starts.push_back(at);
            arrivals.push_back(now);
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(master);
    fs::remove(file);

    // The step blocks and the final block.
    if (arrivals.size() != k_steps + 1) {
        std::printf("expected %d steps, saw %zu\n", k_steps + 1, arrivals.size());
        return 1;
    }
    std::vector<double> lateness;
    for (std::size_t k = 0; k < arrivals.size(); ++k)
        lateness.push_back(milliseconds(arrivals[k] - arrivals[0]) -
                           static_cast<double>(k) * k_wait_ms);
    const double mean = std::accumulate(lateness.begin(), lateness.end(), 0.0) /
                        static_cast<double>(lateness.size());
    const double worst = *std::max_element(lateness.begin(), lateness.end());
    const std::size_t tenth = lateness.size() / 10;
    const double first =
        std::accumulate(lateness.begin(), lateness.begin() + static_cast<long>(tenth), 0.0) /
        static_cast<double>(tenth);
    const double last =
        std::accumulate(lateness.end() - static_cast<long>(tenth), lateness.end(), 0.0) /
        static_cast<double>(tenth);
    // The first step draws the whole status line; the others change its lead.
    std::size_t most_bytes = 0;
    std::size_t all_bytes = 0;
    for (std::size_t k = 1; k + 1 < starts.size(); ++k) {
        most_bytes = std::max(most_bytes, starts[k + 1] - starts[k]);
        all_bytes += starts[k + 1] - starts[k];
    }
    std::printf("steps %d at %d ms, exit %d\n", k_steps, k_wait_ms,
                WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    std::printf("lateness against the schedule: mean %.3f ms, worst %.3f ms\n", mean, worst);
    std::printf("drift: last tenth %.3f ms vs first tenth %.3f ms (%+.3f ms)\n", last, first,
                last - first);
    std::printf(
        "bytes per step: mean %.1f, most %zu (goal: at most %d); the first, with the "
        "whole line, %zu\n",
        static_cast<double>(all_bytes) / static_cast<double>(starts.size() - 2), most_bytes,
        16 * 24, starts[1] - starts[0]);
    return 0;
}
