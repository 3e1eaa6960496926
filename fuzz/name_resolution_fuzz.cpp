// Any typed name against a working directory: resolution never crashes, an
// error is one of its numbers, and a resolved name keeps the rules of the
// drive: 8.3 components, upper-case letters, no forbidden characters. The
// long form keeps each component as typed and never holds a byte 0; a new
// long name does too, with no forbidden character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "services/name_resolution.h"

namespace {

bool valid_component(const std::string& component) {
    std::size_t dot = component.find('.');
    std::size_t base = dot == std::string::npos ? component.size() : dot;
    if (base > 8) return false;
    if (dot != std::string::npos &&
        (component.size() - dot - 1 > 3 || component.find('.', dot + 1) != std::string::npos))
        return false;
    for (char c : component)
        if (static_cast<unsigned char>(c) < 32 || (c >= 'a' && c <= 'z') ||
            std::string_view("\"+,:;<=>[]|").find(c) != std::string_view::npos)
            return false;
    return true;
}

// A long component is a piece of the typed name, whole, with no byte 0.
bool kept_as_typed(const services::TypedComponent& component, std::string_view name) {
    return component.as_typed == component.resolved &&
           component.as_typed.find('\0') == std::string::npos &&
           name.find(component.as_typed) != std::string_view::npos;
}

bool no_forbidden_character(const services::TypedComponent& component) {
    for (char c : component.as_typed)
        if (static_cast<unsigned char>(c) < 32 ||
            std::string_view("\"+,:;<=>[]|").find(c) != std::string_view::npos)
            return false;
    return true;
}

// The error is one of resolution's own, or the name has a last component.
bool resolved(const services::NameResolution& result) {
    using services::Error;
    if (!result.error) {
        if (result.name.components.empty()) std::abort();
        return true;
    }
    if (result.error != Error::bad_file_name_or_number && result.error != Error::bad_file_name &&
        result.error != Error::device_unavailable)
        std::abort();
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 255) return -1;
    std::string_view name(reinterpret_cast<const char*>(data), size);
    static const std::optional<std::string> directories[] = {std::nullopt, std::string("/"),
                                                             std::string("/home/user/palettes")};
    for (const auto& directory : directories) {
        services::NameResolution short_form = services::resolve_name(name, directory);
        if (resolved(short_form))
            for (const services::TypedComponent& component : short_form.name.components)
                if (!valid_component(component.resolved)) std::abort();
        services::NameResolution long_form = services::resolve_long_name(name, directory);
        if (resolved(long_form))
            for (const services::TypedComponent& component : long_form.name.components)
                if (!kept_as_typed(component, name)) std::abort();
        services::NameResolution new_long = services::resolve_new_long_name(name, directory);
        if (resolved(new_long))
            for (const services::TypedComponent& component : new_long.name.components)
                if (!kept_as_typed(component, name) || !no_forbidden_character(component))
                    std::abort();
    }
    return 0;
}
