/*
 * Ends the program in each supported way against a scripted host and checks what is left behind:
 * exit status, screen output, error line, unread keys and files on disk. A test installs a host,
 * starts the console on it, and hands the ending call to end_status as a lambda, which gives back
 * the status. The host is then inspected, so each case that needs a clean record builds a new one.
 * PromptHost also logs the calls of the closing key prompt in order, and lets a test step in
 * during its pause or its wait.
 */
#include "services/program_end.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "fake_host.h"
#include "services/console.h"
#include "services/file_access.h"

namespace {

using services::Error;
using testing_support::FakeHost;
using testing_support::ProcessEnded;
namespace fs = std::filesystem;

// Records what the closing key prompt asks of the host. The user presses keys
// once the prompt waits, or a termination signal comes then.
class PromptHost : public FakeHost {
  public:
    using FakeHost::FakeHost;
    // One entry per overridden call, in call order, such as "pause 250" (milliseconds), "discard",
    // "read x" or "wait". Tests compare the whole list, so a new entry here changes what they
    // expect.
    std::vector<std::string> calls;
    // Two keys, so that a prompt taking more than one is noticed: after "read x" the y must still
    // be queued.
    std::string pressed = "xy";
    // Zero means the wait brings the keys in pressed; any other value becomes the pending signal
    // and no key is typed.
    int signal_while_waiting = 0;
    // Runs inside the pause, after it is logged and before the prompt goes on, so a test can look
    // at files or raise a signal at that moment. It may be left unset.
    std::function<void()> at_pause;
    std::string typed_after_discard;  // pasted keys that keep coming

    void pause(std::chrono::milliseconds delay) override {
        calls.push_back("pause " + std::to_string(delay.count()));
        if (at_pause) at_pause();
    }
    void discard_keys() override {
        calls.push_back("discard");
        FakeHost::discard_keys();
        type(typed_after_discard);
    }
    // The key is taken before logging because the entry depends on it. Every event other than a
    // key is logged as "read nothing".
    platform::Key read_key() override {
        platform::Key key = FakeHost::read_key();
        calls.push_back(key.event == platform::KeyEvent::key ? "read " + key.text : "read nothing");
        return key;
    }
    // Returns at once instead of blocking, having first supplied the signal or the keys, so the
    // prompt finds something when it looks again.
    void wait_for_input() override {
        calls.push_back("wait");
        if (signal_while_waiting != 0)
            pending_signal = signal_while_waiting;
        else
            type(pressed);
    }
};

// Binary mode keeps "\r\n" as written, which the comparisons rely on. A file that cannot be opened
// gives an empty string, not an error.
std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Builds the expected screen report. The address comes from address_field itself, so these
// comparisons prove the wording and the call site; the form of the address is checked by the
// AddressField tests.
std::string report(std::string_view message, services::CallSite where) {
    return "\r\n" + std::string(message) + " in module TARNVEL  at address " +
           services::address_field(where) + "\r\n";
}

const services::CallSite k_site{"services/file_access.cpp", 17};

// Each test runs in a directory of its own, so the files an end closes can be
// read back.
class ProgramEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/program_end_XXXXXX";
        // mkdtemp replaces the X characters in place, so the name has to be a writable array and
        // not a string literal.
        ASSERT_NE(mkdtemp(name), nullptr);
        directory_ = name;
        previous_ = fs::current_path();
        fs::current_path(directory_);
    }
    void TearDown() override {
        // The process leaves the directory before it is removed; otherwise the next test would
        // start in a working directory that no longer exists.
        fs::current_path(previous_);
        fs::remove_all(directory_);
    }

    // Tests read their results from the host afterwards, so it has to outlive the ending call.
    // With input_terminal true and output_terminal false, for example, only output_redirected
    // becomes true.
    static void use(FakeHost& host) {
        platform::install_host(host);
        services::start_console();
        // The flags as the console decides them at start from the host's streams.
        services::console().input_redirected = !host.input_is_terminal();
        services::console().output_redirected = !host.output_is_terminal();
    }

    // Leaves file 1 open on purpose: the end under test has to close it, after which script()
    // reads "wait 5\r\n".
    static void open_script() {
        services::open_text_output("SCRIPT.TXT", 1);
        services::write_text_line(1, "wait 5");
    }
    static std::string script() { return file_text("SCRIPT.TXT"); }

  private:
    fs::path directory_;
    fs::path previous_;
};

