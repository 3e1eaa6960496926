/*
 * Asks the user for everything a fade needs, loads the palettes and has the script written. The
 * answers gather in one FadeSettings, which goes to write_fade_script together with the source and
 * target palettes. Both palettes are loaded before the step count, wait period and output name are
 * asked for.
 */
#include "fade/main_sequence.h"

#include "fade/palette.h"
#include "fade/script_writer.h"
#include "services/console.h"
#include "services/line_input.h"
#include "services/program_end.h"

namespace fade {

// Placeholder until the dialogue lands.
void run_main_sequence() {
    FadeSettings settings;
    services::clear_screen();
    services::set_text_colour(14);
    services::print_line("Quorvane");
    services::print_line("------- -------- -------");
    services::print_line("    By Tirlamond");
    services::set_text_colour(15);
    services::print_line("");
    settings.source_name = services::prompt_text("Enter the name of the .PAL file to fade FROM: ");
    services::print_line("Fade to (1) Another .PAL file or (2) white?");
    // Polls until 1, 2 or Esc comes; any other result just polls again.
    for (;;) {
        std::string key = services::poll_key();
        if (key == "1") {
            settings.target_name =
                services::prompt_text("Enter the name of the .PAL file to fade TO: ");
            break;
        }
        if (key == "2") {
            settings.target_is_white = 1;
            break;
        }
        if (key == std::string(1, '\x1b')) services::end_program();
    }
    Palette source = load_palette_file(settings.source_name);
    // For white no file is loaded, and target_name stays empty.
    Palette target = settings.target_is_white ? white_palette() : load_palette_file(settings.target_name);
    settings.step_count = services::prompt_integer("Enter the number of steps for fading: ");
    settings.wait_text = services::prompt_text("Enter the wait period: ");
    settings.output_name = services::prompt_text("Enter the filename to save in: ");
    // Checked before the script is written, because start_course divides by the step count.
    if (settings.step_count == 0) {
        services::print_line("divide by 0");
        services::end_program();
    }
    write_fade_script(settings, source, target);
    services::print_line("");
    services::print_line("done.");
    services::print_line("");
    // The function is declared noreturn, so it must not run off its end.
    services::end_program();
}

}  // namespace fade
