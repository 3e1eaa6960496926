#include "services/line_input.h"

#include <optional>

#include "services/console.h"
#include "services/error_subject.h"
#include "services/line_editor.h"
#include "services/messages.h"

namespace services {

namespace {

// The accepted line already ended with a line break, so the rejected answer
// stays on the screen with an empty line below it.
void write_redo(AnswerOutcome outcome, CallSite where) {
    write_line_break(where);
    if (std::optional<Error> error = redo_error(outcome)) {
        write_characters(message_text(*error), where);
        write_line_break(where);
    }
    write_characters(message_text(k_redo_from_start), where);
    write_line_break(where);
}

// The prompt cycle under one of the answer rules, keeping the accepted item.
template <typename Answer>
Answer prompt_for(std::string_view prompt, Answer (*answer_rule)(std::string_view),
                  CallSite where) {
    Answer answer{};
    prompt_line(
        prompt,
        [&](std::string_view line) {
            answer = answer_rule(line);
            return answer.outcome;
        },
        where);
    return answer;
}

}  // namespace

std::string prompt_line(std::string_view prompt, const AnswerCheck& check, CallSite where) {
    for (;;) {
        write_characters(prompt, where);
        std::string line = read_line(where);
        AnswerOutcome outcome = check(line);
        if (outcome == AnswerOutcome::accepted) return line;
        write_redo(outcome, where);
    }
}

std::string prompt_text(std::string_view prompt, CallSite where) {
    return prompt_for(prompt, take_text_answer, where).text;
}

std::int16_t prompt_integer(std::string_view prompt, CallSite where) {
    IntegerAnswer answer{};
    std::string line = prompt_line(
        prompt,
        [&](std::string_view typed) {
            answer = take_integer_answer(typed);
            return answer.outcome;
        },
        where);
    note_integer_answer(line);
    return answer.value;
}

}  // namespace services
