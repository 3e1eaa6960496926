/*
 * Feeds terminal bytes to a KeyDecoder and checks the keys it gives back. Each feed and expire is
 * handed its time, so waits are tested without sleeping. Decoded keys queue until take_key removes
 * them, while an unfinished sequence or character stays pending under a deadline; later bytes may
 * complete it, and once the deadline passes it is settled as it stands or dropped. A key is a
 * string: one byte for a character, or a zero byte and a code for other keys.
 */
#include "platform/keys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using platform::KeyDecoder;
using namespace std::chrono_literals;

// Times matter only as distances from this start. The 20ms and 30ms steps below rely on
// sequence_wait lying between the two.
const KeyDecoder::Clock::time_point t0{};

// The braces build the string from separate characters, so the leading zero byte is kept; read as
// a C string, the text would end there.
std::string ext(int code) {
    return std::string{'\0', static_cast<char>(code)};
}

// Empties the queue, so a second call returns only keys decoded since the first.
std::vector<std::string> take_all(KeyDecoder& decoder) {
    std::vector<std::string> keys;
    while (auto key = decoder.take_key()) keys.push_back(*key);
    return keys;
}

// Bytes arriving together, and everything decoded once no more can come.
std::vector<std::string> decode(std::string_view bytes) {
    KeyDecoder decoder;
    decoder.feed(bytes, t0);
    // At exactly the deadline the wait counts as over, so a lone Esc comes out here instead of
    // staying pending.
    decoder.expire(t0 + KeyDecoder::sequence_wait);
    return take_all(decoder);
}

using Keys = std::vector<std::string>;

TEST(KeyTables, EveryKeyOfEveryDialectDecodesToItsKeyAndEndsWhereItShould) {
    for (const auto& dialect : platform::key_dialects()) {
        for (const auto& sequence : dialect.sequences) {
            SCOPED_TRACE(std::string(dialect.name) + ": " + std::string(sequence.bytes.substr(1)));
            KeyDecoder decoder;
            decoder.feed(sequence.bytes, t0);
            EXPECT_FALSE(decoder.deadline()) << "waits for more after a whole sequence";
            EXPECT_EQ(take_all(decoder), Keys{std::string(sequence.key)});
            // The x must come out as its own key, which shows that the sequence took no byte too
            // many.
            EXPECT_EQ(decode(std::string(sequence.bytes) + "x"),
                      (Keys{std::string(sequence.key), "x"}));
        }
    }
}

TEST(KeyTables, EverySequenceSplitAcrossTwoReadsIsStillOneKey) {
    for (const auto& dialect : platform::key_dialects()) {
        for (const auto& sequence : dialect.sequences) {
            // The cut leaves at least one byte on each side, so the first part is unfinished and
            // must give a deadline but no key.
            for (std::size_t cut = 1; cut < sequence.bytes.size(); ++cut) {
                SCOPED_TRACE(std::string(sequence.bytes.substr(1)) + " cut at " +
                             std::to_string(cut));
                KeyDecoder decoder;
                decoder.feed(sequence.bytes.substr(0, cut), t0);
                EXPECT_FALSE(decoder.key_ready());
                EXPECT_EQ(decoder.deadline(), t0 + KeyDecoder::sequence_wait);
                decoder.feed(sequence.bytes.substr(cut), t0 + 20ms);
                EXPECT_EQ(take_all(decoder), Keys{std::string(sequence.key)});
            }
        }
    }
}

TEST(KeyTables, NoSequenceIsListedTwiceOrStartsAnother) {
    std::set<std::string_view> all;
    for (const auto& dialect : platform::key_dialects())
        for (const auto& sequence : dialect.sequences)
            EXPECT_TRUE(all.insert(sequence.bytes).second) << sequence.bytes.substr(1);
    // If one sequence began another, its last byte could not settle it: the decoder would have to
    // wait for more or cut the longer one short. Comparing all pairs also finds such clashes
    // between dialects.
    for (auto a : all)
        for (auto b : all)
            EXPECT_FALSE(a != b && b.starts_with(a)) << a.substr(1) << " starts " << b.substr(1);
}

