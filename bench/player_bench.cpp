// The player's pacing and cost. The real program plays scripts into a
// pseudo-terminal, and this side, the terminal, notes when each step
// arrives. A step's lateness is its arrival against the absolute schedule
// (the first step's arrival plus the waits before it); drift is the lateness
// of the last tenth of the steps against the first tenth. Also the bytes
// each step costs (its colours and its status line, one write), for a fade
// that changes every colour at every step and for one where half of them
// stay; the end of a 2 s fade while keys flood in as fast as the terminal
// takes them; and the answer reader's time for an unfinished OSC of 4 MiB
// before the answers.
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
#include <string_view>
#include <vector>

#include "platform/terminal_palette.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

const std::string k_step_start = "\x1b[?2026h";

// Colour c of step j: every component moves, or (`half`) PC colours 8-15 stay.
std::string script(int steps, int wait_ms, bool half) {
    std::string text;
    auto block = [&](int j) {
        for (int c = 0; c < 16; ++c) {
            const int k = half && c >= 8 ? 0 : j;
            text += "set color " + std::to_string(c) + " " + std::to_string((c * 4 + k) % 64) +
                    " " + std::to_string(k % 64) + " " + std::to_string(63 - k % 64) + "\r\n";
        }
    };
    for (int j = 1; j <= steps; ++j) {
        block(j);
        text += "wait " + std::to_string(wait_ms) + "\r\n";
    }
    block(0);
    return text;
}

double milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Run {
    int status = -1;
    std::vector<Clock::time_point> arrivals;  // of each step
    std::vector<std::size_t> starts;          // where each step starts in the output
    std::size_t flooded = 0;                  // key bytes the terminal took
    Clock::time_point flood_start{};
    std::string output;
};

