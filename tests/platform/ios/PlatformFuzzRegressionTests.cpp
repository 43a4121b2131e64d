/*
 * Checks the PNG reader on crafted files, then runs the fuzz entry over a fixed set of inputs as
 * an ordinary test. Images are made with libpng directly or with the host's own writer, and a
 * patched header makes a file claim a size it does not have. The fuzz part builds seeds, each a
 * selector byte and a body, adds damaged copies and calls the entry for each input.
 */
#include "PlatformFuzzEntry.h"
#include "platform/ios/DeviceProfile.h"
#include "platform/ios/GLContext.h"
#include "platform/ios/PropertyList.h"
#include "tests/support/FuzzSeeds.h"
#include "tests/support/TempFolder.h"
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <png.h>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

using ios::Value;

namespace
{
// Writes an interlaced RGBA image with libpng itself.
void WriteInterlacedPNG(const std::string& path, const std::vector<uint8_t>& rgba, png_uint_32 width, png_uint_32 height)
{
    FILE* file = fopen(path.c_str(), "wb");
    // ASSERT_NE leaves the function with a plain return, so this helper has to return void.
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // png_write_image takes all rows at once and makes the Adam7 passes itself; writing row by row
    // would leave the passes to this code.
    std::vector<png_bytep> rows;
    for (png_uint_32 y = 0; y < height; ++y)
        rows.push_back(const_cast<png_bytep>(rgba.data() + y * width * 4));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    fclose(file);
}

// The file's IHDR chunk made to declare another size (its CRC renewed).
std::string WithDeclaredSize(std::string file, uint32_t width, uint32_t height)
{
    // The IHDR data starts at offset 16, after the 8-byte signature, the length and the type. Both
    // sizes are big-endian: 16000 is 0x3E80 and is stored as 00 00 3E 80.
    for (int i = 0; i < 4; ++i)
    {
        file[16 + i] = char(width >> (24 - 8 * i));
        file[20 + i] = char(height >> (24 - 8 * i));
    }
    uint32_t crc = 0xFFFFFFFFu;
    // A chunk's CRC covers its type and data but not its length: 4 + 13 bytes, offsets 12 to 28.
    // It is stored right behind them at 29.
    for (size_t i = 12; i < 29; ++i)
    {
        crc ^= uint8_t(file[i]);
        // The subtraction makes a mask: all ones when the low bit is set, so the polynomial is
        // applied, and zero otherwise.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xFFFFFFFFu;
    for (int i = 0; i < 4; ++i)
        file[29 + i] = char(crc >> (24 - 8 * i));
    return file;
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

TEST(PNGFile, ReadsInterlacedImagesAndRefusesSizesTheFileCannotHold)
{
    TempFolder folder;
    std::vector<uint8_t> pixels(9 * 5 * 4);
    // 7 is odd, so the 180 bytes all differ modulo 256, and a pixel or row put in the wrong place
    // shows in the comparison.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 7);
    WriteInterlacedPNG(folder / "interlaced.png", pixels, 9, 5);
    std::vector<uint8_t> read;
    int width = 0, height = 0;
    std::string reason;
    ASSERT_TRUE(ios::ReadPNGFile(folder / "interlaced.png", &read, &width, &height, &reason)) << reason;
    EXPECT_EQ(width, 9);
    EXPECT_EQ(height, 5);
    EXPECT_EQ(read, pixels);

    // A file that declares far more pixels than its bytes can unpack to is
    // refused before any pixel memory is taken.
    ASSERT_TRUE(ios::WritePNGFile(folder / "small.png", pixels.data(), 9, 5, nullptr));
    const std::string small = ReadBytes(folder / "small.png");
    // The header now claims 16000 x 16000 x 4 = 1024000000 bytes, while the data holds 9 x 5
    // pixels. With the CRC renewed, the refusal is about the size and not about a bad checksum.
    std::ofstream(folder / "huge.png", std::ios::binary) << WithDeclaredSize(small, 16000, 16000);
    EXPECT_FALSE(ios::ReadPNGFile(folder / "huge.png", &read, &width, &height, &reason));
    EXPECT_NE(reason.find("too short"), std::string::npos) << reason;
    // The vector still held the first picture's pixels, so this shows that a refusal empties it.
    EXPECT_TRUE(read.empty());
    // One row of 20000 pixels is just 80000 bytes, far less than the square above, and is refused
    // too.
    std::ofstream(folder / "wide.png", std::ios::binary) << WithDeclaredSize(small, 20000, 1);
    EXPECT_FALSE(ios::ReadPNGFile(folder / "wide.png", &read, &width, &height, &reason));

    // What stands in a picture's place and is no file is refused at once for
    // what it is (a FIFO's blocking open waited for a writer for ever).
    ASSERT_EQ(mkfifo((folder / "fifo.png").c_str(), 0644), 0);
    std::filesystem::create_directory(folder / "folder.png");
    for (const auto& [name, kind] : std::vector<std::pair<std::string, std::string>>{
             {"folder.png", "a directory, not a file"}, {"fifo.png", "a FIFO, not a file"}})
    {
        EXPECT_FALSE(ios::ReadPNGFile(folder / name, &read, &width, &height, &reason));
        EXPECT_EQ(reason, "cannot open " + (folder / name) + ": " + kind);
    }
}

// The device host's fuzz entry over fixed inputs: PNG files of both read
// kinds and of a refused kind, property lists of every value kind, the
// default device profile and launch arguments; then damaged and cut copies
// of each.
TEST(PlatformFuzzRegression, FixedInputsRunClean)
{
    TempFolder folder;
    std::vector<std::string> seeds;
    const std::vector<uint8_t> pixels = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 9, 9, 9, 9,
                                         1, 2, 3, 4,     5, 6, 7, 8,     9, 10, 11, 12, 13, 14, 15, 16};
    const std::string png = folder / "frame.png";
    ASSERT_TRUE(ios::WritePNGFile(png, pixels.data(), 4, 2, nullptr));
    // The selector is built with a count because the literal "\0" would make an empty string.
    seeds.push_back(std::string(1, '\0') + ReadBytes(png));

    Value root = Value::MakeDictionary();
    root.Set("int", Value::Integer(-5));
    root.Set("real", Value::Real(0.25));
    root.Set("yes", Value::Boolean(true));
    // The text has characters that XML must escape, so writing and reading back both have to
    // handle them.
    root.Set("text", Value::String("a & <b>"));
    root.Set("data", Value::Data("\x01\x02\xFF"));
    root.Set("date", Value::Date(86400.0));
    Value list = Value::MakeArray();
    list.Append(Value::MakeDictionary());
    list.Append(Value::String(""));
    root.Set("list", list);
    seeds.push_back('\x01' + ios::WritePropertyList(root));
    // Written by hand to reach syntax such as a comment, a DOCTYPE and both forms of character
    // reference: the string reads as "AB<".
    seeds.push_back('\x01' + std::string("<?xml version=\"1.0\"?><!DOCTYPE plist><plist version=\"1.0\"><!-- c -->"
                                         "<dict><key>a&amp;b</key><string>&#65;&#x42;&lt;</string></dict></plist>"));
    seeds.push_back('\x02' + std::string(ios::DeviceProfile::DefaultText()));
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--data", "/app/Data", "--screen", "320x480", "--frames", "10", "--capture", "out.png", "-x"},
          std::vector<std::string>{"--window", "--data-home", "home", "--headless", "--screen", "0x-1"}})
    {
        std::string joined(1, '\x03');
        for (const std::string& argument : arguments)
            joined += argument + '\0';
        // The words are separated, not ended, by zero bytes; a zero left at the end could stand
        // for one more, empty word.
        joined.pop_back();
        seeds.push_back(joined);
    }

    const std::string identifier = "A27EFA78-CB83-4212-BD95-C0B8C29661A5";
    // The lengths are given where the text has zero bytes inside, since a plain literal would end
    // at the first one.
    for (const std::string& file : {identifier + "\n", " {" + identifier + "}\r\n", identifier + "\n" + identifier,
                                    std::string("\xFF\xFE", 2) + std::string("A\0-\0", 4) + identifier})
        seeds.push_back('\x08' + file);

    // The empty input takes the early return; a lone selector gives its reader an empty body.
    std::vector<std::string> inputs = {"", std::string(1, '\0'), std::string(1, '\1'), std::string(1, '\2'),
                                       std::string(1, '\3'), std::string(1, '\x08')};
    for (const std::string& seed : seeds)
        AppendWithDamagedCopies(inputs, seed, 1, 1, 32, 0x24);
    // A broken rule ends the process with a trap, so it shows as a crash of the test and not as a
    // failed comparison.
    for (const std::string& input : inputs)
        EXPECT_EQ(PlatformFuzzOne(reinterpret_cast<const uint8_t*>(input.data()), input.size()), 0);
    // Just the undamaged seeds are passed on here, not the damaged copies.
    WriteFuzzSeeds("platform", seeds);
}
