/*
 * Turns bytes a program writes into a screen that tests can read, by way of libvterm. While feed()
 * runs, libvterm calls the static functions in Callbacks with this object as their user pointer,
 * and they record the cursor's look, bells and replies. Cells and the cursor's position are not
 * stored here but fetched from libvterm at each call. The object's address is registered in the
 * constructor, so it has to stay where it was built.
 */
#include "vterm_screen.h"

#include <vterm.h>

#include <array>
#include <cstdint>
#include <utility>

#include "platform/cp437.h"

namespace testing_support {

namespace {

// libvterm counts colours in ANSI order (red is 1); the PC counts blue as 1.
constexpr std::array<int, 8> pc_colour_of_ansi = {0, 4, 2, 6, 1, 5, 3, 7};

// The low three bits pick the base colour and bit 3 is the bright flag, which both orders share:
// ANSI 9 (bright red) becomes 4 + 8 = 12.
int pc_colour(const VTermColor& colour, bool default_flag) {
    if (default_flag) return default_colour;
    if (!VTERM_COLOR_IS_INDEXED(&colour) || colour.indexed.idx > 15) return other_colour;
    int index = colour.indexed.idx;
    return pc_colour_of_ansi[static_cast<std::size_t>(index & 7)] + (index & 8);
}

}  // namespace

struct VtermScreen::Callbacks {
    static int settermprop(VTermProp prop, VTermValue* value, void* user) {
        auto& self = *static_cast<VtermScreen*>(user);
        switch (prop) {
            case VTERM_PROP_CURSORVISIBLE:
                self.visible_ = value->boolean != 0;
                break;
            case VTERM_PROP_CURSORBLINK:
                self.blink_ = value->boolean != 0;
                break;
            case VTERM_PROP_CURSORSHAPE:
                self.style_ =
                    value->number == VTERM_PROP_CURSORSHAPE_UNDERLINE  ? CursorStyle::underline
                    : value->number == VTERM_PROP_CURSORSHAPE_BAR_LEFT ? CursorStyle::bar
                                                                       : CursorStyle::block;
                break;
            default:
                break;
        }
        // Zero would tell libvterm that the change was refused, and it would not store it, so
        // ignored properties report success too.
        return 1;
    }
    static int bell(void* user) {
        ++static_cast<VtermScreen*>(user)->bells_;
        return 1;
    }
    static void output(const char* bytes, size_t length, void* user) {
        static_cast<VtermScreen*>(user)->replies_.append(bytes, length);
    }
    static constexpr VTermScreenCallbacks screen = {nullptr, nullptr, nullptr, settermprop,
                                                    bell,    nullptr, nullptr, nullptr};
};

// screen_ is obtained from vt_, so vt_ has to stay declared before it in the class.
VtermScreen::VtermScreen(int rows, int cols)
    : vt_(vterm_new(rows, cols)), screen_(vterm_obtain_screen(vt_)), rows_(rows), cols_(cols) {
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, Callbacks::output, this);
    vterm_screen_set_callbacks(screen_, &Callbacks::screen, this);
    // The reset comes after the callbacks are set, so the starting cursor properties reach this
    // object too.
    vterm_screen_reset(screen_, 1);
}

// This frees the screen layer as well, so screen_ needs no release of its own.
VtermScreen::~VtermScreen() {
    vterm_free(vt_);
}

void VtermScreen::feed(std::string_view bytes) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
}

void VtermScreen::resize(int rows, int cols) {
    vterm_set_size(vt_, rows, cols);
    rows_ = rows;
    cols_ = cols;
}

std::string VtermScreen::take_replies() {
    return std::exchange(replies_, {});
}

ScreenCell VtermScreen::cell(int row, int col) const {
    VTermScreenCell raw{};
    vterm_screen_get_cell(screen_, VTermPos{row, col}, &raw);
    ScreenCell cell;
    // A cell holds a base character and any combining ones after it; a zero ends the list early.
    for (std::uint32_t c : raw.chars) {
        if (c == 0) break;
        platform::append_utf8(cell.text, static_cast<char32_t>(c));
    }
    if (cell.text.empty()) cell.text.push_back(' ');
    cell.fg = pc_colour(raw.fg, VTERM_COLOR_IS_DEFAULT_FG(&raw.fg));
    cell.bg = pc_colour(raw.bg, VTERM_COLOR_IS_DEFAULT_BG(&raw.bg));
    cell.blink = raw.attrs.blink != 0;
    return cell;
}

std::string VtermScreen::row_text(int row) const {
    std::string text;
    for (int col = 0; col < cols_; ++col) text += cell(row, col).text;
    // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole row is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string VtermScreen::text() const {
    std::string text;
    for (int row = 0; row < rows_; ++row) text += row_text(row) + '\n';
    return text;
}

// Rows are searched after trimming, so blanks at the end of `text` cannot match at a row's end.
bool VtermScreen::contains(std::string_view text) const {
    for (int row = 0; row < rows_; ++row)
        if (row_text(row).find(text) != std::string::npos) return true;
    return false;
}

int VtermScreen::cursor_row() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.row;
}

int VtermScreen::cursor_col() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.col;
}

}  // namespace testing_support
