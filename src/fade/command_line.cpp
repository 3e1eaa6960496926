/*
 * Builds the message for an unknown argument, quoting it as it was given.
 */
#include "fade/command_line.h"

namespace fade {

std::string unknown_argument(std::string_view argument) {
    std::string text = "unknown argument '";
    text += argument;
    text += "' (try 'tarnvel --help')";
    return text;
}

}  // namespace fade
