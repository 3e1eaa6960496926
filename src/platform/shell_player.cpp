#include "platform/shell_player.h"

#include <algorithm>

#include "platform/escape_sequences.h"

namespace platform {

namespace {

// One entry set for printf, which takes the format again for every four
// arguments: the bytes append_set_colour and append_console_set make.
constexpr std::string_view k_set_format = R"('\033]4;%d;rgb:%02x/%02x/%02x\033\\')";
constexpr std::string_view k_console_set_format = R"('\033]P%x%02x%02x%02x')";
// An entry's question and the DA1 request that follows it, whose reply marks its end, as the player
// asks: the n-th DA1 answer closes the n-th question's answer, so an answer
// without its entry's number (tmux 3.3) still tells whose it is.
constexpr std::string_view k_question_format = R"('\033]4;%d;?\033\\\033[c')";

// After the head and the entries it asks for (`asked`) and the current
// step's variables (`current`). It plays only on a terminal. Before the
// first change it asks the terminal (/dev/tty, with no echo and a read
// that gives up after a second of silence) for each entry, and keeps the
// answers it can give back exactly: 1 to 4 hex digits a component, rgb: or
// rgba:, ended by BEL, ST or a bare ESC, the entry's number there or not.
// The rest get the terminal's own default (OSC 104); the console, which
// answers no question, its own reset. Each step is one write inside the
// synchronized-update pair, not ESC [ 0 m, which would undo attributes a
// caller set: terminals that have it show the step at once, and xterm,
// which shows a palette change only when something follows it, draws it at
// the pair's end. At the end, INT, TERM and HUP it gives the
// colours back once; at Ctrl+Z too, then stops, and on fg sets the current
// step again. It sleeps in the background so a signal is answered at once,
// not after the wait; the sleeper is killed outright, for just after the
// fork it is still a copy of this shell, with these traps. Without
// fractions the waits are whole seconds, each rounded against the fade's
// own clock, so the whole lasts as long.
constexpr std::string_view k_body = R"sh(changed= sleeper= saved= due=0 slept=0
terminal() {
    stty "$@" </dev/tty 2>/dev/null
}
# The answers, a line each: F for a DA1 answer, C NUMBER RGB for a colour
# (NUMBER - when the terminal left it out). ESC and BEL end every sequence.
answers() {
    hex='[0-9a-fA-F]\{1,4\}'
    answer_rgb="rgba\{0,1\}:$hex/$hex/$hex\(/$hex\)\{0,1\}"
    printf '%s\n' "$1" | sed -n -e 's/^\[?[0-9;]*c.*/F/p' \
        -e "s|^]4;\([0-9]\{1,2\}\);\($answer_rgb\)\$|C \1 \2|p" -e "s|^]4;\($answer_rgb\)\$|C - \1|p"
}
ask() {
    back=$back_unasked
    if [ "$TERM" = linux ] || ! saved=$(stty -g </dev/tty 2>/dev/null); then
        saved=
        return
    fi
    terminal -echo -icanon min 0 time 10
    printf "$question" $asked >/dev/tty
    got= reads=0 da1s=0
    set -- $asked
    while [ "$reads" -lt 64 ] && [ "$da1s" -lt $# ]; do
        # The dot keeps the line ends that ESC and BEL became.
        piece=$(dd bs=1024 count=1 </dev/tty 2>/dev/null | tr '\033\007' '\n\n'; echo .)
        piece=${piece%.}
        [ -n "$piece" ] || break
        got=$got$piece
        da1s=$(printf '%s\n' "$got" | grep -c '^\[?[0-9;]*c')
        reads=$((reads + 1))
    done
    terminal "$saved"
    saved=
    replied=0
    while read -r kind number rgb; do
        case $kind in
        F) replied=$((replied + 1)) ;;
        C)
            # An answer without its number answers the question the next DA1 reply closes.
            if [ "$number" = - ]; then
                set -- $asked
                [ "$replied" -lt $# ] || continue
                shift "$replied"
                number=$1
            fi
            eval "reported_$number=\$rgb"
            ;;
        esac
    done <<EOF
$(answers "$got")
EOF
    back='\033[?2026h'
    for entry in $asked; do
        eval "rgb=\${reported_$entry-}"
        if [ -n "$rgb" ]; then
            back="$back\\033]4;$entry;$rgb\\033\\\\"
        else
            back="$back\\033]104;$entry\\033\\\\"
        fi
    done
    back="$back\\033[?2026l"
}
restore() {
    if [ -n "$saved" ]; then terminal "$saved"; fi
    if [ -n "$changed" ]; then printf "$back"; fi
}
# The entries' colours now, every one the fade has set, in one write.
draw() {
    printf '%s%s%s' "$begin" "$(printf "$colour" "$@")" "$end"
}
finish() {
    trap - EXIT INT TERM HUP TSTP CONT
    if [ -n "$sleeper" ]; then kill -s KILL "$sleeper" 2>/dev/null; fi
    restore
    changed=
    if [ -n "$1" ]; then
        kill -s "$1" $$
        exit "$2"
    fi
}
stop() {
    restore
    kill -s STOP $$
}
again() {
    if [ -n "$saved" ]; then terminal -echo -icanon min 0 time 10; fi
    if [ -n "$changed" ]; then current; fi
    if [ -n "$sleeper" ]; then kill -s CONT "$sleeper" 2>/dev/null; fi
}
# The traps are this shell's own: a copy of it just forked to sleep, which a
# signal to the whole group (Ctrl+C, Ctrl+Z) reaches before the sleep
# starts, gives nothing back and stops nothing.
own() {
    [ "$(exec sh -c 'echo "$PPID"')" = "$$" ]
}
trap finish EXIT
trap 'own && finish INT 130' INT
trap 'own && finish TERM 143' TERM
trap 'own && finish HUP 129' HUP
trap 'own && stop' TSTP
trap 'own && again' CONT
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
    if [ -n "$fractions" ]; then
        sleep "$((left / 1000)).$ms" &
    else
        sleep "$((left / 1000))" &
    fi
    sleeper=$!
    # A trap (Ctrl+Z and fg) breaks the wait off: the sleeper is waited for again.
    while kill -0 "$sleeper"; do wait "$sleeper"; done 2>/dev/null
    sleeper=
}
# step WAIT_MS [ENTRY RED GREEN BLUE]...: the entries that change, then the wait.
step() {
    wait_ms=$1
    shift
    if [ $# -gt 0 ]; then
        set_now "$@"
        changed=yes
        draw "$@"
    fi
    pause "$wait_ms"
}
set_now() {
    while [ $# -ge 4 ]; do
        eval "at_$1='$1 $2 $3 $4'"
        shift 4
    done
}
ask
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

// The terminal's own default for every entry, as the script gives back
// what the terminal did not report; the console's own reset.
std::string unasked_restore(bool console) {
    ChangedSlots entries;
    for (int entry = 0; entry < k_palette_entries; ++entry)
        entries.set(static_cast<std::size_t>(entry));
    if (console) return colour_restore({}, entries, true);
    return std::string(k_begin_update) + colour_restore({}, entries, false) +
           std::string(k_end_update);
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
                   "It asks the terminal for its 16 colours, sets them step by step (OSC 4; the\n"
                   "console's own sequence when TERM=linux) and gives back exactly what the\n"
                   "terminal reported (its own default for what it did not) at its end, at INT,\n"
                   "TERM and HUP, and at Ctrl+Z, setting the step again at fg. The waits sleep\n"
                   "fractions of a second where sleep takes them (GNU, busybox); elsewhere whole\n"
                   "seconds, each rounded against the fade's clock so the whole lasts as long.\n"
                   "It plays only on a terminal, and needs stty, dd, tr, grep and sed.");
    out += "[ -t 1 ] || exit 0\n";
    out += "if [ \"$TERM\" = linux ]; then\n    colour=";
    out += k_console_set_format;
    out += "\n    back_unasked=" + printf_literal(unasked_restore(true));
    out += "\nelse\n    colour=";
    out += k_set_format;
    out += "\n    back_unasked=" + printf_literal(unasked_restore(false));
    out += "\nfi\n";
    out += "question=";
    out += k_question_format;
    out += "\nbegin=$(printf " + printf_literal(k_begin_update) + ")";
    out += "\nend=$(printf " + printf_literal(k_end_update) + ")\n";
    out += "asked='0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15'\n";
    out += "current() {\n    draw";
    for (int entry = 0; entry < k_palette_entries; ++entry) out += " $at_" + std::to_string(entry);
    out += "\n}\n";
    out += k_body;
    for (std::size_t at = 0; at < steps.size(); ++at)
        append_step(out, steps[at], at == 0 ? nullptr : &steps[at - 1]);
    return out;
}

}  // namespace platform
