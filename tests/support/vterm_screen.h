#pragma once
// A terminal emulator in memory (libvterm): bytes in, the screen a user
// would see out, in the program's own terms (PC colours 0-15, rows and
// columns from 0).
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace testing_support {

constexpr int default_colour = -1;  // the terminal's default, no SGR colour set
constexpr int other_colour = -2;    // a colour outside the 16 (256-colour or RGB)

struct ScreenCell {
    std::string text;         // the character as UTF-8; an empty cell gives " "
    int fg = default_colour;  // PC colour 0-15
    int bg = default_colour;  // PC colour 0-15 (SGR 40-47 give 0-7)
    bool blink = false;
};

enum class CursorStyle { block, underline, bar };

class VtermScreen {
  public:
    VtermScreen(int rows, int cols);
    ~VtermScreen();
    VtermScreen(const VtermScreen&) = delete;
    VtermScreen& operator=(const VtermScreen&) = delete;

    void feed(std::string_view bytes);
    void resize(int rows, int cols);
    // What the terminal answers to queries (cursor position reports and
    // the like), taken once.
    std::string take_replies();

    int rows() const { return rows_; }
    int cols() const { return cols_; }
    ScreenCell cell(int row, int col) const;
    std::string row_text(int row) const;         // trailing blanks trimmed
    std::string text() const;                    // every row_text, each ended by '\n'
    bool contains(std::string_view text) const;  // within one row

    int cursor_row() const;
    int cursor_col() const;
    // As last set through DECSCUSR; a reset terminal has a blinking block.
    CursorStyle cursor_style() const { return style_; }
    bool cursor_blink() const { return blink_; }
    bool cursor_visible() const { return visible_; }
    int bells() const { return bells_; }

  private:
    struct Callbacks;  // libvterm's, reaching the members below

    VTerm* vt_;
    VTermScreen* screen_;
    int rows_;
    int cols_;
    CursorStyle style_ = CursorStyle::block;
    bool blink_ = true;
    bool visible_ = true;
    int bells_ = 0;
    std::string replies_;
};

}  // namespace testing_support