// The error number itself is the exit status, so 53 ends with 53. Number 8 expects the general
// text "Unprintable error" and still keeps its own status.
TEST_F(ProgramEnd, ErrorEndWritesTheReportAndExitsWithTheErrorNumber) {
    const std::map<int, std::string_view> cases{
        {53, "File not found"}, {76, "Path not found"}, {8, "Unprintable error"}};
    for (const auto& [error, message] : cases) {
        SCOPED_TRACE(error);
        FakeHost host(0, 0, false, false);
        use(host);
        EXPECT_EQ(testing_support::end_status(
                      [&] { services::raise_error(static_cast<Error>(error), k_site); }),
                  error);
        EXPECT_EQ(host.output, report(message, k_site));
    }
}

TEST(AddressField, HasTheFormAndTellsCallSitesApart) {
    const std::regex form("[0-9A-F]{4}:[0-9A-F]{4}");
    // The sites differ in the line alone (34 and 43), the file alone, or the directory alone (fade
    // and services), and one has a large line number. All ten pairs must give different fields.
    const std::vector<services::CallSite> sites{{"fade/main_sequence.cpp", 34},
                                                {"fade/main_sequence.cpp", 43},
                                                {"fade/palette.cpp", 34},
                                                {"services/palette.cpp", 34},
                                                {"services/console.cpp", 65535}};
    std::vector<std::string> fields;
    for (const auto& site : sites) {
        fields.push_back(services::address_field(site));
        EXPECT_TRUE(std::regex_match(fields.back(), form)) << fields.back();
    }
    for (std::size_t i = 0; i < fields.size(); ++i)
        for (std::size_t j = i + 1; j < fields.size(); ++j)
            EXPECT_NE(fields[i], fields[j]) << sites[i].file << ":" << sites[i].line << " and "
                                            << sites[j].file << ":" << sites[j].line;

    // The same call site gives the same field wherever the tree was built.
    EXPECT_EQ(services::address_field({"/home/a/tarnvel/src/fade/palette.cpp", 34}), fields[2]);
    EXPECT_EQ(services::address_field({"../src/fade/palette.cpp", 34}), fields[2]);
}

TEST(AddressField, EveryProgramFileHasASegmentOfItsOwn) {
    // Two steps up from this test's path lead to the root of the tree. If the compiler was given a
    // relative path, the current directory must still be the one it was compiled from.
    const fs::path sources = fs::path(__FILE__).parent_path().parent_path() / "src";
    std::map<std::string, std::string> file_of_segment;
    for (const auto& entry : fs::recursive_directory_iterator(sources)) {
        auto extension = entry.path().extension();
        if (extension != ".cpp" && extension != ".h") continue;
        std::string file = entry.path().string();
        // The four digits before the colon are compared; the line is fixed at 1 so that only the
        // file varies.
        std::string segment = services::address_field({file.c_str(), 1}).substr(0, 4);
        // emplace keeps an existing entry, so on a clash place still holds the earlier file and
        // the message names both. A newly added source file can cause such a clash.
        auto [place, added] = file_of_segment.emplace(segment, file);
        EXPECT_TRUE(added) << file << " and " << place->second << " share segment " << segment;
    }
    // Without this, a tree with few or no sources would pass with nothing compared.
    EXPECT_GT(file_of_segment.size(), 20u) << "no program files found in " << sources;
}

