/*
 * Encodes a fade's pictures and colours into finished byte strings: a looping GIF, a PNG or shell
 * text. For the GIF, the picture is first written as a throwaway one-frame file and read back to
 * obtain its compressed blocks; each frame then repeats those blocks under a new colour table
 * instead of compressing again. Frames are added in playing order between construction and
 * finish(), and a failure on the way is remembered and shows only as an empty result from
 * finish(). giflib and libpng both deliver their output through callbacks that append to a
 * std::string.
 */
#include "services/export_forms.h"

#include <gif_lib.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>

#include "platform/shell_player.h"

namespace services {

namespace {

// giflib takes any return other than `count` as a failed write. UserData is the string handed to
// EGifOpen, which must stay at one address until the file is closed.
int append_gif_bytes(GifFileType* gif, const GifByteType* bytes, int count) {
    static_cast<std::string*>(gif->UserData)
        ->append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(count));
    return count;
}

// The application extension that makes browsers loop: count 0, for ever.
bool put_loop(GifFileType* gif) {
    // The name block is exactly 11 bytes, so it is an array of characters; a string literal's
    // closing NUL would make it 12.
    static constexpr std::array<GifByteType, 11> k_name{'N', 'E', 'T', 'S', 'C', 'A',
                                                        'P', 'E', '2', '.', '0'};
    static constexpr std::array<GifByteType, 3> k_forever{1, 0, 0};
    return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(gif, k_name.size(), k_name.data()) == GIF_OK &&
           EGifPutExtensionBlock(gif, k_forever.size(), k_forever.data()) == GIF_OK &&
           EGifPutExtensionTrailer(gif) == GIF_OK;
}

// A frame's colours as the library takes them.
struct ColourMap {
    // Null when the library could not make the table: users test it before writing, and
    // GifFreeMapObject accepts null.
    ColorMapObject* map = nullptr;
    explicit ColourMap(const StepColours& colours) {
        std::array<GifColorType, 16> table{};
        for (std::size_t c = 0; c < table.size(); ++c)
            table[c] = {colours[c].red, colours[c].green, colours[c].blue};
        map = GifMakeMapObject(static_cast<int>(table.size()), table.data());
    }
    ~ColourMap() { GifFreeMapObject(map); }
    ColourMap(const ColourMap&) = delete;
    ColourMap& operator=(const ColourMap&) = delete;
};

// Writes the picture as the one frame of a GIF in memory, so the library
// compresses its raster.
std::optional<std::string> one_frame_gif(const IndexedPicture& picture) {
    std::string bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, append_gif_bytes, &error);
    if (gif == nullptr) return std::nullopt;
    // Only the table's length matters here. giflib derives the code size from it, 4 bits for 16
    // entries, and the blocks suit the animation's frames because their tables are equally long.
    const ColourMap colours(StepColours{});
    bool good =
        colours.map != nullptr &&
        EGifPutScreenDesc(gif, picture.width, picture.height, 8, 0, nullptr) == GIF_OK &&
        EGifPutImageDesc(gif, 0, 0, picture.width, picture.height, false, colours.map) == GIF_OK;
    // The library takes rows it does not change through a pointer it could.
    auto* row = const_cast<GifPixelType*>(picture.pixels.data());
    // Rows are taken by pointer, so `pixels` must hold width * height entries.
    for (int y = 0; good && y < picture.height; ++y, row += picture.width)
        good = EGifPutLine(gif, row, picture.width) == GIF_OK;
    // The close stands first in the condition so that it runs after a failed step too: it frees
    // the handle, and it writes the trailer that completes the bytes.
    good = EGifCloseFile(gif, nullptr) == GIF_OK && good;
    if (!good) return std::nullopt;
    return bytes;
}

struct MemoryRead {
    std::string_view bytes;
};

