#include "fade/script_writer.h"

#include "services/file_access.h"

namespace fade {

// Placeholder until the script writer lands.
std::string number_text(std::int16_t value) { return std::to_string(value); }

std::string colour_line(const ColourSetting& s) {
    return "set color " + number_text(s.colour) + " " + number_text(s.red) + " " +
           number_text(s.green) + " " + number_text(s.blue);
}

std::string wait_line(std::string_view wait_text) { return "wait " + std::string(wait_text); }

void write_fade_script(const FadeSettings& settings, const Palette& source,
                       const Palette& target) {
    services::open_text_output(settings.output_name, 1);
    for (int j = 1; j <= settings.step_count; ++j) {
        for (int c = 0; c < 16; ++c)
            services::write_text_line(1, colour_line(interpolate_colour(source, target, c, j,
                                                                        settings.step_count)));
        services::write_text_line(1, wait_line(settings.wait_text));
    }
    for (int c = 0; c < 16; ++c)
        services::write_text_line(1, colour_line(interpolate_colour(source, target, c, 1, 1)));
}

}  // namespace fade
