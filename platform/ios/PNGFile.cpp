#include "platform/ios/GLContext.h"
#include "platform/ios/FileManager.h"
#include <png.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// PNG files of presented frames. libpng reports failures by long jump, so the
// code between setjmp and the end of each function owns no C++ objects whose
// destructors would be skipped (the reasons are strings of the callers).

namespace ios
{
namespace
{
struct PngError
{
    char message[256];
};

void OnPngError(png_structp png, png_const_charp text)
{
    PngError* error = static_cast<PngError*>(png_get_error_ptr(png));
    snprintf(error->message, sizeof(error->message), "%s", text);
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// The largest width and height read (in pixels).
const png_uint_32 kMaximumSide = 16384;
// Deflate never packs more than this many bytes into one: a file shorter
// than its pixel bytes divided by this cannot hold the whole image.
const uint64_t kMaximumDeflateRatio = 1032;

// Where the encoder's bytes go: the descriptor of the new copy. A write that
// fails stops the encoder (by its error long jump) with the system's reason.
struct PngSink
{
    int fd;
    const std::string* temporary;
    std::string* reason;
};

void OnPngWrite(png_structp png, png_bytep data, png_size_t length)
{
    PngSink* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    while (length > 0)
    {
        const ssize_t written = write(sink->fd, data, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
        {
            *sink->reason = "cannot write " + *sink->temporary + ": " + SystemErrorText(written < 0 ? errno : ENOSPC);
            png_error(png, "the file could not be written");
        }
        data += written;
        length -= size_t(written);
    }
}

void OnPngFlush(png_structp) {}

// Encodes the RGBA8 rows into the descriptor; opaque leaves their alpha out
// (an RGB file). False with the reason.
bool EncodePNG(int fd, const std::string& temporary, const uint8_t* rgba, int width, int height, bool opaque,
               std::string* reason)
{
    PngError error;
    error.message[0] = '\0';
    PngSink sink{fd, &temporary, reason};
    reason->clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, &OnPngError, &OnPngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr)
    {
        png_destroy_write_struct(&png, &info);
        *reason = "out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        if (reason->empty())
            *reason = std::string("PNG encoding failed: ") + error.message;
        return false;
    }
    png_set_write_fn(png, &sink, &OnPngWrite, &OnPngFlush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The rows keep their fourth byte; an RGB file skips it.
    if (opaque)
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rgba + size_t(y) * size_t(width) * 4u));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Writes the image as a new copy beside the path that replaces it once whole:
// a failure leaves whatever was at the path as it was.
bool WritePNG(const std::string& path, const uint8_t* rgba, int width, int height, bool opaque, std::string* reason)
{
    std::string ignored;
    std::string& why = reason != nullptr ? *reason : ignored;
    if (width <= 0 || height <= 0 || rgba == nullptr)
    {
        why = "the image is empty";
        return false;
    }
    if (!CheckOutputFile(path, &why))
    {
        why = "cannot write " + path + ": " + why;
        return false;
    }
    return WriteFileAtomically(
        path,
        [&](int fd, const std::string& temporary, std::string* error)
        { return EncodePNG(fd, temporary, rgba, width, height, opaque, error); },
        AtomicWriteOptions(), &why);
}

}  // namespace

bool WritePNGFile(const std::string& path, const uint8_t* rgba, int width, int height, std::string* reason)
{
    return WritePNG(path, rgba, width, height, false, reason);
}

bool WriteOpaquePNGFile(const std::string& path, const uint8_t* rgba, int width, int height, std::string* reason)
{
    return WritePNG(path, rgba, width, height, true, reason);
}

bool ReadPNGFile(const std::string& path, std::vector<uint8_t>* rgba, int* width, int* height, std::string* reason)
{
    // Opened without blocking and judged by the opened descriptor: a FIFO,
    // a device or a folder in the picture's place is refused at once for
    // what it is (a blocking open of a FIFO waits for a writer for ever).
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat status = {};
    if (fd >= 0 && (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)))
    {
        close(fd);
        std::string kind = NotARegularFileReason(path);
        if (reason != nullptr)
            *reason = "cannot open " + path + ": " + (kind.empty() ? std::string("not a file") : kind);
        return false;
    }
    FILE* file = fd >= 0 ? fdopen(fd, "rb") : nullptr;
    if (file == nullptr)
    {
        if (fd >= 0)
            close(fd);
        if (reason != nullptr)
            *reason = "cannot open " + path;
        return false;
    }
    // Reads block again, as on any regular file.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    PngError error;
    error.message[0] = '\0';
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, &OnPngError, &OnPngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr)
    {
        png_destroy_read_struct(&png, &info, nullptr);
        fclose(file);
        if (reason != nullptr)
            *reason = "out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png)))
    {
        rgba->clear();
        png_destroy_read_struct(&png, &info, nullptr);
        fclose(file);
        if (reason != nullptr)
            *reason = std::string("PNG decoding failed: ") + error.message;
        return false;
    }
    fseek(file, 0, SEEK_END);
    const long fileLength = ftell(file);
    rewind(file);
    png_init_io(png, file);
    // No frame is larger; the header alone must not make us allocate more.
    png_set_user_limits(png, kMaximumSide, kMaximumSide);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    const int colorType = png_get_color_type(png, info);
    if (png_get_bit_depth(png, info) != 8 || (colorType != PNG_COLOR_TYPE_RGB && colorType != PNG_COLOR_TYPE_RGBA))
        png_error(png, "only 8-bit RGB and RGBA images are read");
    const uint64_t pixelBytes = uint64_t(w) * uint64_t(h) * (colorType == PNG_COLOR_TYPE_RGB ? 3u : 4u);
    if (fileLength < 0 || pixelBytes > uint64_t(fileLength) * kMaximumDeflateRatio)
        png_error(png, "the file is too short for the image it declares");
    if (colorType == PNG_COLOR_TYPE_RGB)
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    // Interlaced images are read in their passes and come out whole.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    rgba->assign(size_t(w) * size_t(h) * 4u, 0);
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < h; ++y)
            png_read_row(png, rgba->data() + size_t(y) * size_t(w) * 4u, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(file);
    *width = int(w);
    *height = int(h);
    return true;
}
}
