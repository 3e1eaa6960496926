/*
 * Checks how a typed DOS-style name and a host current directory become a full path on drive C:,
 * or an error number. Tables of cases go through resolve_name, which applies the short 8.3 rules,
 * and resolve_long_name, which keeps components whole; both return a NameResolution holding either
 * an error or a resolved name. The current directory is passed in as a string, so the results
 * don't depend on where the test runs. Separate tests cover forbidden characters, climbing with
 * "..", and the length limit at its exact edge.
 */
#include "services/name_resolution.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "name_lengths.h"

namespace {

using services::resolve_name;

// The expected paths are spelled out from these two components, and the limit of two climbs before
// the root depends on them too. Changing it means rewriting the tables.
constexpr const char* k_home = "/home/user";

struct Case {
    const char* rule;
    std::string name;
    std::optional<std::string> current_directory;
    // 0 means the name resolves. With another value the three fields below are left empty and are
    // not compared.
    int error;
    std::string path;       // when no error
    std::string directory;  // what is left of the current directory, '/'-joined
    // Upper and lower case survive here, but the short-name rules have already been applied:
    // longnamexy is expected as longname.xy, and NAME.PALX as NAME.PAL.
    std::string typed;      // the components as typed, '|'-joined
};

// The error's number, 0 for none: the tables pin the numbers themselves.
int number(const std::optional<services::Error>& error) {
    return error ? static_cast<int>(*error) : 0;
}

// A separator is added only once there is text before it. The name "sub\" has an empty last
// component and joins to "sub|", which is how the table sees the trailing separator; a lone empty
// component joins to "", the same as no components.
std::string joined(const services::ResolvedName& name, bool typed) {
    std::string out;
    if (typed) {
        for (const auto& c : name.components) out += (out.empty() ? "" : "|") + c.as_typed;
    } else {
        for (const auto& d : name.directory) out += (out.empty() ? "" : "/") + d;
    }
    return out;
}

// Typed components are upper-cased in the path, while those from the current directory keep their
// case. Without a dot, the ninth character starts the extension, so longnamexy becomes
// LONGNAME.XY; LONGNAMEXY.PAL then meets a second dot and is error 64. Error 52 is kept for the
// empty name, and 68 for a drive, device or current directory that can't be had.
const Case k_cases[] = {
    {"empty name", "", k_home, 52, "", "", ""},
    {"relative name", "palette.pal", k_home, 0, "C:\\home\\user\\PALETTE.PAL", "home/user",
     "palette.pal"},
    {"drive given", "c:palette.pal", k_home, 0, "C:\\home\\user\\PALETTE.PAL", "home/user",
     "palette.pal"},
    {"rooted name", "C:\\pal\\x.pal", k_home, 0, "C:\\PAL\\X.PAL", "", "pal|x.pal"},
    {"current directory at the root", "x", std::string("/"), 0, "C:\\X", "", "x"},
    {"slashes kept as typed", "a/b\\c", k_home, 0, "C:\\home\\user\\A/B\\C", "home/user", "a|b|c"},
    {"rooted with a slash", "/x", k_home, 0, "C:/X", "", "x"},
    {"another drive", "D:X.PAL", k_home, 68, "", "", ""},
    {"another drive, rooted", "a:\\X.PAL", k_home, 68, "", "", ""},
    {"no current directory", "X.PAL", std::nullopt, 68, "", "", ""},
    {"rooted needs no current directory", "\\X.PAL", std::nullopt, 0, "C:\\X.PAL", "", "X.PAL"},
    {"device", "CONS:", k_home, 68, "", "", ""},
    {"device in lower case", "lpt1:anything", k_home, 68, "", "", ""},
    {"device name without its colon", "PIPE", k_home, 0, "C:\\home\\user\\PIPE", "home/user",
     "PIPE"},
    {"ninth character starts the extension", "longnamexy", k_home, 0, "C:\\home\\user\\LONGNAME.XY",
     "home/user", "longname.xy"},
    {"ninth character, then a dot", "LONGNAMEXY.PAL", k_home, 64, "", "", ""},
    {"eight characters and a dot", "LONGNAME.PAL", k_home, 0, "C:\\home\\user\\LONGNAME.PAL",
     "home/user", "LONGNAME.PAL"},
    {"extension cut to three", "NAME.PALX", k_home, 0, "C:\\home\\user\\NAME.PAL", "home/user",
     "NAME.PAL"},
    {"second dot", "A.B.C", k_home, 64, "", "", ""},
    {"second dot after a cut extension", "NAME.PALX.Y", k_home, 64, "", "", ""},
    {"a dot at the end", "NAME.", k_home, 0, "C:\\home\\user\\NAME.", "home/user", "NAME."},
    {"high bytes pass, not upper-cased", "\x81x.pal", k_home, 0, "C:\\home\\user\\\x81X.PAL",
     "home/user", "\x81x.pal"},
    {"single dot dropped", ".\\x", k_home, 0, "C:\\home\\user\\X", "home/user", "x"},
    {"two dots drop a typed component", "a\\..\\b", k_home, 0, "C:\\home\\user\\B", "home/user",
     "b"},
    {"two dots climb the current directory", "..\\x.pal", k_home, 0, "C:\\home\\X.PAL", "home",
     "x.pal"},
    {"two dots climb to the root", "..\\..\\x", k_home, 0, "C:\\X", "", "x"},
    {"two dots past the root, relative", "..\\..\\..\\x", k_home, 64, "", "", ""},
    {"two dots past the root, rooted", "\\..\\x", k_home, 64, "", "", ""},
    {"dot and a letter", ".x", k_home, 64, "", "", ""},
    {"three dots", "a\\...\\b", k_home, 64, "", "", ""},
    {"two dots and a letter", "..x", k_home, 64, "", "", ""},
    {"trailing separator names a directory", "sub\\", k_home, 0, "C:\\home\\user\\SUB\\",
     "home/user", "sub|"},
    {"drive alone names the current directory", "C:", k_home, 0, "C:\\home\\user\\", "home/user",
     ""},
    {"asterisk in the last component", "A*.PAL", k_home, 64, "", "", ""},
    {"question mark in the last component", "dir\\A?", k_home, 64, "", "", ""},
    {"wildcard in a directory passes", "*\\x", k_home, 0, "C:\\home\\user\\*\\X", "home/user",
     "*|x"},
    {"space passes", "a b", k_home, 0, "C:\\home\\user\\A B", "home/user", "a b"},
};

TEST(NameResolution, FollowsTheRules) {
    for (const Case& c : k_cases) {
        SCOPED_TRACE(c.rule);
        services::NameResolution r = resolve_name(c.name, c.current_directory);
        EXPECT_EQ(number(r.error), c.error);
        // Checking r.error as well keeps a case that failed unexpectedly from also comparing a
        // name that was not resolved.
        if (c.error != 0 || r.error) continue;
        EXPECT_EQ(r.name.path, c.path);
        EXPECT_EQ(joined(r.name, false), c.directory);
        EXPECT_EQ(joined(r.name, true), c.typed);
    }
}

TEST(NameResolution, ForbiddenCharactersAreBadNames) {
    std::string forbidden = "\"+,:;<=>[]|\x01\x1f";
    // The zero byte is appended by itself because building the string from a literal stops at the
    // first one.
    forbidden += '\0';
    for (char c : forbidden) {
        SCOPED_TRACE(static_cast<int>(c));
        // With two letters in front, the colon can't be taken for a drive letter's, so it is
        // tested as a plain forbidden character.
        EXPECT_EQ(resolve_name(std::string("ab") + c + "d", std::string(k_home)).error,
                  services::Error::bad_file_name);
        // The same character is refused in a directory component too, unlike the wildcards, which
        // k_cases lets through there.
        EXPECT_EQ(resolve_name(std::string("ab") + c + "\\x", std::string(k_home)).error,
                  services::Error::bad_file_name);
    }
}

TEST(NameResolution, RelativeNamesSayHowFarTheyClimb) {
    struct Case {
        std::string name;
        bool relative;
        std::size_t levels_up;
    };
    // A typed component absorbs one ".." before the climb counts: in a\..\..\x the first cancels
    // a, and the second leaves the current directory, giving 1. Rooted names report 0 levels, with
    // or without a drive.
    const Case cases[] = {
        {"x.pal", true, 0},        {"..\\x.pal", true, 1},  {"..\\..\\x", true, 2},
        {"a\\..\\..\\x", true, 1}, {"\\home\\x", false, 0}, {"C:/x", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services::NameResolution r = resolve_name(c.name, std::string(k_home));
        ASSERT_FALSE(r.error);
        EXPECT_EQ(r.name.relative, c.relative);
        EXPECT_EQ(r.name.levels_up, c.levels_up);
    }
}

// The host's own spelling: only the drive, the separators, "." and ".."
// are read; every component is kept whole.
TEST(NameResolution, LongNamesKeepEachComponentAsTyped) {
    const std::string long_component(200, 'n');
    // These rows use the outer Case and the same columns, but nothing is upper-cased, cut or given
    // a dot. The byte-0 row passes an explicit length so that the text after the zero stays in the
    // name.
    const Case cases[] = {
        {"long name", "my_sunset.pal", k_home, 0, "C:\\home\\user\\my_sunset.pal", "home/user",
         "my_sunset.pal"},
        {"in a directory", "palettes/sunset-v2.pal", k_home, 0,
         "C:\\home\\user\\palettes/sunset-v2.pal", "home/user", "palettes|sunset-v2.pal"},
        {"drive and backslash", "c:\\pal\\Long Name.pal", k_home, 0, "C:\\pal\\Long Name.pal", "",
         "pal|Long Name.pal"},
        {"climbing", "..\\sunset-v2.pal", k_home, 0, "C:\\home\\sunset-v2.pal", "home",
         "sunset-v2.pal"},
        {"dots and characters the short names refuse", ".\\.hidden+x;y,z", k_home, 0,
         "C:\\home\\user\\.hidden+x;y,z", "home/user", ".hidden+x;y,z"},
        {"no length limit", long_component, k_home, 0, "C:\\home\\user\\" + long_component,
         "home/user", long_component},
        {"another drive", "D:my_sunset.pal", k_home, 68, "", "", ""},
        {"device", "CONS:my_sunset.pal", k_home, 68, "", "", ""},
        {"past the root", "\\..\\my_sunset.pal", k_home, 64, "", "", ""},
        {"a byte 0", std::string("my\0sunset", 10), k_home, 64, "", "", ""},
        {"empty", "", k_home, 52, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        services::NameResolution r = services::resolve_long_name(c.name, c.current_directory);
        EXPECT_EQ(number(r.error), c.error);
        if (c.error != 0 || r.error) continue;
        EXPECT_EQ(r.name.path, c.path);
        EXPECT_EQ(joined(r.name, false), c.directory);
        EXPECT_EQ(joined(r.name, true), c.typed);
    }
}

using testing_support::name_of_length;

TEST(NameResolution, PathLimitCountsDriveAndTypedPart) {
    std::string home(k_home);
    // "C:" and a rooted name: 129 characters in all are allowed.
    EXPECT_FALSE(resolve_name("\\" + name_of_length(126), home).error);
    // Two characters for the drive, one backslash and 127 more make 130, one over the limit.
    EXPECT_EQ(resolve_name("\\" + name_of_length(127), home).error, services::Error::bad_file_name);
    // 129 characters as typed, but the ninth-character dot makes 130.
    EXPECT_EQ(resolve_name("\\" + name_of_length(116) + "\\ABCDEFGHI", home).error,
              services::Error::bad_file_name);
    // A relative name: the current directory counts as one backslash.
    EXPECT_FALSE(resolve_name(name_of_length(126), home).error);
    // The uncounted directory still costs its one backslash, so the limit falls at the same typed
    // length as for a rooted name.
    EXPECT_EQ(resolve_name(name_of_length(127), home).error, services::Error::bad_file_name);
}

TEST(NameResolution, DeepCurrentDirectoryStillResolvesRelativeNames) {
    std::string deep;
    // Each round adds 34 characters, 340 in all, so counting the directory's real length would
    // refuse even a short name.
    for (int i = 0; i < 10; ++i) deep += "/a-directory-name-of-some-length-" + std::to_string(i);
    ASSERT_GT(deep.size(), 300u);

    services::NameResolution r = resolve_name("palette.pal", deep);
    ASSERT_FALSE(r.error);
    EXPECT_EQ(r.name.directory.size(), 10u);
    // The tail shows the last directory component joined to the upper-cased typed name, with
    // nothing shortened to fit.
    EXPECT_TRUE(r.name.path.ends_with("-9\\PALETTE.PAL"));

    EXPECT_FALSE(resolve_name(name_of_length(126), deep).error);
    EXPECT_EQ(resolve_name(name_of_length(127), deep).error, services::Error::bad_file_name);
    // Climbing into the current directory takes a level off and adds nothing.
    EXPECT_FALSE(resolve_name("..\\" + name_of_length(126), deep).error);
    // The ".." and its separator are not counted, so 127 characters are one too many here just as
    // they are without the climb.
    EXPECT_EQ(resolve_name("..\\" + name_of_length(127), deep).error,
              services::Error::bad_file_name);
    // A typed component dropped again leaves no count behind.
    EXPECT_FALSE(resolve_name("x\\..\\" + name_of_length(126), deep).error);
}

}  // namespace
