// The real program, run as a user with redirected streams would run it:
// answers from a file on standard input, standard output to a file.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "fade_files.h"
#include "process_runner.h"

namespace {

namespace fs = std::filesystem;
using fade_files::asked;
using fade_files::read_file;
using fade_files::write_file;
using ::testing::ElementsAre;

struct Ended {
    int status;
    std::string output;
};

class WholeRun : public ::testing::Test {
  protected:
    // The program's working directory holds only the files the run makes or
    // is given; the answers live beside it.
    void SetUp() override { fs::create_directory(work_); }

    // Runs the program to its end with the given answers as its standard input. A death by signal
    // is recorded here with EXPECT, since ASSERT cannot be used in a function that returns a
    // value, so the caller still gets the status and output to compare.
    Ended run(const std::string& answers) {
        const fs::path answers_file = scratch_.path() / "answers";
        write_file(answers_file, answers);
        testing_support::ProcessSetup setup;
        // Opened here and closed below only after run_process has returned, so the descriptor
        // stays valid for the whole run.
        setup.input = testing_support::Stream::of_descriptor(
            ::open(answers_file.c_str(), O_RDONLY | O_CLOEXEC));
        setup.directory = work_;
        const testing_support::ProcessResult result = testing_support::run_process(setup);
        ::close(setup.input.fd);
        EXPECT_EQ(result.signal, 0) << "ended by signal " << result.signal;
        return {result.status, result.out};
    }

    void write_palettes() {
        write_file(work_ / "SRC.PAL", fade_files::worked_example_source());
        write_file(work_ / "DST.PAL", fade_files::worked_example_target());
    }

    fade_files::ScratchDirectory scratch_;
    // Built from scratch_, so it must stay declared after it. This is only the path; SetUp makes
    // the directory.
    fs::path work_ = scratch_.path() / "work";
};

TEST_F(WholeRun, WorkedExample) {
    write_palettes();
    // Names and numbers end with a carriage return, but the choice is a single key: "1" is
    // followed at once by DST.PAL, then 2 steps, a wait of 10 and the output name.
    const Ended ended = run("SRC.PAL\r1DST.PAL\r2\r10\rOUT.TXT\r");
    EXPECT_EQ(ended.status, 0);
    EXPECT_EQ(ended.output, fade_files::worked_example_transcript("OUT.TXT"));
    EXPECT_EQ(read_file(work_ / "OUT.TXT"), fade_files::worked_example_script());
    // ElementsAre compares the whole list in order, so a stray file left by the run fails it too.
    EXPECT_THAT(fade_files::entries(work_), ElementsAre("DST.PAL", "OUT.TXT", "SRC.PAL"));
}

TEST_F(WholeRun, ScriptNamedAfterAPaletteReplacesItAfterReading) {
    for (const char* palette : {"SRC.PAL", "DST.PAL"}) {
        SCOPED_TRACE(palette);
        // Written anew on each pass, because the pass before left a script in place of one
        // palette.
        write_palettes();
        const Ended ended = run(std::string("SRC.PAL\r1DST.PAL\r2\r10\r") + palette + "\r");
        EXPECT_EQ(ended.status, 0);
        EXPECT_EQ(ended.output, fade_files::worked_example_transcript(palette));
        EXPECT_EQ(read_file(work_ / palette), fade_files::worked_example_script());
        EXPECT_THAT(fade_files::entries(work_), ElementsAre("DST.PAL", "SRC.PAL"));
    }
}

TEST_F(WholeRun, EscAtTheChoiceEndsBeforeAnyFileIsTouched) {
    // The literal is split after \x1b because a hex escape takes in all hex digits that follow,
    // and the 2 would become part of it.
    const Ended ended =
        run("NONE.PAL\r\x1b"
            "2\r10\rOUT.TXT\r");
    EXPECT_EQ(ended.status, 1);
    // NONE.PAL does not exist, yet no error is expected: the output stops at the choice and the
    // answers after Esc go unused.
    EXPECT_EQ(ended.output, fade_files::k_start_screen + asked(fade_files::k_from, "NONE.PAL") +
                                fade_files::k_choice);
    EXPECT_TRUE(fade_files::entries(work_).empty());
}

struct ZeroSteps {
    const char* answer;
    const char* output_name;
    bool output_exists;
};

TEST_F(WholeRun, ZeroStepsIsRefusedBeforeTheOutputIsTouched) {
    // An empty answer counts as zero steps, just as "0" does.
    for (const ZeroSteps& c : {ZeroSteps{"0", "NEW.TXT", false}, ZeroSteps{"", "OLD.TXT", true}}) {
        SCOPED_TRACE(c.output_name);
        write_palettes();
        if (c.output_exists) write_file(work_ / c.output_name, "keep\r\n");
        const Ended ended =
            run(std::string("SRC.PAL\r2") + c.answer + "\r10\r" + c.output_name + "\r");
        EXPECT_EQ(ended.status, 1);
        // The wait and the file name are still asked for; the refusal comes only after the last
        // answer.
        EXPECT_EQ(ended.output, fade_files::k_start_screen + asked(fade_files::k_from, "SRC.PAL") +
                                    fade_files::k_choice + asked(fade_files::k_steps, c.answer) +
                                    asked(fade_files::k_wait, "10") +
                                    asked(fade_files::k_save, c.output_name) + "divide by 0\r\n");
        if (c.output_exists)
            EXPECT_EQ(read_file(work_ / c.output_name), "keep\r\n");
        else
            EXPECT_FALSE(fs::exists(work_ / c.output_name));
    }
}

}  // namespace
