#pragma once
#include "core/utility/Hashing.h"
#include "files/WebStreamDecompressor.h"
#include <algorithm>
#include <cstdint>
#include <lzma.h>
#include <random>
#include <string>
#include <vector>

// Test-side writer of downloaded web streams: content (directory + file
// bytes), an optional LZMA-alone body carrying its real uncompressed size,
// and the big-endian header.
namespace webstreamtest
{
struct StreamFile
{
    std::string name;
    std::string data;
};

inline void PutU32(std::string& out, uint32_t value)
{
    out += char(value >> 24);
    out += char(value >> 16);
    out += char(value >> 8);
    out += char(value);
}

// Bytes that compress somewhat but not trivially.
inline std::string MakeBytes(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = char(i % 7 == 0 ? random() : random() % 16);
    return bytes;
}

// The files' bytes follow the directory in the order given; the directory
// lists them in listing order (indices into files; empty = the same order).
inline std::string BuildContent(const std::vector<StreamFile>& files, std::vector<size_t> listing = {})
{
    if (listing.empty())
        for (size_t i = 0; i < files.size(); ++i)
            listing.push_back(i);
    size_t directorySize = 4;
    for (const StreamFile& file : files)
        directorySize += file.name.size() + 1 + 8;
    std::vector<uint32_t> offsets;
    uint32_t at = uint32_t(directorySize);
    for (const StreamFile& file : files)
    {
        offsets.push_back(at);
        at += uint32_t(file.data.size());
    }
    std::string content;
    PutU32(content, uint32_t(files.size()));
    for (size_t index : listing)
    {
        content += files[index].name;
        content += '\0';
        PutU32(content, offsets[index]);
        PutU32(content, uint32_t(files[index].data.size()));
    }
    for (const StreamFile& file : files)
        content += file.data;
    return content;
}

// CRC-32 of the files' bytes in offset order.
inline uint32_t ContentCRC(const std::vector<StreamFile>& files)
{
    uint32_t crc = CRCBegin();
    for (const StreamFile& file : files)
        crc = CRCFeed(crc, file.data.data(), file.data.size());
    return CRCDone(crc);
}

// LZMA-alone layout with the real uncompressed size (no end marker needed).
inline std::string CompressLzma(const std::string& content, uint32_t dictionarySize = 1u << 16)
{
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 1);
    options.dict_size = dictionarySize;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    uint8_t properties[5] = {};
    lzma_properties_encode(&filters[0], properties);
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_raw_encoder(&stream, filters) != LZMA_OK)
        return std::string();
    std::string out(reinterpret_cast<const char*>(properties), 5);
    uint64_t size = content.size();
    for (int i = 0; i < 8; ++i)
        out += char(size >> (8 * i));
    std::vector<uint8_t> buffer(content.size() + content.size() / 2 + 1024);
    stream.next_in = reinterpret_cast<const uint8_t*>(content.data());
    stream.avail_in = content.size();
    stream.next_out = buffer.data();
    stream.avail_out = buffer.size();
    lzma_ret result = LZMA_OK;
    while (result == LZMA_OK)
        result = lzma_code(&stream, LZMA_FINISH);
    out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - stream.avail_out);
    lzma_end(&stream);
    return result == LZMA_STREAM_END ? out : std::string();
}

struct StreamOptions
{
    bool compressed = false;
    uint32_t version = 2;
    uint32_t levelsNeeded = 1;
    // Uncompressed (content) end of each level; empty = one level at the end.
    std::vector<uint32_t> levelEnds;
};

inline std::string BuildWebStream(const std::string& content, const StreamOptions& options,
                                  uint32_t dictionarySize = 1u << 16)
{
    const std::string body = options.compressed ? CompressLzma(content, dictionarySize) : content;
    std::vector<uint32_t> ends = options.levelEnds;
    if (ends.empty())
        ends.push_back(uint32_t(content.size()));
    auto header = [&](uint32_t headerSize) {
        std::string out = options.compressed ? "QuarnWeb" : "QuarnRaw";
        out += '\0';
        PutU32(out, options.version);
        out += std::string("5.x.x") + '\0' + "5.1.3p2" + '\0';
        PutU32(out, 0);
        PutU32(out, headerSize);
        PutU32(out, options.levelsNeeded);
        PutU32(out, uint32_t(ends.size()));
        for (uint32_t end : ends)
        {
            PutU32(out, uint32_t(body.size()));
            PutU32(out, end);
        }
        if (options.version >= 2)
            PutU32(out, uint32_t(headerSize + body.size()));
        if (options.version >= 3)
            PutU32(out, 0);
        return out;
    };
    const uint32_t headerSize = uint32_t(header(0).size());
    return header(headerSize) + body;
}

// For the fuzzers: lowers the dictionary size that the LZMA properties of a
// compressed stream's body ask for to at most limit bytes. The decoder
// allocates the whole dictionary up front, and under the address sanitizer
// a block of many megabytes costs milliseconds to take and give back, which
// a few changed header bytes would otherwise ask for on every input.
inline void LimitLzmaDictionary(std::string& stream, uint32_t limit)
{
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(stream.data());
    WebStreamHeader header;
    if (ParseWebStreamHeader(header, begin, begin + stream.size()) != kWebStreamParsed || !header.compressed ||
        stream.size() - header.headerSize < 5)
        return;
    const size_t at = header.headerSize + 1;
    uint32_t size = 0;
    for (int i = 0; i < 4; ++i)
        size |= uint32_t(uint8_t(stream[at + i])) << (8 * i);
    if (size <= limit)
        return;
    for (int i = 0; i < 4; ++i)
        stream[at + i] = char(limit >> (8 * i));
}

// Cuts bytes into random pieces of 1 to maximum bytes.
inline std::vector<std::string> RandomSplit(const std::string& bytes, uint32_t seed, size_t maximum)
{
    std::mt19937 random(seed);
    std::vector<std::string> pieces;
    for (size_t at = 0; at < bytes.size();)
    {
        const size_t length = std::min<size_t>(bytes.size() - at, 1 + random() % maximum);
        pieces.push_back(bytes.substr(at, length));
        at += length;
    }
    return pieces;
}
} // namespace webstreamtest
