#pragma once
#include <cstdint>
#include <string>

// A serialized reference to a byte range of another file: the path of the
// file, the first byte and the number of bytes. The audio clip keeps its
// sound data this way. Fields in serialized order.
struct StreamedResource
{
    std::string m_Source;
    uint64_t m_Offset = 0;
    uint64_t m_Size = 0;

    static const char* GetTypeString() { return "StreamedResource"; }

    // m_Source (a string; strings align to 4 after their bytes), m_Offset and
    // m_Size as 8-byte values with no padding after them. The value holds no object
    // reference, so remapping visits nothing that changes.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Source, "m_Source", 1);
        transfer.Transfer(m_Offset, "m_Offset", 1);
        transfer.Transfer(m_Size, "m_Size", 1);
    }

    // Same source bytes, offset and size.
    static bool Equals(const StreamedResource& a, const StreamedResource& b);

    // The path to open for m_Source. The source comes from data files, so it
    // may only name a file inside the data folder (a relative path, resolved
    // against the data folder) or a file of a loaded asset bundle (an
    // "archive:/" name). Absolute paths, ".." components, other path schemes
    // (any ':') and embedded zero bytes are refused: false, out unchanged.
    bool ResolveSourcePath(std::string* out) const;
    // The same rule against a given data folder.
    static bool ResolveSourcePath(const std::string& source, const std::string& dataFolder, std::string* out);
};