struct KnownKey {
    const char* name;
    std::string_view bytes;
    std::string key;
};

// Written out apart from the tables, so that a wrong table row shows.
TEST(KeyTables, TerminalsSendThePcKeysTheyNameOnTheirKeycaps) {
    // Different forms meet in one code: Ctrl+F1 is 94 both from xterm's \x1b[1;5P and from rxvt's
    // \x1b[11^. The Linux console's F1, \x1b[[A, differs from Up, \x1b[A, by a single bracket.
    const KnownKey cases[] = {
        {"xterm F1", "\x1bOP", ext(59)},
        {"xterm F4", "\x1bOS", ext(62)},
        {"VT220 F1", "\x1b[11~", ext(59)},
        {"F5", "\x1b[15~", ext(63)},
        {"F10", "\x1b[21~", ext(68)},
        {"F11", "\x1b[23~", ext(133)},
        {"F12", "\x1b[24~", ext(134)},
        {"Linux console F1", "\x1b[[A", ext(59)},
        {"Linux console F5", "\x1b[[E", ext(63)},
        {"xterm Shift+F1", "\x1b[1;2P", ext(84)},
        {"xterm Shift+F10", "\x1b[21;2~", ext(93)},
        {"xterm Ctrl+F1", "\x1b[1;5P", ext(94)},
        {"xterm Ctrl+F10", "\x1b[21;5~", ext(103)},
        {"xterm Alt+F1", "\x1b[1;3P", ext(104)},
        {"xterm Alt+F10", "\x1b[21;3~", ext(113)},
        {"xterm Shift+F11", "\x1b[23;2~", ext(135)},
        {"xterm Shift+F12", "\x1b[24;2~", ext(136)},
        {"xterm Ctrl+F11", "\x1b[23;5~", ext(137)},
        {"xterm Ctrl+F12", "\x1b[24;5~", ext(138)},
        {"xterm Alt+F11", "\x1b[23;3~", ext(139)},
        {"xterm Alt+F12", "\x1b[24;3~", ext(140)},
        {"rxvt Shift+F3", "\x1b[25~", ext(86)},
        {"rxvt Shift+F10", "\x1b[34~", ext(93)},
        {"rxvt Shift+F12", "\x1b[24$", ext(136)},
        {"rxvt Ctrl+F1", "\x1b[11^", ext(94)},
        {"rxvt Ctrl+F6", "\x1b[17^", ext(99)},
        {"rxvt Ctrl+F12", "\x1b[24^", ext(138)},
        {"rxvt Alt+F1", "\x1b\x1b[11~", ext(104)},
        {"rxvt Alt+F12", "\x1b\x1b[24~", ext(140)},
        {"Home", "\x1b[H", ext(71)},
        {"Home in application mode", "\x1bOH", ext(71)},
        {"VT220 Home", "\x1b[1~", ext(71)},
        {"rxvt Home", "\x1b[7~", ext(71)},
        {"Up", "\x1b[A", ext(72)},
        {"Up in application mode", "\x1bOA", ext(72)},
        {"PgUp", "\x1b[5~", ext(73)},
        {"Left", "\x1b[D", ext(75)},
        {"Right", "\x1b[C", ext(77)},
        {"End", "\x1b[F", ext(79)},
        {"VT220 End", "\x1b[4~", ext(79)},
        {"rxvt End", "\x1b[8~", ext(79)},
        {"Down", "\x1b[B", ext(80)},
        {"PgDn", "\x1b[6~", ext(81)},
        {"Ins", "\x1b[2~", ext(82)},
        {"Del", "\x1b[3~", ext(83)},
        {"xterm Ctrl+Left", "\x1b[1;5D", ext(115)},
        {"xterm Ctrl+Right", "\x1b[1;5C", ext(116)},
        {"xterm Ctrl+End", "\x1b[1;5F", ext(117)},
        {"xterm Ctrl+PgDn", "\x1b[6;5~", ext(118)},
        {"xterm Ctrl+Home", "\x1b[1;5H", ext(119)},
        {"xterm Ctrl+PgUp", "\x1b[5;5~", ext(132)},
        {"rxvt Ctrl+Left", "\x1bOd", ext(115)},
        {"rxvt Ctrl+Right", "\x1bOc", ext(116)},
        {"rxvt Ctrl+End", "\x1b[8^", ext(117)},
        {"rxvt Ctrl+Home", "\x1b[7^", ext(119)},
        {"rxvt Ctrl+PgUp", "\x1b[5^", ext(132)},
        {"rxvt Shift+Ins", "\x1b[2$", ext(82)},
        {"rxvt Shift+Left", "\x1b[d", ext(75)},
        {"xterm Shift+Left", "\x1b[1;2D", ext(75)},
        {"Shift+Tab", "\x1b[Z", ext(15)},
        {"keypad Enter in application mode", "\x1bOM", "\r"},
        {"keypad 7 in application mode", "\x1bOw", "7"},
    };
    for (const auto& c : cases) EXPECT_EQ(decode(c.bytes), Keys{c.key}) << c.name;
}

