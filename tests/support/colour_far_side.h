#pragma once
// The far side of a pseudo-terminal as a terminal with a colour table and
// an xterm-like colour stack: it reads what the program writes (OSC 4, 10
// and 11 sets and questions, OSC 104, 110 and 111, CSI # P and CSI # Q, the
// DA1 request) and answers the questions, so a test sees the colours the
// terminal is left with, not only the bytes that were sent.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pty_session.h"

namespace testing_support {

// 16-bit components, as a colour is kept whatever digits set it.
using FarColour = std::array<std::uint16_t, 3>;
// The 16 entries, then the default foreground and background.
using FarColours = std::array<FarColour, 18>;

struct FarSideOptions {
    // False: as urxvt, no answer to OSC 10 and 11 questions and OSC 110 and
    // 111 ignored (sets still taken).
    bool defaults_answered = true;
    // True: answers wait for `release` instead of going at once.
    bool answers_held = false;
};

class ColourFarSide {
  public:
    explicit ColourFarSide(FarSideOptions options = {});

    // For PtyOptions::answer: the far side reads through it and answers.
    std::function<std::string(std::string_view)> answerer();

    // The colours the far side starts with (set by the user at run time, so
    // not its built-in ones) and the built-in ones a reset gives.
    static FarColours theme();
    static FarColours built_in();

    FarColours colours() const { return state_->colours; }
    int pushes() const { return state_->pushes; }
    int pops() const { return state_->pops; }
    int default_sets() const { return state_->default_sets; }
    int default_questions() const { return state_->default_questions; }

    // Sends the held answers, `first` after now, each ESC a piece of its
    // own, the pieces `gap` apart, reading what the program writes meanwhile
    // (answers to new questions join the queue, in order): six pieces a
    // colour question and its fence. `pieces` at most; -1 all.
    void release(PtySession& session, std::chrono::milliseconds first,
                 std::chrono::milliseconds gap, int pieces = -1);

  private:
    struct State {
        FarSideOptions options;
        FarColours colours;
        std::vector<FarColours> stack;
        int pushes = 0;
        int pops = 0;
        int default_sets = 0;
        int default_questions = 0;
        std::string unread;  // a sequence not yet whole
        std::string held;    // answers waiting for release
    };
    std::shared_ptr<State> state_;
};

// A colour as OSC 4 spells it with 4 digits a component.
std::string far_colour_text(const FarColour& colour);

}  // namespace testing_support
