#include "modes/main_sequence.h"

#include <string_view>

#include "base/control_keys.h"
#include "fade/fade_settings.h"
#include "fade/palette.h"
#include "fade/script_writer.h"
#include "formats/palette_formats.h"
#include "services/console.h"
#include "services/line_input.h"
#include "services/program_end.h"

namespace fade {

namespace {

// The one-key target choice: "1" asks the target's name, "2" takes white,
// Esc ends the run; any other key is passed over unseen.
void choose_target(FadeSettings& settings) {
    for (;;) {
        const std::string key = services::poll_key();
        if (key == "1") {
            settings.target_name =
                services::prompt_text("Enter the name of the .PAL file to fade TO: ");
            return;
        }
        if (key == "2") {
            settings.target_is_white = true;
            return;
        }
        if (key == base::k_esc_key) services::end_without_script();
        if (key.empty()) {
            // Nothing to do until a key comes: wait for it rather than spin.
            services::wait_for_key();
            services::end_on_termination_signal();
        }
    }
}

}  // namespace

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
    choose_target(settings);

    // No file is touched before the whole target choice is made.
    const Palette source_palette = load_palette_file(settings.source_name);
    const Palette target_palette =
        settings.target_is_white ? white_palette() : load_palette_file(settings.target_name);

    settings.step_count = services::prompt_integer("Enter the number of steps for fading: ");
    settings.wait_text = services::prompt_text("Enter the wait period: ");
    settings.output_name = services::prompt_text("Enter the filename to save in: ");
    // Refused before the output file is created, so a file of that name is
    // neither made nor emptied.
    if (settings.step_count == 0) {
        services::print_line("divide by 0");
        services::end_at_zero_steps();
    }
    write_fade_script(settings, source_palette, target_palette);
    services::print_line("");
    services::print_line("done.");
    services::print_line("");
    services::end_program();
}

}  // namespace fade
