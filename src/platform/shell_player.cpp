#include "platform/shell_player.h"

#include <algorithm>

namespace platform {

namespace {

// One entry set for printf, which takes the format again for every four
// arguments, so a step's changes go out in one write: the bytes
// append_set_colour and append_console_set make.
constexpr std::string_view k_set_format = R"('\033]4;%d;rgb:%02x/%02x/%02x\033\\')";
constexpr std::string_view k_console_set_format = R"('\033]P%x%02x%02x%02x')";

// After the head: plays only on a terminal, gives the colours back once,
// and sleeps in the background so a signal is answered at once, not after
// the wait. The sleeper is killed outright: just after the fork it is still
// a copy of this shell, with these traps. Without fractions the waits are
// whole seconds, each rounded against the fade's own clock, so the whole
// lasts as long.
constexpr std::string_view k_body = R"sh([ -t 1 ] || exit 0
changed= sleeping= due=0 slept=0
give_back() {
    trap - EXIT INT TERM HUP
    if [ -n "$sleeping" ] && [ -n "$!" ]; then kill -s KILL "$!" 2>/dev/null; fi
    if [ -n "$changed" ]; then printf "$back"; fi
    changed=
}
trap give_back EXIT
trap 'give_back; kill -s INT $$; exit 130' INT
trap 'give_back; kill -s TERM $$; exit 143' TERM
trap 'give_back; kill -s HUP $$; exit 129' HUP
if sleep 0.001 2>/dev/null; then fractions=yes; else fractions=; fi
pause() {
    due=$((due + $1))
    if [ -n "$fractions" ]; then
        left=$((due - slept))
    else
        left=$(((due - slept + 500) / 1000 * 1000))
    fi
    [ "$left" -gt 0 ] || return 0
    slept=$((slept + left))
    ms=$((left % 1000))
    case $ms in ?) ms=00$ms ;; ??) ms=0$ms ;; esac
    sleeping=yes
    if [ -n "$fractions" ]; then
        sleep "$((left / 1000)).$ms" &
    else
        sleep "$((left / 1000))" &
    fi
    wait "$!" 2>/dev/null
    sleeping=
}
# step WAIT_MS [ENTRY RED GREEN BLUE]...: the entries that change, then the wait.
step() {
    changed=yes
    wait_ms=$1
    shift
    if [ $# -gt 0 ]; then printf "$colour" "$@"; fi
    pause "$wait_ms"
}
)sh";

void append_comment(std::string& out, std::string_view text) {
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        out += "# ";
        out += text.substr(0, end);
        out += '\n';
        text.remove_prefix(std::min(end + 1, text.size()));
    }
}

void append_step(std::string& out, const ShellStep& step, const ShellStep* before) {
    out += "step ";
    out += std::to_string(step.wait_ms);
    for (std::size_t c = 0; c < step.pc_colours.size(); ++c) {
        const Rgb colour = step.pc_colours[c];
        if (before != nullptr && before->pc_colours[c] == colour) continue;
        for (int value :
             {k_entry_of_pc_colour[c], int{colour.red}, int{colour.green}, int{colour.blue}}) {
            out += ' ';
            out += std::to_string(value);
        }
    }
    out += '\n';
}

// The terminal's own default for every entry: the script has nothing
// reported to give back, and it may have changed any of them.
std::string every_entry_reset(bool console) {
    ChangedSlots entries;
    for (int entry = 0; entry < k_palette_entries; ++entry)
        entries.set(static_cast<std::size_t>(entry));
    return colour_restore({}, entries, console);
}

}  // namespace

std::string printf_literal(std::string_view bytes) {
    std::string out = "'";
    for (char c : bytes) {
        if (c == '\x1b')
            out += "\\033";
        else if (c == '\\')
            out += "\\\\";
        else if (c == '%')
            out += "%%";
        else if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string shell_player(std::span<const ShellStep> steps, std::string_view about) {
    std::string out = "#!/bin/sh\n";
    append_comment(out, about);
    append_comment(out,
                   "It sets the terminal's 16 colours step by step (OSC 4; the console's own\n"
                   "sequence when TERM=linux) and gives back every colour it changed at its end\n"
                   "and at INT, TERM and HUP. The waits sleep fractions of a second where sleep\n"
                   "takes them (GNU, busybox); elsewhere whole seconds, each rounded against the\n"
                   "fade's clock so the whole lasts as long. It plays only on a terminal.");
    out += "if [ \"$TERM\" = linux ]; then\n    colour=";
    out += k_console_set_format;
    out += "\n    back=" + printf_literal(every_entry_reset(true));
    out += "\nelse\n    colour=";
    out += k_set_format;
    out += "\n    back=" + printf_literal(every_entry_reset(false));
    out += "\nfi\n";
    out += k_body;
    for (std::size_t at = 0; at < steps.size(); ++at)
        append_step(out, steps[at], at == 0 ? nullptr : &steps[at - 1]);
    return out;
}

}  // namespace platform