struct ModifierForms {
    const char* name;
    std::string before;  // the form up to xterm's modifier parameter
    char last;           // the byte after it
    std::string shift, alt, ctrl;
};

// xterm's parameter is 2 for Shift, 3 for Alt, 5 for Ctrl, and 4, 6, 7 or 8
// for two or three of them at once, which no PC key matches.
TEST(KeyTables, EachXtermModifierFormGivesThePcKeyOfThatModifierOrNothing) {
    const ModifierForms cases[] = {
        {"Up", "\x1b[1;", 'A', ext(72), "", ""},
        {"Down", "\x1b[1;", 'B', ext(80), "", ""},
        {"Right", "\x1b[1;", 'C', ext(77), "", ext(116)},
        {"Left", "\x1b[1;", 'D', ext(75), "", ext(115)},
        {"Home", "\x1b[1;", 'H', ext(71), "", ext(119)},
        {"End", "\x1b[1;", 'F', ext(79), "", ext(117)},
        {"VT220 Home", "\x1b[1;", '~', ext(71), "", ext(119)},
        {"Ins", "\x1b[2;", '~', ext(82), "", ""},
        {"Del", "\x1b[3;", '~', ext(83), "", ""},
        {"VT220 End", "\x1b[4;", '~', ext(79), "", ext(117)},
        {"PgUp", "\x1b[5;", '~', ext(73), "", ext(132)},
        {"PgDn", "\x1b[6;", '~', ext(81), "", ext(118)},
        {"F1", "\x1b[1;", 'P', ext(84), ext(104), ext(94)},
        {"F4", "\x1b[1;", 'S', ext(87), ext(107), ext(97)},
        {"F5", "\x1b[15;", '~', ext(88), ext(108), ext(98)},
        {"F8", "\x1b[19;", '~', ext(91), ext(111), ext(101)},
        {"F10", "\x1b[21;", '~', ext(93), ext(113), ext(103)},
        {"F11", "\x1b[23;", '~', ext(135), ext(139), ext(137)},
        {"F12", "\x1b[24;", '~', ext(136), ext(140), ext(138)},
    };
    for (const auto& c : cases) {
        // For Left, parameter 5 builds \x1b[1;5D and expects 115, while 6, Ctrl with Shift,
        // expects no key but the x.
        for (char parameter = '2'; parameter <= '8'; ++parameter) {
            std::string key = parameter == '2'   ? c.shift
                              : parameter == '3' ? c.alt
                              : parameter == '5' ? c.ctrl
                                                 : "";
            Keys expected = key.empty() ? Keys{"x"} : Keys{key, "x"};
            EXPECT_EQ(decode(c.before + parameter + c.last + "x"), expected)
                << c.name << " with modifier parameter " << parameter;
        }
    }
}

