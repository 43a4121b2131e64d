/*
 * Turns one fuzz input into a file on disk, reads it back through ReadBinaryProgramFile and aborts
 * if the answer breaks a rule. Shapes 1 and 2 know what was written, so the exact answer is
 * checked; raw shapes can only be checked for consistency. Every call uses the same path, so calls
 * in one process must not overlap.
 */
#include "BinaryProgramFileFuzzEntry.h"
#include "gfx/gles/BinaryProgramCacheGLES.h"
#include "tests/support/FuzzProcess.h"
#include "tests/support/TempFolder.h"
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace programfilefuzz
{
void Require(bool condition)
{
    // Unlike assert, this still fires when NDEBUG is defined.
    if (!condition)
        std::abort();
}

std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
} // namespace programfilefuzz

int BinaryProgramFileFuzzOne(const uint8_t* data, size_t size)
{
    using namespace programfilefuzz;
    InitializeFuzzProcess();
    if (size < 1)
        return 0;
    static TempFolder s_Folder;
    const std::string path = s_Folder / "p0123456789abcdef0123456789abcdef";
    const int shape = data[0] & 3;
    std::string file;
    bool unchanged = false;
    uint32_t writtenFormat = 0;
    LabelledVector<uint8_t> written{LabelledAllocator<uint8_t>(kMemGfxDevice)};
    if (shape == 1 || shape == 2)
    {
        if (size < 4)
            return 0;
        const size_t position = size_t(data[1]) | size_t(data[2]) << 8;
        const uint8_t mask = data[3];
        writtenFormat = 0x8740u + mask;
        written.assign(data + 4, data + size);
        if (!WriteBinaryProgramFile(path, writtenFormat, written, nullptr))
            return 0;
        file = Contents(path);
        // Also proves the file is not empty, which the modulo below relies on.
        Require(file.size() > written.size());
        if (shape == 1)
        {
            // Positions wrap: 40 in a 30-byte file changes byte 10.
            file[position % file.size()] = char(file[position % file.size()] ^ mask);
            unchanged = mask == 0;
        }
        else
        {
            // A cut at or past the end removes nothing, and min keeps resize from padding the file
            // with zeros.
            unchanged = position >= file.size();
            file.resize(std::min(position, file.size()));
        }
    }
    else
        file.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    // The temporary stream closes at the end of this statement, so the bytes are flushed before
    // the read.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << file;

    uint32_t format = 0;
    LabelledVector<uint8_t> binary{LabelledAllocator<uint8_t>(kMemGfxDevice)};
    const bool read = ReadBinaryProgramFile(path, format, binary);
    if (read)
    {
        Require(!binary.empty());
        Require(BinaryProgramFileContents(format, binary.data(), binary.size()) == file);
    }
    else
        Require(binary.empty());
    // An empty binary must be refused even when its file is undamaged.
    if (shape == 1 || shape == 2)
        Require(read == (unchanged && !written.empty()) && (!read || (format == writtenFormat && binary == written)));
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return 0;
}
