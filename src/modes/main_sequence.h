#pragma once
// The whole run: the start screen, the dialogue, the palettes and the script.

namespace fade {

// The program's entry; every way out of it ends the program.
[[noreturn]] void run_main_sequence();

}  // namespace fade
