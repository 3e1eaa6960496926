#include "formats/parser_guard.h"

#include <toml++/toml.h>
#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <new>
#include <nlohmann/json.hpp>
#include <type_traits>
#include <utility>
#include <vector>

#include "fade/script_reader.h"

namespace fade::format_reading {

namespace {

using Json = nlohmann::json;

// A refusal of the guard's own, thrown so that the one catch reads it as it
// reads a parser's.
struct GuardRefusal {
    std::int64_t line;
    std::string what;
};

// A parser's message, which may quote a file's text, is shown this long.
constexpr std::size_t k_shown_message = 200;

// TOML: what toml++ is handed.

constexpr std::string_view k_unknown_character = "\xEF\xBF\xBD";

bool is_bare_key_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c) || c == '_' || c == '-';
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

bool is_ascii(char c) {
    return (static_cast<unsigned char>(c) & 0x80u) == 0;
}

// One pass over the text, knowing where strings, comments, keys and table
// headers are, as far as toml++ needs it known: it stops at a text's first
// fault, so the pass may lose its way after one.
class TomlGuard {
  public:
    explicit TomlGuard(std::string_view text) : text_(text) { out_.reserve(text.size()); }

    std::string run() {
        while (at_ < text_.size()) step();
        return std::move(out_);
    }

  private:
    void step() {
        const char c = text_[at_];
        const bool spacing = is_blank(c) || c == '\r' || c == '\n';
        if (spacing || c == '#') {
            word_ = false;
        } else {
            value_comes(c);
            // toml++ reads a bare value (a number, a date, true) to the
            // character that ends it: a quote or a bracket within is its own.
            if (word_ && c != ']' && c != '}' && c != ',') {
                take_outside_strings();
                return;
            }
            word_ = false;
        }
        if (c == '\n') {
            take(1);
            // An array may go on over lines; a key, a header or a value may not.
            if (open_.empty()) {
                line_start_ = true;
                in_key_ = false;
            }
        } else if (spacing) {
            take(1);
        } else if (c == '#') {
            while (at_ < text_.size() && text_[at_] != '\n') take(1);
        } else if (c == '"' || c == '\'') {
            if (line_start_) begin_key(Key::key);
            line_start_ = false;
            string(c);
        } else if (line_start_ && c == '[') {
            line_start_ = false;
            header();
        } else {
            if (line_start_) begin_key(Key::key);
            line_start_ = false;
            structure(c);
            take_outside_strings();
        }
    }

    enum class Key : std::uint8_t { key, header };

    // toml++ takes what follows an array's bracket or comma, once blanks,
    // line ends and comments are past, to begin a value unless it is a comma
    // or the closing bracket, asserting that it can.
    void value_comes(char c) {
        if (value_due_ && c == '}')
            throw GuardRefusal{line_, "a '}' where the array's value should be"};
        value_due_ = false;
    }

    void begin_key(Key key) {
        in_key_ = true;
        key_ = key;
        parts_ = 1;
    }

    // toml++ takes the first character after a header's brackets to begin
    // its key, asserting that it can.
    void header() {
        std::size_t next = at_ + 1;
        while (next < text_.size() && is_blank(text_[next])) ++next;
        if (next < text_.size() && text_[next] == '[') ++next;
        while (next < text_.size() && is_blank(text_[next])) ++next;
        if (next < text_.size() && !is_bare_key_character(text_[next]) && text_[next] != '"' &&
            text_[next] != '\'' && text_[next] != ']')
            throw GuardRefusal{line_, "a table header without a key"};
        begin_key(Key::header);
        take(1);
    }