// With 5 bytes left and 8 asked for, this hands over 5, and 0 from then on; giflib treats a short
// count as a failed read.
int take_gif_bytes(GifFileType* gif, GifByteType* destination, int count) {
    auto* read = static_cast<MemoryRead*>(gif->UserData);
    const std::size_t taken = std::min(read->bytes.size(), static_cast<std::size_t>(count));
    std::copy_n(read->bytes.begin(), taken, destination);
    read->bytes.remove_prefix(taken);
    return static_cast<int>(taken);
}

// The raster's code blocks as the library wrote them, each its length byte
// and its bytes, in the order they go out.
struct CompressedRaster {
    int code_size = 0;
    std::vector<std::vector<GifByteType>> blocks;
};

std::optional<CompressedRaster> compressed_raster(const IndexedPicture& picture) {
    const std::optional<std::string> file = one_frame_gif(picture);
    if (!file) return std::nullopt;
    // The view borrows from `file`, which has to outlive the decoder.
    MemoryRead read{*file};
    int error = 0;
    GifFileType* gif = DGifOpen(&read, take_gif_bytes, &error);
    if (gif == nullptr) return std::nullopt;
    CompressedRaster raster;
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    GifByteType* block = nullptr;
    // one_frame_gif writes no extensions, so the first record must be the image.
    bool good = DGifGetRecordType(gif, &record) == GIF_OK && record == IMAGE_DESC_RECORD_TYPE &&
                DGifGetImageDesc(gif) == GIF_OK &&
                DGifGetCode(gif, &raster.code_size, &block) == GIF_OK;
    while (good && block != nullptr) {
        // The first byte counts those after it, so a block starting with 255 is copied as 256
        // bytes. It must be copied, as the pointer leads into a library buffer that the next call
        // overwrites.
        raster.blocks.emplace_back(block, block + block[0] + 1);
        good = DGifGetCodeNext(gif, &block) == GIF_OK;
    }
    DGifCloseFile(gif, &error);
    if (!good) return std::nullopt;
    return raster;
}

}  // namespace

// Held on the heap, so the address of `bytes` that giflib keeps does not change. `gif` is null
// when opening failed and again after finish().
struct PaletteAnimation::State {
    std::string bytes;
    GifFileType* gif = nullptr;
    // Once false it stays false: add_frame then does nothing and finish() gives no bytes.
    bool good = false;
    int width = 0;
    int height = 0;
    CompressedRaster raster;
};

PaletteAnimation::PaletteAnimation(const IndexedPicture& picture)
    : state_(std::make_unique<State>()) {
    state_->width = picture.width;
    state_->height = picture.height;
    std::optional<CompressedRaster> raster = compressed_raster(picture);
    if (!raster) return;
    state_->raster = std::move(*raster);
    int error = 0;
    state_->gif = EGifOpen(&state_->bytes, append_gif_bytes, &error);
    if (state_->gif == nullptr) return;
    // The signature goes out with the screen descriptor, so the version must be set before it; the
    // loop and the frame delays need GIF89a.
    EGifSetGifVersion(state_->gif, true);
    // No global colour table: every frame brings its own.
    state_->good =
        EGifPutScreenDesc(state_->gif, picture.width, picture.height, 8, 0, nullptr) == GIF_OK &&
        put_loop(state_->gif);
}

PaletteAnimation::~PaletteAnimation() {
    // Reached with an open handle only when finish() was not called; the closing write still finds
    // `bytes` alive.
    if (state_->gif != nullptr) EGifCloseFile(state_->gif, nullptr);
}

