/*
 * Encodes pictures into strings in memory by giving giflib and libpng write callbacks that append
 * to a std::string. An AnimatedGif is built, given its frames in playing order and finished once;
 * the first failure is remembered, later frames are then ignored and finish returns nothing.
 * png_file does all its work in one call, and shell_script converts its blocks to player steps and
 * leaves the text to the platform layer.
 */
#include "services/export_forms.h"

#include <gif_lib.h>
#include <png.h>

#include <array>
#include <csetjmp>

#include "platform/shell_player.h"

namespace services {

namespace {

int append_gif_bytes(GifFileType* gif, const GifByteType* bytes, int count) {
    static_cast<std::string*>(gif->UserData)
        ->append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(count));
    // giflib compares this with the number of bytes it asked for, so a smaller value would count
    // as a failed write.
    return count;
}

// The application extension that makes browsers loop: count 0, for ever.
bool put_loop(GifFileType* gif) {
    static constexpr std::array<GifByteType, 11> k_name{'N', 'E', 'T', 'S', 'C', 'A',
                                                        'P', 'E', '2', '.', '0'};
    static constexpr std::array<GifByteType, 3> k_forever{1, 0, 0};
    // The format wants leader, blocks and trailer in this order, and the chain stops at the first
    // call that fails.
    return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(gif, k_name.size(), k_name.data()) == GIF_OK &&
           EGifPutExtensionBlock(gif, k_forever.size(), k_forever.data()) == GIF_OK &&
           EGifPutExtensionTrailer(gif) == GIF_OK;
}

}  // namespace

struct AnimatedGif::State {
    // The open GIF handle keeps a pointer to this string, so it must stay in place until the
    // handle is closed.
    std::string bytes;
    GifFileType* gif = nullptr;
    bool good = false;
    int width = 0;
    int height = 0;
};

AnimatedGif::AnimatedGif(int width, int height) : state_(std::make_unique<State>()) {
    state_->width = width;
    state_->height = height;
    int error = 0;
    state_->gif = EGifOpen(&state_->bytes, append_gif_bytes, &error);
    // good is still false here, so add_frame does nothing and finish returns nothing.
    if (state_->gif == nullptr) return;
    // Set before the screen descriptor, because the version stamp is written together with it.
    EGifSetGifVersion(state_->gif, true);
    // No global colour table: every frame brings its own.
    state_->good = EGifPutScreenDesc(state_->gif, width, height, 8, 0, nullptr) == GIF_OK &&
                   put_loop(state_->gif);
}

AnimatedGif::~AnimatedGif() {
    // Closes only what finish has not: finish clears the pointer first. Closing may still append
    // bytes, which works because state_ is destroyed after this body.
    if (state_->gif != nullptr) EGifCloseFile(state_->gif, nullptr);
}

void AnimatedGif::add_frame(const IndexedPicture& picture, const StepColours& colours,
                            std::int64_t centiseconds) {
    // The picture must have the size given to the constructor, since the rows are cut by that size
    // and the picture's own width and height are not read. Its pixels must be below 16 to have an
    // entry in the table.
    if (!state_->good) return;
    GifFileType* gif = state_->gif;
    GraphicsControlBlock control{DISPOSE_DO_NOT, false, static_cast<int>(centiseconds),
                                 NO_TRANSPARENT_COLOR};
    std::array<GifByteType, 4> extension{};
    EGifGCBToExtension(&control, extension.data());
    std::array<GifColorType, 16> table{};
    for (std::size_t c = 0; c < table.size(); ++c)
        table[c] = {colours[c].red, colours[c].green, colours[c].blue};
    // The library copies the table and accepts only a power of two as its size, which 16 is. The
    // map is released below on success and failure alike.
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(table.size()), table.data());
    bool good = map != nullptr &&
                EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, extension.size(), extension.data()) ==
                    GIF_OK &&
                EGifPutImageDesc(gif, 0, 0, state_->width, state_->height, false, map) == GIF_OK;
    // The library takes rows it does not change through a pointer it could.
    auto* row = const_cast<GifPixelType*>(picture.pixels.data());
    // Testing good in the condition stops at the first refused row. At width 320, row 2 starts at
    // pixel 640.
    for (int y = 0; good && y < state_->height; ++y, row += state_->width)
        good = EGifPutLine(gif, row, state_->width) == GIF_OK;
    GifFreeMapObject(map);
    state_->good = good;
}

std::optional<std::string> AnimatedGif::finish() {
    GifFileType* gif = state_->gif;
    state_->gif = nullptr;
    if (gif == nullptr) return std::nullopt;
    // Closing writes the end of the file, so it comes before the bytes are taken. It also runs
    // after an earlier failure, to release the handle.
    const bool closed = EGifCloseFile(gif, nullptr) == GIF_OK;
    if (!state_->good || !closed) return std::nullopt;
    return std::move(state_->bytes);
}

namespace {

void append_png_bytes(png_structp png, png_bytep bytes, png_size_t count) {
    static_cast<std::string*>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char*>(bytes), count);
}

// libpng falls back to its own flush when given none, and that one would treat the string as a C
// FILE.
void flush_nothing(png_structp) {}

// The library's part: between setjmp and the end nothing is made that needs
// unwinding, so its error exit skips nothing.
bool write_png(png_structp png, png_infop info, const RgbPicture& picture,
               std::string_view description, std::string& out) {
    // A libpng error jumps back here with a nonzero value, so this must come before the other
    // calls that can fail.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, &out, append_png_bytes, flush_nothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
                 static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_text text{};
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = const_cast<png_charp>("Description");
    text.text = const_cast<png_charp>(description.data());
    text.text_length = description.size();
    // Set before png_write_info, so the description is written ahead of the pixels.
    png_set_text(png, info, &text, 1);
    png_write_info(png, info);
    static_assert(sizeof(Rgb) == 3, "a picture's rows are its bytes");
    auto* row = reinterpret_cast<png_const_bytep>(picture.pixels.data());
    // Each pixel is three bytes, so a picture 320 wide advances 960 bytes a row; pixels must hold
    // width times height entries.
    for (int y = 0; y < picture.height; ++y, row += 3 * picture.width) png_write_row(png, row);
    png_write_end(png, info);
    return true;
}

}  // namespace

std::optional<std::string> png_file(const RgbPicture& picture, std::string_view description) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    // libpng reads the text as a C string, and a view need not end in a zero byte. The copy lives
    // here, outside write_png, so the error jump does not skip its destructor.
    const std::string text(description);
    std::string out;
    const bool written = info != nullptr && write_png(png, info, picture, text, out);
    // Runs on failure too, and accepts an info pointer that is null.
    png_destroy_write_struct(&png, &info);
    if (!written) return std::nullopt;
    return out;
}

std::string shell_script(std::span<const ShellBlock> blocks, std::string_view about) {
    // Sized up front, one step for each block in the same order; no blocks give an empty list.
    std::vector<platform::ShellStep> steps(blocks.size());
    for (std::size_t at = 0; at < blocks.size(); ++at) {
        for (std::size_t c = 0; c < blocks[at].colours.size(); ++c) {
            const Rgb colour = blocks[at].colours[c];
            steps[at].pc_colours[c] = {colour.red, colour.green, colour.blue};
        }
        steps[at].wait_ms = blocks[at].wait_ms;
    }
    return platform::shell_player(steps, about);
}

}  // namespace services
