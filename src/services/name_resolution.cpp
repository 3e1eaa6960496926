#include "services/name_resolution.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace services {

namespace {

constexpr std::size_t k_base_length = 8;
constexpr std::size_t k_extension_length = 3;

constexpr std::array<std::string_view, 9> k_devices{"KYBD", "SCRN", "CONS", "COM1", "COM2",
                                                    "LPT1", "LPT2", "LPT3", "PIPE"};

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

bool forbidden(char c) {
    return static_cast<unsigned char>(c) < 32 ||
           std::string_view("\"+,:;<=>[]|").find(c) != std::string_view::npos;
}

bool names_device(std::string_view name) {
    if (name.size() < 5 || name[4] != ':') return false;
    for (std::string_view device : k_devices) {
        bool same = true;
        for (std::size_t i = 0; i < 4; ++i) same = same && upper(name[i]) == device[i];
        if (same) return true;
    }
    return false;
}

// The path as it is built, with where each component begins, so that ".."
// can take the last one off again, a typed one or one of the current
// directory's.
class PathBuilder {
  public:
    explicit PathBuilder(ResolvedName& out) : out_(out) {}

    // A rooted name: the separator as typed, nothing of the current directory.
    void start_at_root(char separator) {
        out_.path = {'C', ':', separator};
        counted_prefix_ = 0;
        typed_start_ = 2;
    }

    // A relative name: the current directory's host components stay as the
    // host spells them and count as one backslash.
    void start_in(std::string_view current_directory) {
        out_.path = "C:\\";
        while (!current_directory.empty()) {
            std::size_t end = current_directory.find('/');
            std::string_view part = current_directory.substr(0, end);
            if (!part.empty()) {
                directory_starts_.push_back(out_.path.size());
                out_.directory.emplace_back(part);
                out_.path += part;
                out_.path += '\\';
            }
            current_directory.remove_prefix(end == std::string_view::npos ? current_directory.size()
                                                                          : end + 1);
        }
        counted_prefix_ = 1;
        typed_start_ = out_.path.size();
        out_.relative = true;
    }

    void add(TypedComponent component, char separator) {
        typed_starts_.push_back(out_.path.size());
        out_.path += component.resolved;
        if (separator != '\0') out_.path += separator;
        out_.components.push_back(std::move(component));
    }

    // Takes off the component before a "..": false when none is left.
    bool drop_last() {
        if (!typed_starts_.empty()) {
            out_.path.resize(typed_starts_.back());
            typed_starts_.pop_back();
            out_.components.pop_back();
            return true;
        }
        if (!directory_starts_.empty()) {
            out_.path.resize(directory_starts_.back());
            directory_starts_.pop_back();
            out_.directory.pop_back();
            ++out_.levels_up;
            typed_start_ = out_.path.size();
            return true;
        }
        return false;
    }

    std::size_t counted_length() const {
        return 2 + counted_prefix_ + (out_.path.size() - typed_start_);
    }

    // The last component is the text after the last separator, which may be
    // nothing: the name then names a directory.
    void finish() {
        if (is_separator(out_.path.back())) out_.components.emplace_back();
    }

  private:
    ResolvedName& out_;
    std::size_t counted_prefix_ = 0;  // 1 for the current directory, else 0
    std::size_t typed_start_ = 0;     // where what resolution adds begins
    std::vector<std::size_t> directory_starts_;
    std::vector<std::size_t> typed_starts_;
};

// One component in the short-name form: a base of at most eight characters,
// a dot and at most three more. The error the component breaks, if any.
std::optional<Error> shorten(std::string_view text, TypedComponent& out) {
    bool in_extension = false;
    std::size_t base = 0;
    std::size_t extension = 0;
    auto append = [&out](char c) {
        out.as_typed += c;
        out.resolved += upper(c);
    };
    for (char c : text) {
        if (c == '.') {
            if (in_extension) return Error::bad_file_name;
            in_extension = true;
            append(c);
        } else if (!in_extension && base == k_base_length) {
            in_extension = true;
            append('.');
            append(c);
            extension = 1;
        } else if (!in_extension) {
            append(c);
            ++base;
        } else if (extension < k_extension_length) {
            append(c);
            ++extension;
        }
    }
    return std::nullopt;
}

// The short-name rules, or the host's names: the same drive, directory and
// separators, with the short-name checks and cuts only for the former.
// The new long names keep every check of the short names but the cuts.
enum class Rules : std::uint8_t { short_names, new_long_names, host_names };

NameResolution resolve(std::string_view name, const std::optional<std::string>& current_directory,
                       Rules rules) {
    NameResolution result;
    const bool short_names = rules == Rules::short_names;
    const bool checked = rules != Rules::host_names;
    if (name.empty()) return {Error::bad_file_name_or_number, NameFault::none, {}};
    // The machine has none of these devices, and such a name is never a file.
    if (names_device(name)) return {Error::device_unavailable, NameFault::none, {}};
    if (!checked && name.find('\0') != std::string_view::npos)
        return {Error::bad_file_name, NameFault::short_form, {}};

    std::string_view rest = name;
    if (rest.size() >= 2 && rest[1] == ':') {
        if (upper(rest[0]) != 'C') return {Error::device_unavailable, NameFault::none, {}};
        rest.remove_prefix(2);
    }

    PathBuilder path(result.name);
    if (!rest.empty() && is_separator(rest.front())) {
        path.start_at_root(rest.front());
        rest.remove_prefix(1);
    } else {
        if (!current_directory) return {Error::device_unavailable, NameFault::none, {}};
        path.start_in(*current_directory);
    }

    for (;;) {
        std::size_t end = 0;
        while (end < rest.size() && !is_separator(rest[end])) ++end;
        std::string_view text = rest.substr(0, end);
        char separator = end < rest.size() ? rest[end] : '\0';
        if (checked)
            for (char c : text)
                if (forbidden(c)) return {Error::bad_file_name, NameFault::short_form, {}};

        if (text == "..") {
            if (!path.drop_last()) return {Error::bad_file_name, NameFault::above_root, {}};
        } else if (text != "." && !(text.empty() && separator == '\0')) {
            TypedComponent component{std::string(text), std::string(text)};
            if (checked && text.starts_with('.'))
                return {Error::bad_file_name, NameFault::short_form, {}};
            if (short_names) {
                component = {};
                if (std::optional<Error> error = shorten(text, component))
                    return {error, NameFault::short_form, {}};
            }
            path.add(std::move(component), separator);
            if (checked && path.counted_length() > k_max_path_length)
                return {Error::bad_file_name, NameFault::too_long, {}};
        }

        if (separator == '\0') break;
        rest.remove_prefix(end + 1);
    }
    path.finish();

    if (checked && result.name.components.back().resolved.find_first_of("*?") != std::string::npos)
        return {Error::bad_file_name, NameFault::short_form, {}};
    return result;
}

}  // namespace

NameResolution resolve_name(std::string_view name,
                            const std::optional<std::string>& current_directory) {
    return resolve(name, current_directory, Rules::short_names);
}

NameResolution resolve_new_long_name(std::string_view name,
                                     const std::optional<std::string>& current_directory) {
    return resolve(name, current_directory, Rules::new_long_names);
}

NameResolution resolve_long_name(std::string_view name,
                                 const std::optional<std::string>& current_directory) {
    return resolve(name, current_directory, Rules::host_names);
}

}  // namespace services
