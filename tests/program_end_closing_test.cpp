// The ends when files fail to close. This program brings its own
// close_all_files, with files that fail on demand; nothing here calls the
// file services otherwise, so the linker leaves theirs out.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fake_host.h"
#include "services/console.h"
#include "services/file_access.h"
#include "services/program_end.h"

namespace {

using services::Error;
using testing_support::FakeHost;
using testing_support::ProcessEnded;

struct TestFile {
    std::optional<Error> error;  // raised when the file is closed
    bool releases = true;
    bool open = true;
};

std::vector<TestFile> files;
int close_passes = 0;

}  // namespace

namespace services {

// As the file services do it: a file that fails to write out is released
// first, then reported.
void close_all_files(CallSite where) {
    ++close_passes;
    for (TestFile& file : files) {
        if (!file.open) continue;
        if (file.releases) file.open = false;
        if (file.error) raise_error(*file.error, where);
    }
}

}  // namespace services

namespace {

class KeyWhenWaiting : public FakeHost {
  public:
    using FakeHost::FakeHost;
    void wait_for_input() override {
        ++waits;
        type("x");
    }
};

const services::CallSite k_end_site{"fade/main_sequence.cpp", 49};

std::string report(std::string_view message) {
    return "\r\n" + std::string(message) + " in module TARNVEL  at address " +
           services::address_field(k_end_site) + "\r\n";
}

class ClosingFailure : public ::testing::Test {
  protected:
    void use(FakeHost& host, std::vector<TestFile> open_files) {
        platform::install_host(host);
        services::start_console();
        // The flags as the console decides them at start from the host's streams.
        services::console().input_redirected = !host.input_is_terminal();
        services::console().output_redirected = !host.output_is_terminal();
        files = std::move(open_files);
        close_passes = 0;
    }
    static bool all_closed() {
        for (const TestFile& file : files)
            if (file.open) return false;
        return true;
    }
};

TEST_F(ClosingFailure, ReportsAndClosesAgainWithTheNewEndCode) {
    struct Case {
        const char* name;
        std::function<void()> end;
        Error close_error;
        int status;
        std::string output;
    };
    const std::vector<Case> cases{
        {"normal", [] { services::end_program(k_end_site); }, Error::disk_full, 61,
         report("Disk full")},
        {"error", [] { services::raise_error(Error::file_not_found, k_end_site); },
         Error::device_io_error, 57, report("File not found") + report("Device I/O error")},
        {"break", [] { services::break_program(k_end_site); }, Error::disk_full, 61,
         "*Break*" + report("Disk full")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHost host(0, 0, false, false);
        use(host, {{c.close_error}, {}});
        EXPECT_EQ(testing_support::end_status(c.end), c.status);
        EXPECT_EQ(host.output, c.output);
        EXPECT_TRUE(all_closed());
        EXPECT_EQ(close_passes, 2);
    }
}

TEST_F(ClosingFailure, NormalEndAtTheConsoleThenAsksForAKey) {
    KeyWhenWaiting host(80, 25, true, true);
    use(host, {{Error::disk_full}});
    EXPECT_EQ(testing_support::end_status([] { services::end_program(k_end_site); }), 61);
    EXPECT_EQ(host.waits, 1);
}

TEST_F(ClosingFailure, FileThatNeverLetsGoStillEnds) {
    FakeHost host(0, 0, false, false);
    use(host, {{Error::disk_full, false}});
    EXPECT_EQ(testing_support::end_status([] { services::end_program(k_end_site); }), 61);
    EXPECT_LE(close_passes, 256);
}

TEST_F(ClosingFailure, QuietEndReportsNothingAndClosesTheRest) {
    FakeHost host(80, 25, true, true);
    use(host, {{Error::disk_full}, {}});
    host.pending_signal = 15;
    EXPECT_EQ(testing_support::end_status([] { services::end_on_termination_signal(); }), 143);
    EXPECT_EQ(host.output, "");
    EXPECT_TRUE(all_closed());
}

}  // namespace