TEST_F(ProgramEnd, EachEndHasItsTextAndStatus) {
    struct Case {
        const char* name;
        std::function<void()> end;
        int status;
        std::string output;
        bool keys_discarded;
        std::string error_line;
    };
    // Expected only when the input ends at a key. The same error raised directly also ends with
    // 62, but puts a report on the screen and leaves the hint out.
    const std::string input_hint = " (each answer ends with a carriage return)";
    // The rows run in order in one process: a note of one end never shows in the next.
    const std::vector<Case> cases{
        {"normal", [] { services::end_program(); }, 0, "", false, ""},
        {"error", [] { services::raise_error(Error::file_not_found, k_site); }, 53,
         report("File not found", k_site), false, "tarnvel: File not found"},
        {"break", [] { services::break_program(); }, 130, "*Break*", true, ""},
        {"without a script", [] { services::end_without_script(); }, 1, "", false, ""},
        {"without a script, saying why", [] { services::end_without_script("divide by 0"); }, 1, "",
         false, "tarnvel: divide by 0"},
        {"input ends at a key", [] { services::end_at_input_end(); }, 62, "", false,
         "tarnvel: Input past end of file" + input_hint},
        {"input past end otherwise", [] { services::raise_error(Error::input_past_end, k_site); },
         62, report("Input past end of file", k_site), false, "tarnvel: Input past end of file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PromptHost host(80, 25, true, false);
        use(host);
        host.type("ab");
        EXPECT_EQ(testing_support::end_status(c.end), c.status);
        EXPECT_EQ(host.output, c.output);
        EXPECT_EQ(host.error_lines, c.error_line);
        // The "ab" typed ahead must survive every end except the break, which throws it away.
        EXPECT_EQ(host.keys.empty(), c.keys_discarded);
        // The pause marks the key prompt. The log as a whole cannot be required to be empty, since
        // a break logs a "discard" without any prompt.
        EXPECT_THAT(host.calls, ::testing::Not(::testing::Contains("pause 250")));
    }
}

TEST_F(ProgramEnd, ErrorLineNamesTheFileOpenWhenTheErrorCame) {
    FakeHost host(0, 0, false, false);
    use(host);
    open_script();
    EXPECT_EQ(testing_support::end_status([] { services::raise_error(Error::disk_full, k_site); }),
              61);
    EXPECT_EQ(host.error_lines, "tarnvel: SCRIPT.TXT: Disk full");
    EXPECT_EQ(host.output, report("Disk full", k_site)) << "the report stays as it was";

    // Cleared so that the next comparison sees the second error alone. File number 1 can be opened
    // again because the first end closed it.
    host.error_lines.clear();
    open_script();
    services::close_file(1);
    EXPECT_EQ(
        testing_support::end_status([] { services::raise_error(Error::device_io_error, k_site); }),
        57);
    EXPECT_EQ(host.error_lines, "tarnvel: Device I/O error") << "a closed file is not named";
}

TEST_F(ProgramEnd, NoKeyPromptUnlessBothStreamsAreTheConsole) {
    // The three combinations with at least one stream redirected. The fourth, both at the console,
    // is tried below with a normal end.
    const std::vector<std::pair<bool, bool>> redirected_streams{
        {true, false}, {false, true}, {false, false}};
    for (auto [input_terminal, output_terminal] : redirected_streams) {
        SCOPED_TRACE(std::to_string(input_terminal) + std::to_string(output_terminal));
        PromptHost host(80, 25, input_terminal, output_terminal);
        use(host);
        EXPECT_EQ(testing_support::end_status(
                      [] { services::raise_error(Error::file_not_found, k_site); }),
                  53);
        EXPECT_TRUE(host.calls.empty());
    }

    PromptHost console(80, 25, true, true);
    use(console);
    EXPECT_EQ(testing_support::end_status([] { services::end_program(); }), 0);
    EXPECT_TRUE(console.calls.empty()) << "a normal end asks for no key";
}

TEST_F(ProgramEnd, KeyPromptAtTheConsoleWaitsForOneFreshKey) {
    struct Case {
        const char* name;
        std::function<void()> end;
        int status;
        std::vector<std::string> first_calls;
    };
    const std::vector<Case> cases{
        {"error", [] { services::raise_error(Error::file_not_found, k_site); }, 53, {}},
        {"break", [] { services::break_program(); }, 130, {"discard"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PromptHost host(80, 25, true, true);
        use(host);
        open_script();
        std::string script_at_prompt;
        // Read during the pause, because a look after the end could not tell whether the file was
        // closed before or after the prompt.
        host.at_pause = [&] { script_at_prompt = script(); };
        host.type("ab");
        EXPECT_EQ(testing_support::end_status(c.end), c.status);
        std::vector<std::string> calls = c.first_calls;
        // The discard drops the typed "ab", so the first read finds nothing; the wait then types
        // "xy" and the next read takes x. A break has one more discard in front, before the pause.
        calls.insert(calls.end(), {"pause 250", "discard", "read nothing", "wait", "read x"});
        EXPECT_EQ(host.calls, calls);
        EXPECT_EQ(host.keys.size(), 1u) << "only one key is taken";
        EXPECT_EQ(script_at_prompt, "wait 5\r\n") << "files are closed before the prompt";
    }
}

TEST_F(ProgramEnd, RefusedWriteDuringTheEndStillEndsWithItsStatus) {
    const std::vector<std::pair<std::function<void()>, int>> cases{
        {[] { services::raise_error(Error::device_io_error, k_site); }, 57},
        {[] { services::raise_error(Error::file_not_found, k_site); }, 53},
        {[] { services::break_program(); }, 130},
    };
    for (const auto& [end, status] : cases) {
        SCOPED_TRACE(status);
        FakeHost host(0, 0, false, false);
        use(host);
        open_script();
        // Refused only once the script is open and written, so the refusal meets the end itself.
        // The status must stay that of the end, and the script must still be complete.
        host.refuse_output = true;
        EXPECT_EQ(testing_support::end_status(end), status);
        EXPECT_EQ(script(), "wait 5\r\n");
    }

    PromptHost console(80, 25, true, true);
    use(console);
    console.refuse_output = true;
    EXPECT_EQ(
        testing_support::end_status([] { services::raise_error(Error::file_not_found, k_site); }),
        53);
}

TEST_F(ProgramEnd, TerminationSignalEndsQuietlyWithFilesClosed) {
    // The status is 128 plus the signal: 15 gives 143 and 1 gives 129.
    for (auto [signal, status] : std::vector<std::pair<int, int>>{{15, 143}, {1, 129}}) {
        SCOPED_TRACE(signal);
        PromptHost host(80, 25, true, true);
        use(host);
        open_script();
        host.pending_signal = signal;
        EXPECT_EQ(testing_support::end_status([] { services::end_on_termination_signal(); }),
                  status);
        EXPECT_EQ(host.output, "");
        EXPECT_TRUE(host.calls.empty());
        EXPECT_EQ(script(), "wait 5\r\n");
    }

    // With no signal pending the call has to return and let the program go on.
    FakeHost calm(0, 0, false, false);
    use(calm);
    EXPECT_NO_THROW(services::end_on_termination_signal());
}

TEST_F(ProgramEnd, TerminationSignalDuringTheKeyPromptEndsQuietly) {
    PromptHost host(80, 25, true, true);
    use(host);
    // The signal comes in place of the key press, and its status 143 replaces the 53 of the error
    // that led to the prompt.
    host.signal_while_waiting = 15;
    EXPECT_EQ(
        testing_support::end_status([] { services::raise_error(Error::file_not_found, k_site); }),
        143);
}

// SIGTERM in the pause before the key prompt ends the run there, though
// pasted keys keep coming to be taken for the key press.
TEST_F(ProgramEnd, TerminationSignalInThePauseEndsQuietlyWhateverIsTyped) {
    PromptHost host(80, 25, true, true);
    use(host);
    // Each discard queues a fresh k, so a prompt that looked for keys before signals would accept
    // it and end with 53.
    host.typed_after_discard = "k";
    host.at_pause = [&] { host.pending_signal = 15; };
    EXPECT_EQ(
        testing_support::end_status([] { services::raise_error(Error::file_not_found, k_site); }),
        143);
    // The pause is the last call logged: the signal is noticed before the discard, so the k is
    // never even typed.
    EXPECT_EQ(host.calls, std::vector<std::string>{"pause 250"});
    EXPECT_EQ(host.error_lines, "") << "a quiet end says nothing";
}

}  // namespace
