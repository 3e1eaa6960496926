#pragma once
// The colour question's end in the services' words, for the two that ask it
// (the player's terminal and the terminal's colours as a palette).
#include "platform/colour_question.h"
#include "services/terminal_colours.h"

namespace services {

QuestionEnd question_end(platform::QuestionEnd end);

}  // namespace services