    void structure(char c) {
        if (in_key_) {
            if (c == '.' && ++parts_ > k_most_key_parts)
                throw GuardRefusal{
                    line_, std::string(key_ == Key::header ? "a table header" : "a dotted key") +
                               " of more than " + number_text(k_most_key_parts) + " parts"};
            if (c == '=' || (c == ']' && key_ == Key::header)) in_key_ = false;
            if (c == '}') close();
            return;
        }
        word_ = std::string_view("[]{},=").find(c) == std::string_view::npos;
        if (c == '[' || c == '{') open_.push_back(c);
        value_due_ = c == '[' || (c == ',' && !open_.empty() && open_.back() == '[');
        if (c == '{' || (c == ',' && !open_.empty() && open_.back() == '{')) begin_key(Key::key);
        if (c == ']' || c == '}') close();
    }

    void close() {
        in_key_ = false;
        if (!open_.empty()) open_.pop_back();
    }

    void string(char quote) {
        const bool multi_line = text_.substr(at_, 3) == std::string(3, quote);
        take(multi_line ? 3 : 1);
        if (quote == '\'')
            literal_string(multi_line);
        else if (multi_line)
            multi_line_basic_string();
        else
            basic_string();
    }

    // The closing quotes of a multi-line string: up to two more belong to
    // its text.
    bool closes(char quote) {
        std::size_t run = 0;
        while (at_ + run < text_.size() && text_[at_ + run] == quote) ++run;
        if (run < 3) {
            take(run);
            return false;
        }
        take(std::min<std::size_t>(run, 5));
        return true;
    }

    void literal_string(bool multi_line) {
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == '\'' && multi_line) {
                if (closes('\'')) return;
            } else if (c == '\'' || (c == '\n' && !multi_line)) {
                if (c == '\'') take(1);
                return;
            } else {
                take_character();
            }
        }
    }

    void basic_string() {
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == '\n') return;
            if (c == '"') {
                take(1);
                return;
            }
            if (c == '\\') take(1);
            if (at_ < text_.size() && text_[at_] != '\n') take_character();
        }
    }

    // toml++ asks whether the character after a backslash is white space,
    // and whether each one after a line-ending backslash is, till the text
    // goes on.
    void multi_line_basic_string() {
        bool asked = false;
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == '"') {
                if (closes('"')) return;
                asked = false;
            } else if (c == '\\') {
                take(1);
                if (at_ >= text_.size()) return;
                const char escaped = text_[at_];
                if (!is_ascii(escaped))
                    take_unknown();
                else if (is_blank(escaped) || escaped == '\r' || escaped == '\n')
                    asked = true;
                else
                    take(1);
            } else if (is_blank(c) || c == '\r' || c == '\n') {
                take(1);
            } else {
                if (asked && !is_ascii(c))
                    take_unknown();
                else
                    take_character();
                asked = false;
            }
        }
    }

    // The bytes of the UTF-8 character at the position; one for a byte that
    // begins none.
    std::size_t character_length() const {
        const auto lead = static_cast<unsigned char>(text_[at_]);
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        std::size_t n = 1;
        while (n < length && at_ + n < text_.size() &&
               (static_cast<unsigned char>(text_[at_ + n]) & 0xC0u) == 0x80u)
            ++n;
        return n;
    }

    void take_character() { take(character_length()); }

    void take_outside_strings() {
        if (is_ascii(text_[at_]))
            take(1);
        else
            take_unknown();
    }

    void take_unknown() {
        out_ += k_unknown_character;
        at_ += character_length();
    }

    void take(std::size_t count) {
        for (const char c : text_.substr(at_, count)) {
            out_ += c;
            if (c == '\n') ++line_;
        }
        at_ += count;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::int64_t line_ = 1;
    std::string out_;
    std::vector<char> open_;  // the arrays and inline tables a value opened
    bool line_start_ = true;  // outside every array and inline table, nothing yet on the line
    bool in_key_ = false;
    bool value_due_ = false;  // in an array, after its bracket or a comma
    bool word_ = false;       // within a bare value
    Key key_ = Key::key;
    std::size_t parts_ = 0;
};

// JSON: nlohmann's own document builder, which also keeps the key a value
// stands under, so that a number too large to hold is refused as the colour
// fault it is, at its line.
class JsonBuilder {
  public:
    JsonBuilder(std::string_view text, Json& document) : text_(text), dom_(document) {}