void PaletteAnimation::add_frame(const StepColours& colours, std::int64_t centiseconds,
                                 std::string_view comment) {
    if (!state_->good) return;
    GifFileType* gif = state_->gif;
    // The delay is stored in two bytes, low one first: 300 becomes 44 and 1, and 65536 would wrap
    // to 0.
    GraphicsControlBlock control{DISPOSE_DO_NOT, false, static_cast<int>(centiseconds),
                                 NO_TRANSPARENT_COLOR};
    std::array<GifByteType, 4> extension{};
    EGifGCBToExtension(&control, extension.data());
    const ColourMap map(colours);
    // EGifPutComment needs a closing NUL, which a string_view need not have.
    const std::string text(comment);
    bool good =
        map.map != nullptr &&
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, extension.size(), extension.data()) ==
            GIF_OK &&
        EGifPutComment(gif, text.c_str()) == GIF_OK &&
        EGifPutImageDesc(gif, 0, 0, state_->width, state_->height, false, map.map) == GIF_OK;
    // The image descriptor set the library up to compress; the ready blocks
    // take the place of the rows, and the empty block ends them.
    const CompressedRaster& raster = state_->raster;
    // For three blocks, EGifPutCode sends the first and EGifPutCodeNext the other two; each
    // already carries its length byte.
    for (std::size_t at = 0; good && at < raster.blocks.size(); ++at)
        good = (at == 0 ? EGifPutCode(gif, raster.code_size, raster.blocks[at].data())
                        : EGifPutCodeNext(gif, raster.blocks[at].data())) == GIF_OK;
    state_->good = good && EGifPutCodeNext(gif, nullptr) == GIF_OK;
}

std::optional<std::string> PaletteAnimation::finish() {
    GifFileType* gif = state_->gif;
    // Giving up the handle keeps the destructor from closing it twice and makes a second call
    // return none. No frame may be added afterwards.
    state_->gif = nullptr;
    if (gif == nullptr) return std::nullopt;
    const bool closed = EGifCloseFile(gif, nullptr) == GIF_OK;
    if (!state_->good || !closed) return std::nullopt;
    return std::move(state_->bytes);
}

namespace {

void append_png_bytes(png_structp png, png_bytep bytes, png_size_t count) {
    static_cast<std::string*>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char*>(bytes), count);
}

// Given no flush function, libpng would fall back on its own, which treats the output pointer as a
// C FILE.
void flush_nothing(png_structp) {}

// The library's part: between setjmp and the end nothing is made that needs
// unwinding, so its error exit skips nothing.
bool write_png(png_structp png, png_infop info, const RgbPicture& picture,
               std::string_view description, std::string& out) {
    // A libpng error jumps back here with a non-zero value, leaving `out` partly filled; png_file
    // then drops it.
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
    // Set before png_write_info so that the text goes out ahead of the picture.
    png_set_text(png, info, &text, 1);
    png_write_info(png, info);
    static_assert(sizeof(Rgb) == 3, "a picture's rows are its bytes");
    auto* row = reinterpret_cast<png_const_bytep>(picture.pixels.data());
    // A row advances three bytes for each pixel: 1920 for a width of 640.
    for (int y = 0; y < picture.height; ++y, row += 3 * picture.width) png_write_row(png, row);
    png_write_end(png, info);
    return true;
}

}  // namespace

std::optional<std::string> png_file(const RgbPicture& picture, std::string_view description) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    // libpng measures uncompressed text up to its NUL, so the view is copied into a terminated
    // string. Both strings live here, outside the reach of the error jump, and are destroyed
    // normally.
    const std::string text(description);
    std::string out;
    const bool written = info != nullptr && write_png(png, info, picture, text, out);
    // Runs whether or not the writing succeeded, and accepts a null `info`.
    png_destroy_write_struct(&png, &info);
    if (!written) return std::nullopt;
    return out;
}

std::string shell_script(std::span<const ShellBlock> blocks, std::string_view about) {
    std::vector<platform::ShellStep> steps(blocks.size());
    for (std::size_t at = 0; at < blocks.size(); ++at) {
        // The bound comes from the block, so `pc_colours` must have at least as many places; the
        // colour order is kept.
        for (std::size_t c = 0; c < blocks[at].colours.size(); ++c) {
            const Rgb colour = blocks[at].colours[c];
            steps[at].pc_colours[c] = {colour.red, colour.green, colour.blue};
        }
        steps[at].wait_ms = blocks[at].wait_ms;
    }
    return platform::shell_player(steps, about);
}

}  // namespace services
