/*
 * Tests the way a terminal's colours are asked for, read, set and given back, and the note that
 * keeps them for --reset. Answers go through a reader both whole and byte by byte, and the
 * sequences written are compared as exact strings. Slots 0 to 15 are the palette entries, 16 is
 * the default foreground and 17 the default background, in reports, change sets and notes alike.
 * The note tests build real directories and point XDG_RUNTIME_DIR or HOME at them; as the
 * environment belongs to the whole process, each change is undone when its scope ends.
 */
#include "platform/terminal_palette.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fade_files.h"
#include "platform/colour_note.h"

namespace {

using platform::PaletteAnswerReader;
using platform::ReportedColour;

// One stream of terminal input and all that the reader must have made of it once the input has
// stopped.
struct AnswerCase {
    std::string name;
    std::string bytes;
    // Entries left out must be unreported, so a colour too many fails the case as well.
    std::vector<std::pair<int, ReportedColour>> colours;  // the entries reported
    // True once all 18 questions have been passed, one fence each: sixteen entries and two default
    // colours.
    bool fenced;
    std::string other;  // what is handed on as keys
};

// The components are kept as sent, unscaled; `digits` says how many hex digits each had. 0xf with
// 1 digit and 0xff with 2 are thus both full strength.
ReportedColour rgb(std::uint16_t r, std::uint16_t g, std::uint16_t b, std::uint8_t digits) {
    return {{r, g, b}, digits};
}

// A terminal's answer to the device attributes request ESC [ c, which the colour question puts
// after each colour. Since answers come in the order of the questions, a fence shows that the
// colour before it was answered or never will be.
const std::string k_fence = "\x1b[?62;22c";

// fences(18) is a terminal that has gone through every question, fences(17) one that still owes an
// answer.
std::string fences(int count) {
    std::string out;
    for (int n = 0; n < count; ++n) out += k_fence;
    return out;
}

const std::vector<AnswerCase> k_answers{
    {"4 digits and ST, as xterm answers",
     fences(1) + "\x1b]4;1;rgb:ffff/0000/8080\x1b\\" + fences(14) +
         "\x1b]4;15;rgb:1234/abcd/ABCD\x1b\\" + k_fence + "\x1b]10;rgb:c0c0/c0c0/c0c0\x1b\\" +
         k_fence + "\x1b]11;rgb:0000/0000/0000\x1b\\" + k_fence,
     {{1, rgb(0xffff, 0, 0x8080, 4)},
      {15, rgb(0x1234, 0xabcd, 0xabcd, 4)},
      {16, rgb(0xc0c0, 0xc0c0, 0xc0c0, 4)},
      {17, rgb(0, 0, 0, 4)}},
     true,
     ""},
    {"2 digits and BEL, as tmux answers",
     "\x1b]4;0;rgb:ff/00/80\a" + fences(18),
     {{0, rgb(0xff, 0, 0x80, 2)}},
     true,
     ""},
    {"no entry number, as tmux 3.3 answers: the fences say which",
     fences(1) + "\x1b]4;rgb:1212/3434/5656\x1b\\" + fences(14) + "\x1b]4;rgb:ff/ff/ff\a" +
         fences(2) + "\x1b]4;rgb:01/02/03\a" + k_fence,
     {{1, rgb(0x1212, 0x3434, 0x5656, 4)}, {15, rgb(0xff, 0xff, 0xff, 2)}},
     true,
     ""},
    {"a bare ESC ends an answer, as old rxvt ends it",
     "\x1b]4;2;rgb:f/0/8\x1b\x1b]4;3;rgb:fff/000/888\x1b" + fences(18),
     {{2, rgb(0xf, 0, 0x8, 1)}, {3, rgb(0xfff, 0, 0x888, 3)}},
     true,
     ""},
    {"rgba: with an alpha, as older urxvt answers: the alpha is ignored",
     "\x1b]4;6;rgba:ffff/0000/8080/ffff\x1b\\\x1b]10;rgba:c0/c0/c0/80\a"
     "\x1b]4;7;rgba:ff/00/80\a\x1b]11;rgba:ff/00/80/fff\a",
     {{6, rgb(0xffff, 0, 0x8080, 4)}, {16, rgb(0xc0, 0xc0, 0xc0, 2)}},
     false,
     ""},
    {"answers in any order",
     "\x1b]4;9;rgb:01/02/03\a\x1b]4;4;rgb:04/05/06\a",
     {{4, rgb(4, 5, 6, 2)}, {9, rgb(1, 2, 3, 2)}},
     false,
     ""},
    {"the fences alone: no colours will come", fences(18), {}, true, ""},
    {"fewer fences than questions: more may come", fences(17), {}, false, ""},
    {"keys typed meanwhile are handed on in order",
     "q\x1b]4;5;rgb:00/00/00\a \x1b[C" + fences(18),
     {{5, rgb(0, 0, 0, 2)}},
     true,
     "q \x1b[C"},
    {"a broken answer is no colour and no key",
     "\x1b]4;1;rgb:ff/00\a\x1b]4;16;rgb:ff/00/00\a\x1b]4;2;rgb:ff/0/00\a\x1b]4;3;rgb:12345/0/"
     "0\a\x1b]12;rgb:ff/ff/ff\a",
     {},
     false,
     ""},
    {"a lone ESC at the end is a key once the input stops", "\x1b", {}, false, "\x1b"},
    {"an OSC past the bound is dropped unread, the answers after it kept",
     "\x1b]4;3;rgb:" + std::string(600, '1') + "/1/1\a\x1b]4;4;rgb:04/05/06\a",
     {{4, rgb(4, 5, 6, 2)}},
     false,
     ""},
    {"an OSC that never ends costs none of the answers after it",
     "\x1b]" + std::string(1 << 20, 'x') + "\x1b]4;4;rgb:04/05/06\x1b\\",
     {{4, rgb(4, 5, 6, 2)}},
     false,
     ""},
    {"a default colour's answer never takes an entry's place",
     fences(16) + "\x1b]4;rgb:01/02/03\a\x1b]10;rgb:0a/0b/0c\a",
     {{16, rgb(10, 11, 12, 2)}},
     false,
     ""},
};

// Fed whole, and fed a byte at a time (a slow link splits anything).
TEST(PaletteAnswers, TheReaderTakesWhatTerminalsReallySend) {
    for (const AnswerCase& c : k_answers) {
        for (bool bytewise : {false, true}) {
            // A new reader for each pass, so no fence count or half-read sequence carries over.
            PaletteAnswerReader reader;
            std::string other;
            if (bytewise) {
                for (char byte : c.bytes) {
                    reader.feed(std::string_view(&byte, 1));
                    // Taken after every byte and joined, so a key handed out twice or out of order
                    // shows in the comparison.
                    other += reader.take_other();
                }
            } else {
                reader.feed(c.bytes);
            }
            // An ESC at the very end may still be the start of a sequence. Only settle() says that
            // nothing follows, so it has to come before the last take_other().
            reader.settle();
            other += reader.take_other();
            const std::string name = c.name + (bytewise ? ", a byte at a time" : "");
            // Starts with every slot unreported; only the entries the case lists are filled in.
            platform::ReportedPalette expected{};
            for (const auto& [entry, colour] : c.colours)
                expected[static_cast<std::size_t>(entry)] = colour;
            EXPECT_EQ(reader.colours(), expected) << name;
            EXPECT_EQ(reader.fenced(), c.fenced) << name;
            EXPECT_EQ(other, c.other) << name;
        }
    }
}

// Full strength depends on the digits sent: one digit 8 is 8/15 of full, 136 of 255, and one digit
// 1 is 17. Going up to 16 bits a two-digit value repeats itself, 0x80 to 0x8080 and 0x01 to
// 0x0101.
TEST(PaletteAnswers, ComponentsScaleByTheirOwnDigits) {
    EXPECT_EQ(rgb(0xffff, 0x8080, 0, 4).eight_bit(), (platform::Rgb{255, 128, 0}));
    EXPECT_EQ(rgb(0xf, 0x8, 0x1, 1).eight_bit(), (platform::Rgb{255, 136, 17}));
    EXPECT_EQ(rgb(0xff, 0x80, 0x01, 2).sixteen_bit(),
              (std::array<std::uint16_t, 3>{0xffff, 0x8080, 0x0101}));
}

TEST(PaletteSequences, EachEntryIsOneSequenceEndedByST) {
    std::string out;
    // The function adds to the end of the string, hence the clear() between the checks.
    platform::append_set_colour(out, 12, platform::Rgb{255, 0, 170});
    EXPECT_EQ(out, "\x1b]4;12;rgb:ff/00/aa\x1b\\");
    out.clear();
    // The default colours have sequences of their own: slot 17 is set by OSC 11, with no entry
    // number.
    platform::append_set_colour(out, platform::k_background_slot, platform::Rgb{1, 2, 3});
    EXPECT_EQ(out, "\x1b]11;rgb:01/02/03\x1b\\");
    out.clear();
    // The Linux console's form has a fixed length and no terminator: one hex digit for the entry,
    // c for 12, then six for the colour.
    platform::append_console_set(out, 12, platform::Rgb{255, 0, 170});
    EXPECT_EQ(out, "\x1b]Pcff00aa");

    platform::ReportedPalette reported{};
    // Four digits here and two in the next entry: each must go back with the digits it came with,
    // as a detour through 8 bits would turn 1234 into another colour.
    reported[3] = rgb(0x1234, 0, 0xffff, 4);
    reported[4] = rgb(0xab, 0xcd, 0xef, 2);
    reported[platform::k_foreground_slot] = rgb(0xc0, 0xc0, 0xc0, 2);
    // Exactly what was changed goes back: the reported colours as they
    // were reported, the terminal's own defaults for the rest.
    platform::ChangedSlots changed;
    // Of these, 3, 4 and 16 have a reported colour and are set to it. 0, 15 and 17 have none, so
    // they get the reset sequences 104;0, 104;15 and 111.
    for (int slot : {0, 3, 4, 15, 16, 17}) changed.set(static_cast<std::size_t>(slot));
    EXPECT_EQ(platform::colour_restore(reported, changed, false),
              "\x1b]104;0\x1b\\\x1b]4;3;rgb:1234/0000/ffff\x1b\\\x1b]4;4;rgb:ab/cd/ef\x1b\\"
              "\x1b]104;15\x1b\\\x1b]10;rgb:c0/c0/c0\x1b\\\x1b]111\x1b\\");
    // Reported colours alone cause no output; only changed slots do.
    EXPECT_EQ(platform::colour_restore(reported, {}, false), "");
    // The console resets its whole palette with one sequence, so the reported colours play no
    // part, but without a change even that is not sent.
    EXPECT_EQ(platform::colour_restore(reported, changed, true), "\x1b]R");
    EXPECT_EQ(platform::colour_restore(reported, {}, true), "");

    const std::string query = platform::colour_question();
    // The start and the end show the pattern: each question is followed at once by the request
    // whose answer is the fence.
    EXPECT_TRUE(query.starts_with("\x1b]4;0;?\x1b\\\x1b[c\x1b]4;1;?\x1b\\\x1b[c"));
    EXPECT_TRUE(
        query.ends_with("\x1b]4;15;?\x1b\\\x1b[c\x1b]10;?\x1b\\\x1b[c\x1b]11;?\x1b\\\x1b[c"));
}

// An environment variable set for the life of the value, the old one back after.
class EnvironmentValue {
  public:
    // Only the pointer to the name is kept, so the name must outlive the object; the callers pass
    // literals. A null value removes the variable.
    EnvironmentValue(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        // Copied before the change, because setenv or unsetenv may invalidate what getenv
        // returned.
        if (old != nullptr) old_ = old;
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // A variable that was set but empty is set to empty again, and one that was unset is removed.
    ~EnvironmentValue() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    // A copy would put the old value back a second time, perhaps over a newer one.
    EnvironmentValue(const EnvironmentValue&) = delete;
    EnvironmentValue& operator=(const EnvironmentValue&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// The note a play leaves for --reset reads back as written, and is taken
// only when it is the user's own, for the user alone, and whole.
TEST(ColourNotes, ANoteReadsBackAndOnlyAPrivateWholeOneIsTaken) {
    fade_files::ScratchDirectory scratch;
    const std::filesystem::path run = scratch.path() / "run";
    std::filesystem::create_directory(run);
    ::chmod(run.c_str(), 0700);
    EnvironmentValue runtime("XDG_RUNTIME_DIR", run.c_str());
    platform::NoteDirectory directory;
    // Creates the tarnvel directory under run, where the note's path below expects it.
    ASSERT_TRUE(directory.open(true));
    const std::string path = (run / "tarnvel" / "note").string();
    platform::ColourNote note;
    // One colour of four digits and one of two, so a note that lost the digit count would not
    // compare equal.
    note.reported[3] = rgb(0x1234, 0, 0xffff, 4);
    note.reported[platform::k_background_slot] = rgb(1, 2, 3, 2);
    // Slots 0, 15 and 16 are changed without a reported colour, and the note has to keep that
    // difference too.
    for (int slot : {0, 3, 15, 16, 17}) note.changed.set(static_cast<std::size_t>(slot));
    ASSERT_TRUE(platform::write_colour_note(directory, "note", note));
    // Writing must leave nothing beside the note, such as a temporary file.
    EXPECT_EQ(fade_files::entries(run / "tarnvel"), std::vector<std::string>{"note"});
    const auto back = platform::read_colour_note(directory, "note");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->reported, note.reported);
    EXPECT_EQ(back->changed, note.changed);
    EXPECT_FALSE(back->console);

    ::chmod(path.c_str(), 0640);
    EXPECT_FALSE(platform::read_colour_note(directory, "note")) << "readable by others";
    ::chmod(path.c_str(), 0600);
    // The mode is private again by now, so these refusals come from the text: one cut off in the
    // middle of a colour, a slot past the last one (17), a wrong first line, and a raw escape byte
    // that would otherwise reach the terminal.
    for (const std::string& text :
         {std::string("tarnvel colours 1\n4;3;rgb:12/34"),
          std::string("tarnvel colours 1\nreset 18\n"), std::string("other\n"),
          std::string("tarnvel colours 1\n\x1b]4;3;rgb:1/2/3\n")}) {
        // The temporary stream closes at the end of this statement, so the text is in the file
        // before it is read.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        EXPECT_FALSE(platform::read_colour_note(directory, "note")) << text;
    }
    // The file has to go first, as a link cannot be created under a name in use.
    std::filesystem::remove(path);
    std::filesystem::create_symlink(scratch.path() / "elsewhere", path);
    std::ofstream(scratch.path() / "elsewhere") << "tarnvel colours 1\nreset 3\n";
    EXPECT_FALSE(platform::read_colour_note(directory, "note")) << "a link";
}

// One arrangement of directories and whether a note directory may be opened in it.
struct PlaceCase {
    std::string name;
    // Builds the scene under `base`; gives XDG_RUNTIME_DIR and HOME (empty: unset).
    std::function<std::pair<std::string, std::string>(const std::filesystem::path& base)> scene;
    // Names the very part that is at fault, which may lie above the directory asked for, as with
    // "open" for open/home.
    std::string refused;  // under base; empty: the place opens
};

void make_directory(const std::filesystem::path& path, unsigned mode) {
    // The umask limits the mode of a new directory, so chmod sets it exactly. It applies to the
    // last part only; parents made on the way keep their default mode.
    std::filesystem::create_directories(path);
    ::chmod(path.c_str(), mode);
}

// Another user's, when the test may give it away; else open to others.
void give_away(const std::filesystem::path& path) {
    // Only root can give a directory away. Without root the owner stays the same and write access
    // for everybody takes its place, which must be refused at the same part of the path.
    if (::geteuid() == 0)
        EXPECT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    else
        ::chmod(path.c_str(), 0777);
}

// Each scene sets just one of the two variables and breaks at most one rule, so a refusal can have
// only one reason.
const std::vector<PlaceCase> k_places{
    {"a private runtime directory",
     [](const auto& base) {
         make_directory(base / "run", 0700);
         return std::pair{(base / "run").string(), std::string()};
     },
     ""},
    {"a runtime directory others may enter",
     [](const auto& base) {
         // Others can only read and enter here, yet that is refused: a runtime directory has to be
         // private, while a home with the same mode is accepted further down.
         make_directory(base / "run", 0755);
         return std::pair{(base / "run").string(), std::string()};
     },
     "run"},
    {"a runtime directory of another user",
     [](const auto& base) {
         make_directory(base / "run", 0700);
         // Has to follow make_directory, whose chmod would take the 0777 back.
         give_away(base / "run");
         return std::pair{(base / "run").string(), std::string()};
     },
     "run"},
    {"a note directory that is a link",
     [](const auto& base) {
         make_directory(base / "run", 0700);
         // The link's target is private and the user's own, so the link itself is what gets
         // refused.
         make_directory(base / "mine", 0700);
         std::filesystem::create_directory_symlink(base / "mine", base / "run" / "tarnvel");
         return std::pair{(base / "run").string(), std::string()};
     },
     "run/tarnvel"},
    {"a note directory others may write in",
     [](const auto& base) {
         // Creates run along the way with a default mode, so run gets its 0700 separately and only
         // the group's write access to tarnvel is left to object to.
         make_directory(base / "run" / "tarnvel", 0730);
         ::chmod((base / "run").c_str(), 0700);
         return std::pair{(base / "run").string(), std::string()};
     },
     "run/tarnvel"},
    {"a home of the user's own",
     [](const auto& base) {
         make_directory(base / "home", 0755);
         return std::pair{std::string(), (base / "home").string()};
     },
     ""},
    {"a home inside a directory others may write in",
     [](const auto& base) {
         make_directory(base / "open" / "home", 0755);
         ::chmod((base / "open").c_str(), 0777);
         return std::pair{std::string(), (base / "open" / "home").string()};
     },
     "open"},
    {"a home inside another user's directory",
     [](const auto& base) {
         make_directory(base / "theirs" / "home", 0755);
         // Only the parent is given away; the home inside stays the user's own. Whoever owns the
         // parent could still rename that home and put another in its place.
         give_away(base / "theirs");
         return std::pair{std::string(), (base / "theirs" / "home").string()};
     },
     "theirs"},
    {"a cache that is a link",
     [](const auto& base) {
         make_directory(base / "home", 0755);
         make_directory(base / "mine", 0700);
         // Following this link would create mine/tarnvel, which the test looks for after every
         // case.
         std::filesystem::create_directory_symlink(base / "mine", base / "home" / ".cache");
         return std::pair{std::string(), (base / "home").string()};
     },
     "home/.cache"},
};

// The place is taken only when nobody else can swap a part of it; a refused
// place says where, and nothing is made there.
TEST(ColourNotes, ANotePlaceOpensOnlyWhenNobodyElseCanChangeIt) {
    // Under the build tree: above it only directories nobody else can write
    // in, as a home's are.
    std::string pattern =
        (std::filesystem::path(TARNVEL_BINARY).parent_path() / "note-places-XXXXXX").string();
    // mkdtemp writes the final name into the string itself, so the path below can be taken only
    // after it.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path top = pattern;
    ::chmod(top.c_str(), 0755);
    int number = 0;
    for (const PlaceCase& c : k_places) {
        // A numbered directory per case, since the scenes reuse names such as run, home and mine.
        const std::filesystem::path base = top / std::to_string(++number);
        make_directory(base, 0755);
        const auto [runtime, home] = c.scene(base);
        // The variable a scene leaves empty is removed, not set to an empty text, so the tester's
        // own runtime directory or home cannot stand in for the one under test. Both values return
        // at the end of each round.
        EnvironmentValue runtime_value("XDG_RUNTIME_DIR",
                                       runtime.empty() ? nullptr : runtime.c_str());
        EnvironmentValue home_value("HOME", home.empty() ? nullptr : home.c_str());
        platform::NoteDirectory directory;
        EXPECT_EQ(directory.open(true), c.refused.empty()) << c.name;
        EXPECT_EQ(directory.refused(), c.refused.empty() ? "" : (base / c.refused).string())
            << c.name;
        if (c.refused.empty()) {
            // With a runtime directory the notes lie directly in it; with only a home they go
            // under .cache, which is created as well.
            const std::filesystem::path made =
                runtime.empty() ? base / "home" / ".cache" / "tarnvel" : base / "run" / "tarnvel";
            struct stat found {};
            // lstat does not follow links, so a link in this place would show its own mode and
            // fail the check for 0700.
            ASSERT_EQ(::lstat(made.c_str(), &found), 0) << c.name;
            EXPECT_EQ(found.st_mode & 0777, 0700u) << c.name;
        }
        // Runs for refused cases too: nothing may have been created through a link before the
        // refusal.
        EXPECT_FALSE(std::filesystem::exists(base / "mine" / "tarnvel")) << c.name;
    }
    std::filesystem::remove_all(top);
}

}  // namespace