    bool null() { return after_value(dom_.null()); }
    bool boolean(bool value) { return after_value(dom_.boolean(value)); }
    bool number_integer(Json::number_integer_t value) {
        return after_value(dom_.number_integer(value));
    }
    bool number_unsigned(Json::number_unsigned_t value) {
        return after_value(dom_.number_unsigned(value));
    }
    bool number_float(Json::number_float_t value, const Json::string_t& text) {
        return after_value(dom_.number_float(value, text));
    }
    bool string(Json::string_t& value) { return after_value(dom_.string(value)); }
    bool binary(Json::binary_t& value) { return after_value(dom_.binary(value)); }
    bool start_object(std::size_t size) { return after_value(dom_.start_object(size)); }
    bool end_object() { return dom_.end_object(); }
    bool start_array(std::size_t size) { return after_value(dom_.start_array(size)); }
    bool end_array() { return dom_.end_array(); }
    bool key(Json::string_t& key) {
        key_ = key;
        return dom_.key(key);
    }

    template <typename Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& error) {
        if constexpr (std::is_same_v<Exception, Json::out_of_range>) {
            const std::size_t start = position > token.size() ? position - token.size() : 0;
            throw GuardRefusal{line_of_offset(text_, start), where() + not_a_colour(token)};
        }
        return dom_.parse_error(position, token, error);
    }

  private:
    // "KEY: " for a fault, when the key is one a colour may stand under:
    // plain and short, so the fault stays one line of plain text.
    std::string where() const {
        const bool plain = !key_.empty() && key_.size() <= 32 &&
                           std::ranges::all_of(key_, [](char c) { return c >= ' ' && c <= '~'; });
        return plain ? key_ + ": " : std::string();
    }

    bool after_value(bool going_on) {
        key_.clear();
        return going_on;
    }

    std::string_view text_;
    nlohmann::detail::json_sax_dom_parser<Json> dom_;
    std::string key_;  // the key whose value comes next, if one does
};

// A binary property list: its trailer's sizes, and the objects reached
// from the top one, counted as libplist would copy them.
class PlistWalk {
  public:
    explicit PlistWalk(std::string_view bytes) : bytes_(bytes) {}

    void run() {
        if (bytes_.size() < 8 + 32) return;
        const std::size_t trailer = bytes_.size() - 32;
        offset_size_ = static_cast<unsigned char>(bytes_[trailer + 6]);
        ref_size_ = static_cast<unsigned char>(bytes_[trailer + 7]);
        const std::uint64_t objects = number(trailer + 8, 8);
        const std::uint64_t top = number(trailer + 16, 8);
        table_ = number(trailer + 24, 8);
        if (offset_size_ == 0 || offset_size_ > 8 || ref_size_ == 0 || ref_size_ > 8 ||
            objects == 0 || objects > bytes_.size() || top >= objects || table_ >= trailer ||
            (trailer - table_) / offset_size_ < objects)
            return;
        copies_.assign(objects, 0);
        count(top, 1);
    }

  private:
    // The objects that `object` becomes, itself and all it refers to.
    std::uint64_t count(std::uint64_t object, std::size_t depth) {
        if (depth > k_most_plist_depth)
            throw GuardRefusal{
                0, "a property list nested more than " + number_text(k_most_plist_depth) + " deep"};
        if (copies_[object] > 0) return copies_[object];
        std::uint64_t total = 1;
        for (const std::uint64_t child : children(object)) {
            total += child < copies_.size() ? count(child, depth + 1) : 0;
            if (total > k_most_plist_objects)
                throw GuardRefusal{0, "a property list of more than " +
                                          number_text(k_most_plist_objects) + " objects"};
        }
        copies_[object] = total;
        return total;
    }