TEST(KeyDecoder, KeysWithACharacterCodeAreThatCharacter) {
    EXPECT_EQ(decode("a1 ~"), (Keys{"a", "1", " ", "~"}));
    EXPECT_EQ(decode("\r"), Keys{"\r"});
    EXPECT_EQ(decode("\t"), Keys{"\t"});
    EXPECT_EQ(decode("\x03"), Keys{"\x03"}) << "Ctrl+C is a character, not a signal";
    EXPECT_EQ(decode("\x1c\x1d\x1e\x1f"), (Keys{"\x1c", "\x1d", "\x1e", "\x1f"}));
    EXPECT_EQ(decode("\x7f"), Keys{"\b"}) << "DEL from the Backspace key is Backspace";
    EXPECT_EQ(decode("\b"), Keys{"\b"});
    // The length is given because a view made from the literal alone would stop at the zero byte
    // and be empty.
    EXPECT_EQ(decode(std::string_view("\0", 1)), Keys{ext(3)}) << "NUL is Ctrl+2";
}

TEST(KeyDecoder, KeysComeOutInTheOrderTyped) {
    EXPECT_EQ(decode("a\x1b[Ab\x1bOP\x1b[[Bc"), (Keys{"a", ext(72), "b", ext(59), ext(60), "c"}));
}

TEST(KeyDecoder, EscAloneIsEscOnceTheWaitForMoreHasRunOut) {
    KeyDecoder decoder;
    decoder.feed("\x1b", t0);
    EXPECT_EQ(decoder.deadline(), t0 + KeyDecoder::sequence_wait);
    // One millisecond short of the deadline Esc must still be pending, since it could yet begin a
    // sequence.
    decoder.expire(t0 + KeyDecoder::sequence_wait - 1ms);
    EXPECT_FALSE(decoder.key_ready());
    decoder.expire(t0 + KeyDecoder::sequence_wait);
    EXPECT_EQ(take_all(decoder), Keys{"\x1b"});
    EXPECT_FALSE(decoder.deadline());
}

TEST(KeyDecoder, EscFollowedByAKeyInTimeIsAltWithThatKey) {
    KeyDecoder decoder;
    decoder.feed("\x1b", t0);
    decoder.feed("x", t0 + 10ms);
    EXPECT_EQ(take_all(decoder), Keys{ext(45)});
}

TEST(KeyDecoder, AKeyAfterTheWaitIsItsOwnKeyAfterEsc) {
    KeyDecoder decoder;
    decoder.feed("\x1b", t0);
    // No expire is called: feed itself must settle the overdue Esc before taking the new byte, or
    // the two would become Alt+X, 45.
    decoder.feed("x", t0 + 40ms);
    EXPECT_EQ(take_all(decoder), (Keys{"\x1b", "x"}));
    // Within the wait these bytes would be Up, 72; 30ms apart they are three keys.
    decoder.feed("\x1b", t0 + 100ms);
    decoder.feed("[A", t0 + 130ms);
    EXPECT_EQ(take_all(decoder), (Keys{"\x1b", "[", "A"}));
}

TEST(KeyDecoder, AltWithALetterDigitMinusOrEqualsHasItsCode) {
    // Some literals are split because a hex escape takes in the hex digits that follow it: \x1ba
    // would be one character, not Esc and a. Case makes no difference, so q and Q are both 16, and
    // 0 comes after 9, at 129.
    const std::pair<std::string_view, int> cases[] = {
        {"\x1bq", 16},
        {"\x1bQ", 16},
        {"\x1bp", 25},
        {"\x1b"
         "a",
         30},
        {"\x1bl", 38},
        {"\x1bz", 44},
        {"\x1bm", 50},
        {"\x1b"
         "1",
         120},
        {"\x1b"
         "9",
         128},
        {"\x1b"
         "0",
         129},
        {"\x1b-", 130},
        {"\x1b=", 131},
    };
    for (auto [bytes, code] : cases) EXPECT_EQ(decode(bytes), Keys{ext(code)}) << bytes.substr(1);
}

