#include "services/error_subject.h"

#include "services/messages.h"

namespace services {

namespace {

constexpr std::string_view k_name_hint =
    "a name is up to 8 characters, a dot and up to 3 more, with one dot at most and none of "
    "\" + , : ; < = > [ ] | * ?";
constexpr std::string_view k_input_hint = "each answer ends with a carriage return";

struct Subject {
    std::string file_name;
    bool has_file = false;
    bool input_ran_out = false;
};

Subject subject;

std::string_view hint(Error error) {
    if (error == Error::bad_file_name && subject.has_file) return k_name_hint;
    if (error == Error::input_past_end && subject.input_ran_out) return k_input_hint;
    return {};
}

}  // namespace

void note_file_subject(std::string_view name_as_typed) {
    subject.file_name = name_as_typed;
    subject.has_file = true;
}

void clear_file_subject() {
    subject.file_name.clear();
    subject.has_file = false;
}

void note_input_ran_out() {
    subject.input_ran_out = true;
}

void forget_error_subject() {
    subject = {};
}

std::string error_line(Error error) {
    std::string line(k_program_prefix);
    // Input that ran out belongs to no file, whatever was open then.
    if (subject.has_file && !(error == Error::input_past_end && subject.input_ran_out)) {
        line += subject.file_name;
        line += ": ";
    }
    line += message_text(error);
    if (std::string_view help = hint(error); !help.empty()) {
        line += " (";
        line += help;
        line += ')';
    }
    return line;
}

}  // namespace services
