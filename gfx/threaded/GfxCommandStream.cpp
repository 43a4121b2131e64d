/*
 * Writes the variable-sized parts of a command: data blocks, chunked data and names. The two data
 * paths publish what they wrote, while WriteName leaves its bytes for a later Submit.
 */
#include "gfx/threaded/GfxCommandStream.h"

void GfxCommandWriter::WriteBufferData(const void* data, size_t size, bool byReference)
{
    if (byReference)
    {
        WriteValue<const void*>(data);
    }
    else if (size > kGfxLiveStreamSize / 2 && !m_Recording)
    {
        // Half the ring is 4 MiB: a block of 4,194,304 bytes is still copied inline, one more byte
        // streams it.
        WriteStreamingData(data, size);
    }
    else
    {
        Submit();
        void* at = m_Stream.GetWriteDataPointer(size, 4);
        if (at != nullptr && size != 0)
            memcpy(at, data, size);
    }
    Submit();
}

void GfxCommandWriter::WriteStreamingData(const void* data, size_t size)
{
    m_Stream.WriteStreamingData(data, size, kGfxStreamingAlignment, kGfxStreamingChunkSize);
    Submit();
}

void GfxCommandWriter::WriteName(uint64_t object, const char* name)
{
    const char* text = name != nullptr ? name : "";
    const uint32_t length = static_cast<uint32_t>(strlen(text)) + 1;
    GfxCmdNameHeader header = {object, length, 0};
    WriteRecord(header);
    void* at = m_Stream.GetWriteDataPointer(length, 4);
    if (at != nullptr)
        memcpy(at, text, length);
}