TEST(KeyDecoder, AltWithOAndBracketAreToldFromSequencesByTheWait) {
    // O and [ can both go on to a sequence, as in \x1bOP, and count as Alt only when nothing
    // follows. Alt+O is 24; Alt+[ has no code, so nothing comes out.
    EXPECT_EQ(decode("\x1bO"), Keys{ext(24)});
    EXPECT_EQ(decode("\x1b["), Keys{});
}

TEST(KeyDecoder, AltWithAKeyThatHasNoPcCodeGivesNothing) {
    // The whole pair is used up, not just the Esc, so the character does not appear as if typed
    // alone. For e acute that means both bytes of its UTF-8 form.
    EXPECT_EQ(decode("\x1b;x"), Keys{"x"});
    EXPECT_EQ(decode("\x1b\x7fx"), Keys{"x"}) << "Alt+Backspace";
    EXPECT_EQ(decode("\x1b\rx"), Keys{"x"}) << "Alt+Enter";
    EXPECT_EQ(decode("\x1b\xc3\xa9x"), Keys{"x"}) << "Alt+e acute";
    EXPECT_EQ(decode("\x1b\x1b[Ax"), Keys{"x"}) << "rxvt Alt+Up";
}

TEST(KeyDecoder, EscTwiceIsEscTwice) {
    // A second Esc may begin a form such as rxvt's \x1b\x1b[11~, so the pair has to wait. When x
    // follows instead, the first Esc stands alone and the second joins x as Alt+X.
    EXPECT_EQ(decode("\x1b\x1b"), (Keys{"\x1b", "\x1b"}));
    EXPECT_EQ(decode("\x1b\x1bx"), (Keys{"\x1b", ext(45)}));
}

TEST(KeyDecoder, SequencesThatNameNoKeyVanishWhole) {
    // An unknown sequence must be read to its last byte, or the tail of \x1b[1;6D would appear as
    // typed characters. The $ has to end its sequence as ~ does; otherwise the x after \x1b[9$
    // would be taken as the ending.
    const std::pair<const char*, std::string_view> cases[] = {
        {"unknown tilde key", "\x1b[99~"},
        {"Ctrl+Shift+Left", "\x1b[1;6D"},
        {"Alt+Left", "\x1b[1;3D"},
        {"Ctrl+Up", "\x1b[1;5A"},
        {"Ctrl+Del", "\x1b[3;5~"},
        {"a report with private parameters", "\x1b[?1;2c"},
        {"a mouse report", "\x1b[<0;10;5M"},
        {"rxvt Ctrl+Up", "\x1bOa"},
        {"unknown rxvt Shift form", "\x1b[9$"},
        {"SS3 with a parameter", "\x1bO5P"},
        {"keypad 5 on the Linux console", "\x1b[G"},
    };
    for (auto [name, bytes] : cases) EXPECT_EQ(decode(std::string(bytes) + "x"), Keys{"x"}) << name;
}

TEST(KeyDecoder, ABrokenSequenceEndsBeforeTheByteThatCannotBelongToIt) {
    // A return or an Esc cannot continue a sequence, so the half before it is dropped and that
    // byte is read afresh. After \x1bO the half is itself a key, Alt+O, and comes out before Down.
    EXPECT_EQ(decode("\x1b[1;\rx"), (Keys{"\r", "x"}));
    EXPECT_EQ(decode("\x1b[1\x1b[A"), Keys{ext(72)});
    EXPECT_EQ(decode("\x1bO\x1b[B"), (Keys{ext(24), ext(80)}));
}

TEST(KeyDecoder, AHalfSequenceWhoseRestNeverComesIsDropped) {
    KeyDecoder decoder;
    decoder.feed("\x1b[1;", t0);
    // In time this would complete Ctrl+Left, 115; now the beginning is gone, and 5 and D count as
    // typed.
    decoder.feed("5D", t0 + 30ms);
    EXPECT_EQ(take_all(decoder), (Keys{"5", "D"}));
}