    // The objects an array, a set or a dict refers to; none for any other.
    std::vector<std::uint64_t> children(std::uint64_t object) const {
        const std::uint64_t at = number(table_ + object * offset_size_, offset_size_);
        if (at >= bytes_.size()) return {};
        const auto marker = static_cast<unsigned char>(bytes_[at]);
        const unsigned kind = marker >> 4;
        if (kind != 0xA && kind != 0xC && kind != 0xD) return {};
        std::uint64_t length = marker & 0xFu;
        std::uint64_t refs = at + 1;
        if (length == 0xF) {
            // The length is an integer object of its own: 0x1N and 2^N bytes.
            if (refs >= bytes_.size()) return {};
            const unsigned width = 1u << (static_cast<unsigned char>(bytes_[refs]) & 0x3u);
            length = number(refs + 1, width);
            refs += 1 + width;
        }
        if (kind == 0xD) length *= 2;
        if (refs > bytes_.size() || length > (bytes_.size() - refs) / ref_size_) return {};
        std::vector<std::uint64_t> found;
        for (std::uint64_t n = 0; n < length; ++n)
            found.push_back(number(refs + n * ref_size_, ref_size_));
        return found;
    }

    // The big-endian number of `width` bytes at `at`; 0 past the end.
    std::uint64_t number(std::uint64_t at, std::size_t width) const {
        if (at > bytes_.size() || width > bytes_.size() - at) return 0;
        std::uint64_t value = 0;
        for (std::size_t n = 0; n < width; ++n)
            value = value << 8 | static_cast<unsigned char>(bytes_[at + n]);
        return value;
    }

    std::string_view bytes_;
    std::size_t offset_size_ = 0;
    std::size_t ref_size_ = 0;
    std::uint64_t table_ = 0;
    std::vector<std::uint64_t> copies_;  // per object, once counted
};

}  // namespace

void bound_binary_plist(std::string_view bytes) {
    PlistWalk(bytes).run();
}

std::string toml_text_for_parser(std::string_view text) {
    return TomlGuard(text).run();
}

Json json_document(std::string_view text) {
    Json document;
    JsonBuilder builder(text, document);
    Json::sax_parse(text, &builder, nlohmann::json::input_format_t::json, true, true);
    return document;
}

Fault parser_fault(std::string_view bytes) {
    const std::string_view text = text_of(bytes);
    try {
        throw;
    } catch (const GuardRefusal& refusal) {
        return fault_at_line(refusal.line, refusal.what);
    } catch (const toml::parse_error& error) {
        return fault_at_line(static_cast<std::int64_t>(error.source().begin.line),
                             shortened(error.description(), k_shown_message) + " (column " +
                                 number_text(error.source().begin.column) + ")");
    } catch (const YAML::DeepRecursion& error) {
        return fault_at_line(error.mark.line + 1, "collections nested too deeply to read");
    } catch (const YAML::Exception& error) {
        if (error.mark.is_null()) return whole_file(shortened(error.msg, k_shown_message));
        return fault_at_line(error.mark.line + 1, shortened(error.msg, k_shown_message) +
                                                      " (column " +
                                                      number_text(error.mark.column + 1) + ")");
    } catch (const Json::parse_error& error) {
        // "[json.exception.parse_error.101] parse error at line 3, column 5: what"
        const std::string what = error.what();
        const std::size_t column = what.find("column ");
        const std::size_t colon = what.find(": ", column == std::string::npos ? 0 : column);
        const std::string_view cause = colon == std::string::npos
                                           ? std::string_view(what)
                                           : std::string_view(what).substr(colon + 2);
        const std::size_t at = error.byte > 0 ? error.byte - 1 : 0;
        return fault_at_line(line_of_offset(text, at), shortened(cause, k_shown_message));
    } catch (const std::bad_alloc&) {
        return whole_file("more than tarnvel can hold in memory");
    } catch (const std::exception& error) {
        return whole_file(shortened(error.what(), k_shown_message));
    } catch (...) {
        return whole_file("the file's parser gave up on it");
    }
}

}  // namespace fade::format_reading
