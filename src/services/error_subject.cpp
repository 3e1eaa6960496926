/*
 * Builds the text that tells a user what an error was about: the file or stream concerned, the
 * message, and sometimes a hint in brackets. The note functions record facts in one shared subject
 * as the run goes on, and error_line and zero_steps_reason later read them without changing them.
 * Noting a file clears the previous name fault, so a fault has to be noted after its file.
 * file_fault_line works from its arguments alone and leaves the shared subject untouched.
 */
#include "services/error_subject.h"

#include <array>
#include <climits>
#include <cstdint>

#include "platform/cp437.h"
#include "platform/host.h"
#include "services/messages.h"

namespace services {

namespace {

struct FaultHint {
    NameFault fault;
    std::string_view text;
};

constexpr std::array k_name_hints{
    FaultHint{NameFault::short_form,
              "a name is up to 8 characters, a dot and up to 3 more, with one dot at most and "
              "none of \" + , : ; < = > [ ] | * ?"},
    FaultHint{NameFault::too_long, "a path is at most 129 characters, C:\\ included"},
    FaultHint{NameFault::above_root, "the name climbs above the root directory"},
    FaultHint{NameFault::host_limit,
              "Linux takes a name of up to 4095 bytes, each part of it up to 255"},
};
// PATH_MAX counts the terminating null, so 4096 here matches the 4095 bytes named in the hint.
static_assert(PATH_MAX == 4096 && NAME_MAX == 255, "the hint gives the host's limits");
constexpr std::string_view k_input_hint = "each answer ends with a carriage return";
constexpr std::string_view k_standard_output = "standard output";
constexpr std::string_view k_zero_steps = "divide by 0";
constexpr std::string_view k_empty_answer_hint = "an empty answer reads as 0";

struct Subject {
    std::string file_name;
    bool has_file = false;
    bool typed = false;  // the name is the user's, not the program's own words
    NameFault fault = NameFault::none;
    bool input_ran_out = false;
    bool integer_answer_empty = false;
};

Subject subject;

// A fault without a row, such as NameFault::none, gives an empty text, which append_hint turns
// into no brackets at all.
std::string_view name_hint(Error error, NameFault fault) {
    if (error == Error::bad_file_name)
        for (const FaultHint& row : k_name_hints)
            if (row.fault == fault) return row.text;
    return {};
}

std::string_view hint(Error error) {
    if (subject.has_file && error == Error::bad_file_name) return name_hint(error, subject.fault);
    if (error == Error::input_past_end && subject.input_ran_out) return k_input_hint;
    return {};
}

void append_hint(std::string& line, std::string_view help) {
    if (help.empty()) return;
    line += " (";
    line += help;
    line += ')';
}

// Always two hex digits, high half first: byte 0x1B becomes \x1b.
void append_escaped(std::string& out, std::uint8_t byte) {
    constexpr std::string_view digits = "0123456789abcdef";
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 0xF];
}

}  // namespace

std::string shown_name(std::string_view name, bool typed_at_terminal) {
    if (name.empty()) return "''";
    std::string out;
    for (char c : name) {
        // Where char is signed, a byte from 0x80 up would be negative and pass for a control
        // character without this cast.
        auto byte = static_cast<std::uint8_t>(c);
        if (byte < 0x20 || byte == 0x7F)
            append_escaped(out, byte);
        else if (byte >= 0x80 && typed_at_terminal)
            platform::append_utf8(out, platform::cp437_code_point(byte));
        else
            out += c;
    }
    return out;
}

std::string shown_typed_name(std::string_view name) {
    return shown_name(name, platform::host().input_is_terminal());
}

std::string file_fault_line(std::string_view name, Error error, NameFault fault) {
    std::string line = shown_name(name, false);
    line += ": ";
    line += message_text(error);
    append_hint(line, name_hint(error, fault));
    return line;
}

void note_file_subject(std::string_view name_as_typed) {
    subject.file_name = name_as_typed;
    subject.has_file = true;
    subject.typed = true;
    subject.fault = NameFault::none;
}

void note_standard_output_subject() {
    subject.file_name = k_standard_output;
    subject.has_file = true;
    subject.typed = false;
    subject.fault = NameFault::none;
}

// Leaves the two input facts alone; only forget_error_subject drops those as well.
void clear_file_subject() {
    subject.file_name.clear();
    subject.has_file = false;
    subject.typed = false;
    subject.fault = NameFault::none;
}

void note_name_fault(NameFault fault) {
    subject.fault = fault;
}

void note_input_ran_out() {
    subject.input_ran_out = true;
}

// Each call replaces the last result, so the latest answer counts. A line of no characters or only
// spaces is empty; "0" is not.
void note_integer_answer(std::string_view line) {
    subject.integer_answer_empty = line.find_first_not_of(' ') == std::string_view::npos;
}

void forget_error_subject() {
    subject = {};
}

std::string error_line(Error error) {
    std::string line(k_program_prefix);
    // Input that ran out belongs to no file, whatever was open then.
    if (subject.has_file && !(error == Error::input_past_end && subject.input_ran_out)) {
        // Only typed names go through shown_name; the program's own words are added as they are.
        line += subject.typed ? shown_name(subject.file_name, platform::host().input_is_terminal())
                              : subject.file_name;
        line += ": ";
    }
    line += message_text(error);
    append_hint(line, hint(error));
    return line;
}

// After a blank integer answer this gives "divide by 0 (an empty answer reads as 0)", otherwise
// just "divide by 0".
std::string zero_steps_reason() {
    std::string reason(k_zero_steps);
    if (subject.integer_answer_empty) {
        reason += " (";
        reason += k_empty_answer_hint;
        reason += ')';
    }
    return reason;
}

}  // namespace services