TEST(KeyDecoder, EachNewPieceOfASequenceRenewsTheWait) {
    KeyDecoder decoder;
    decoder.feed("\x1b[", t0);
    decoder.feed("1;", t0 + 20ms);
    EXPECT_EQ(decoder.deadline(), t0 + 20ms + KeyDecoder::sequence_wait);
    // This is 40ms after the Esc but only 20ms after the last piece, so the sequence still holds
    // together.
    decoder.feed("5D", t0 + 40ms);
    EXPECT_EQ(take_all(decoder), Keys{ext(115)});
}

TEST(KeyDecoder, TypedCharactersOfThePcCharacterSetArriveAsTheirByte) {
    // The input is UTF-8 and the expected bytes are those of code page 437, so two or three bytes
    // come in and one goes out.
    EXPECT_EQ(decode("\xc3\xa9"), Keys{"\x82"}) << "e acute";
    EXPECT_EQ(decode("\xe2\x96\x91"), Keys{"\xb0"}) << "light shade";
    EXPECT_EQ(decode("\xc2\xa0"), Keys{"\xff"}) << "no-break space";
    EXPECT_EQ(decode("\xcf\x80"), Keys{"\xe3"}) << "pi";
}

TEST(KeyDecoder, OtherTypedCharactersGiveNothing) {
    // Code page 437 also draws a heart for byte 3 and a face for byte 1, but as keys those bytes
    // are Ctrl+C and Ctrl+A, so the symbols must not turn into them.
    EXPECT_EQ(decode("\xe2\x99\xa5x"), Keys{"x"}) << "a heart is not Ctrl+C";
    EXPECT_EQ(decode("\xe2\x98\xbax"), Keys{"x"}) << "a smiling face is not Ctrl+A";
    EXPECT_EQ(decode("\xf0\x9f\x98\x80x"), Keys{"x"}) << "an emoji";
    EXPECT_EQ(decode("\xc3\xa4\xe2\x82\xacx"), (Keys{"\x84", "x"})) << "the euro sign";
}

TEST(KeyDecoder, MalformedUtf8IsDroppedAndWhatFollowsIsKept) {
    // Taken at face value, \xc0\x81 would decode to 1, the same as Ctrl+A. A form cut short loses
    // only its own bytes, so the x that broke it is still read.
    const std::pair<const char*, std::string_view> cases[] = {
        {"a lone continuation byte", "\x80x"},
        {"an overlong form", "\xc0\x81x"},
        {"an overlong three-byte form", "\xe0\x80\x80x"},
        {"a surrogate", "\xed\xa0\x80x"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80x"},
        {"an invalid lead byte", "\xffx"},
        {"a lead byte without its continuation", "\xc3x"},
        {"a three-byte form cut short", "\xe2\x96x"},
    };
    for (auto [name, bytes] : cases) EXPECT_EQ(decode(bytes), Keys{"x"}) << name;
}

TEST(KeyDecoder, ACharacterSplitAcrossReadsIsStillOneCharacter) {
    KeyDecoder decoder;
    decoder.feed("\xe2\x96", t0);
    EXPECT_FALSE(decoder.key_ready());
    decoder.feed("\x91", t0 + 5ms);
    EXPECT_EQ(take_all(decoder), Keys{"\xb0"});
    // Half a character waits like half a sequence, but it has no key to fall back on and is
    // dropped when the wait ends.
    decoder.feed("\xc3", t0 + 10ms);
    decoder.expire(t0 + 10ms + KeyDecoder::sequence_wait);
    EXPECT_EQ(take_all(decoder), Keys{});
    EXPECT_FALSE(decoder.deadline());
}

TEST(KeyDecoder, ClearDropsDecodedKeysAndHalfSequences) {
    KeyDecoder decoder;
    decoder.feed("ab\x1b[1", t0);
    decoder.clear();
    EXPECT_FALSE(decoder.key_ready());
    EXPECT_FALSE(decoder.deadline());
    // Had the half sequence survived, these bytes would complete \x1b[15~, which is F5.
    decoder.feed("5~", t0 + 1ms);
    EXPECT_EQ(take_all(decoder), (Keys{"5", "~"}));
}

}  // namespace