// Plays `text` on a new pseudo-terminal that answers at once that it
// reports no colours; with `flood`, types keys from the first step on as
// fast as the terminal takes them.
Run play(const std::string& text, bool flood) {
    const fs::path file =
        fs::temp_directory_path() / ("tarnvel-player-bench-" + std::to_string(::getpid()) + ".txt");
    std::ofstream(file, std::ios::binary) << text;
    Run run;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    int master = -1;
    const pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) return run;
    if (child == 0) {
        ::setenv("TERM", "xterm", 1);
        ::execl(TARNVEL_BINARY, TARNVEL_BINARY, "--play", file.c_str(), "--hold", "0", nullptr);
        ::_exit(127);
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    const std::string keys(65536, 'x');
    std::string seen;
    bool answered = false;
    char buffer[65536];
    for (;;) {
        const bool typing = flood && !run.arrivals.empty();
        pollfd ready{master, static_cast<short>(POLLIN | (typing ? POLLOUT : 0)), 0};
        if (::poll(&ready, 1, 5000) <= 0) break;
        if ((ready.revents & POLLOUT) != 0) {
            const ssize_t put = ::write(master, keys.data(), keys.size());
            if (put > 0) run.flooded += static_cast<std::size_t>(put);
        }
        if ((ready.revents & (POLLIN | POLLHUP)) == 0) continue;
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        const Clock::time_point now = Clock::now();
        if (got <= 0) {
            if (got < 0 && errno == EAGAIN) continue;
            break;
        }
        const std::size_t before = seen.size();
        seen.append(buffer, static_cast<std::size_t>(got));
        if (!answered && seen.find("\x1b]11;?") != std::string::npos) {
            answered = true;
            std::string fences;
            for (int n = 0; n < 18; ++n) fences += "\x1b[?62c";
            (void)!::write(master, fences.data(), fences.size());
        }
        const std::size_t from =
            before >= k_step_start.size() ? before - k_step_start.size() + 1 : 0;
        for (std::size_t at = seen.find(k_step_start, from); at != std::string::npos;
             at = seen.find(k_step_start, at + 1)) {
            if (run.arrivals.empty()) run.flood_start = now;
            run.starts.push_back(at);
            run.arrivals.push_back(now);
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(master);
    fs::remove(file);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.output = std::move(seen);
    return run;
}

double mean(const std::vector<double>& values, std::size_t from, std::size_t to) {
    return std::accumulate(values.begin() + static_cast<long>(from),
                           values.begin() + static_cast<long>(to), 0.0) /
           static_cast<double>(to - from);
}

// The bytes of the colour sets (OSC ... ST) in a step.
std::size_t colour_bytes(std::string_view step) {
    std::size_t bytes = 0;
    for (std::size_t at = step.find("\x1b]"); at != std::string_view::npos;
         at = step.find("\x1b]", at + 1)) {
        const std::size_t end = step.find("\x1b\\", at);
        if (end == std::string_view::npos) break;
        bytes += end + 2 - at;
    }
    return bytes;
}

// The first step draws the whole status line and every colour; the others
// what changed.
void print_bytes(const char* what, const Run& run) {
    std::size_t most = 0;
    std::size_t all = 0;
    std::size_t most_colours = 0;
    for (std::size_t k = 1; k + 1 < run.starts.size(); ++k) {
        const std::size_t length = run.starts[k + 1] - run.starts[k];
        most = std::max(most, length);
        all += length;
        most_colours = std::max(
            most_colours, colour_bytes(std::string_view(run.output).substr(run.starts[k], length)));
    }
    std::printf(
        "%s: bytes per step mean %.1f, most %zu, of them colours at most %zu (goal: "
        "%d); the first %zu\n",
        what, static_cast<double>(all) / static_cast<double>(run.starts.size() - 2), most,
        most_colours, 16 * 24, run.starts[1] - run.starts[0]);
}

int pacing() {
    constexpr int k_steps = 200;
    constexpr int k_wait_ms = 5;
    const Run run = play(script(k_steps, k_wait_ms, false), false);
    // The step blocks and the final block.
    if (run.arrivals.size() != k_steps + 1) {
        std::printf("expected %d steps, saw %zu\n", k_steps + 1, run.arrivals.size());
        return 1;
    }
    std::vector<double> lateness;
    for (std::size_t k = 0; k < run.arrivals.size(); ++k)
        lateness.push_back(milliseconds(run.arrivals[k] - run.arrivals[0]) -
                           static_cast<double>(k) * k_wait_ms);
    const std::size_t tenth = lateness.size() / 10;
    const double first = mean(lateness, 0, tenth);
    const double last = mean(lateness, lateness.size() - tenth, lateness.size());
    std::printf("steps %d at %d ms, exit %d\n", k_steps, k_wait_ms, run.status);
    std::printf("lateness against the schedule: mean %.3f ms, worst %.3f ms\n",
                mean(lateness, 0, lateness.size()),
                *std::max_element(lateness.begin(), lateness.end()));
    std::printf("drift: last tenth %.3f ms vs first tenth %.3f ms (%+.3f ms)\n", last, first,
                last - first);
    print_bytes("every colour changes", run);
    print_bytes("PC colours 8-15 stay", play(script(k_steps, k_wait_ms, true), false));
    return 0;
}

void key_flood() {
    const Run run = play(script(20, 100, false), true);
    if (run.arrivals.size() != 21) {
        std::printf("key flood: expected 21 steps, saw %zu\n", run.arrivals.size());
        return;
    }
    const double fade = milliseconds(run.arrivals.back() - run.arrivals.front());
    std::printf("key flood: a 2000 ms fade took %.1f ms, keys taken %.1f MB/s\n", fade,
                static_cast<double>(run.flooded) / 1e6 /
                    (milliseconds(run.arrivals.back() - run.flood_start) / 1000.0));
}

void unfinished_osc() {
    std::string bytes = "\x1b]" + std::string(4 << 20, 'x');
    for (int slot = 0; slot < 18; ++slot) {
        bytes +=
            slot < 16 ? "\x1b]4;" + std::to_string(slot) : "\x1b]1" + std::to_string(slot - 16);
        bytes += ";rgb:1234/5678/9abc\x1b\\\x1b[?62c";
    }
    platform::PaletteAnswerReader reader;
    const Clock::time_point start = Clock::now();
    for (std::size_t at = 0; at < bytes.size(); at += 1024)
        reader.feed(std::string_view(bytes).substr(at, 1024));
    const double took = milliseconds(Clock::now() - start);
    const auto kept = std::count_if(reader.colours().begin(), reader.colours().end(),
                                    [](const auto& c) { return c.has_value(); });
    std::printf("answer reader: 4 MiB unfinished OSC then the answers, %.2f ms, %ld of 18 kept\n",
                took, static_cast<long>(kept));
}

}  // namespace

int main() {
    if (pacing() != 0) return 1;
    key_flood();
    unfinished_osc();
    return 0;
}
