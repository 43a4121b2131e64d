#include "WebStreamFuzzEntry.h"
#include "WebStreamWriter.h"
#include "files/FileStream.h"
#include "files/FileSystem.h"
#include "files/WebStreamDecompressor.h"
#include "tests/support/FuzzProcess.h"
#include <algorithm>
#include <string>

namespace
{
const uint32_t kDictionaryLimit = 1u << 16;
}

void WebStreamFuzzInitialize()
{
    InitializeFuzzProcess();
}

int WebStreamFuzzOne(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t selector = data[0];
    const uint8_t* begin = data + 1;
    const uint8_t* end = data + size;
    // Header parsing over prefixes, as the bytes would arrive: the selector
    // picks the step, and no more than 32 prefixes are parsed (each parse
    // reads the whole header, so every prefix of a long input would cost as
    // much as the rest of the input together).
    WebStreamHeader header;
    const size_t step = std::max<size_t>(1 + selector % 61, (size - 1) / 32);
    for (const uint8_t* cut = begin; cut < end; cut += step)
        ParseWebStreamHeader(header, begin, cut);
    if (ParseWebStreamHeader(header, begin, end) != kWebStreamParsed)
        return 0;

    std::string bytes(reinterpret_cast<const char*>(begin), size - 1);
    webstreamtest::LimitLzmaDictionary(bytes, kDictionaryLimit);
    const uint8_t* body = reinterpret_cast<const uint8_t*>(bytes.data()) + header.headerSize;
    const size_t bodySize = bytes.size() - header.headerSize;
    FileStream* stream = nullptr;
    if (header.compressed)
    {
        stream = QuarnNew<CompressedFileStreamMemory>(kMemFile);
    }
    else
    {
        UncompressedFileStream* uncompressed = QuarnNew<UncompressedFileStream>(kMemFile);
        uncompressed->SetExpectedSize(header.streamVersion >= 2 ? uint64_t(header.completeFileSize) - header.headerSize
                                                                : uint64_t(bodySize));
        stream = uncompressed;
    }
    stream->SetExpectedCRC((selector & 1) ? 0x12345678u : 0u);
    const size_t piece = (selector >> 1) == 0 ? bodySize : size_t(selector >> 1) * 13;
    for (size_t at = 0; at < bodySize && stream->GetError().empty(); at += piece)
        stream->FeedData(body + at, std::min(piece, bodySize - at));
    if (stream->GetError().empty() && stream->GetExpectedSize() == stream->GetProducedSize())
        stream->Finish();
    else
        stream->Stop();
    for (const FileStream::Entry& entry : stream->GetEntries())
        if (!entry.writtenPath.empty() && entry.writtenPath.rfind(stream->GetFolder() + "/", 0) != 0)
            __builtin_trap(); // a file was written outside the stream's folder
    QuarnDelete(stream, kMemFile);
    return 0;
}
