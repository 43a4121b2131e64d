#include "SerializedDump.h"
#include "scene/ClassRegistry.h"
#include "serialize/CachedStreamReader.h"
#include "serialize/SerializeTraits.h"
#include "serialize/SerializedFile.h"
#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

namespace
{
enum { kShownElements = 8 };

void Append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string& out, const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    out += line;
}

std::string Quoted(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text)
    {
        if (c == '\n')
            quoted += "\\n";
        else if (c == '"' || c == '\\')
            quoted += std::string("\\") + c;
        else if (static_cast<unsigned char>(c) < 0x20)
        {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\x%02x", static_cast<unsigned char>(c));
            quoted += escaped;
        }
        else
            quoted += c;
    }
    return quoted + "\"";
}

std::string Hash(const uint32_t (&words)[4])
{
    char text[40];
    std::snprintf(text, sizeof(text), "%08x%08x%08x%08x", words[0], words[1], words[2], words[3]);
    return text;
}

std::string ClassName(int classID)
{
    const char* name = ClassNameOfID(classID);
    return name[0] != 0 ? name : "unknown class";
}

// Walks a stored tree over one object's bytes and prints each field, or,
// when it lists, one line for each number of the object that it shows (its
// first elements of each array): the number's file offset and size, "value"
// or the "count" of an array's elements or the "length" of a string's bytes,
// its stored type, the object's path ID and class, its field path and value.
class FieldPrinter
{
public:
    FieldPrinter(const std::vector<uint8_t>& data, size_t absoluteStart, bool swap, std::string& out)
        : m_Data(data), m_Start(absoluteStart), m_Swap(swap), m_Out(out) {}

    // The object's part of each listed line ("<path ID>\t<class>").
    void ListWith(const std::string& object)
    {
        m_Listing = true;
        m_Object = object;
    }

    // Answers false when the data ended before the tree.
    bool Print(const TypeTreeCursor& root)
    {
        for (TypeTreeCursor child = root.FirstChild(); child.IsValid() && m_Ok; child = child.Next())
            Node(child, 2, true, child.Name());
        return m_Ok;
    }
    size_t Position() const { return m_Position; }

private:
    bool ReadBytes(void* destination, size_t size)
    {
        if (!m_Ok || m_Data.size() - m_Position < size)
        {
            m_Ok = false;
            return false;
        }
        std::memcpy(destination, m_Data.data() + m_Position, size);
        m_Position += size;
        return true;
    }
    template<class T>
    bool Read(T& value)
    {
        if (!ReadBytes(&value, sizeof(T)))
            return false;
        if (m_Swap)
            SwapEndianBytes(value);
        return true;
    }
    void Align()
    {
        const size_t absolute = m_Start + m_Position;
        m_Position = std::min(m_Data.size(), m_Position + (4 - absolute % 4) % 4);
    }
    void Indent(int depth) { m_Out.append(size_t(depth) * 2, ' '); }
    void Listed(size_t at, int size, const char* kind, const char* type, const std::string& path, const std::string& value)
    {
        Append(m_Out, "%zu\t%d\t%s\t%s\t%s\t%s\t%s\n", m_Start + at, size, kind, type, m_Object.c_str(), path.c_str(),
               value.c_str());
    }

    std::string Leaf(const TypeTreeCursor& node)
    {
        const std::string type = node.Type();
        char text[64] = "?";
        switch (node.ByteSize())
        {
        case 1:
        {
            uint8_t v = 0;
            if (Read(v))
            {
                if (type == "bool")
                    std::snprintf(text, sizeof(text), "%s", v != 0 ? "true" : "false");
                else if (type == "SInt8")
                    std::snprintf(text, sizeof(text), "%d", int(int8_t(v)));
                else
                    std::snprintf(text, sizeof(text), "%u", unsigned(v));
            }
            break;
        }
        case 2:
        {
            uint16_t v = 0;
            if (Read(v))
                std::snprintf(text, sizeof(text), "%d", type == "SInt16" ? int(int16_t(v)) : int(v));
            break;
        }
        case 4:
        {
            uint32_t v = 0;
            if (Read(v))
            {
                if (type == "float")
                {
                    float f;
                    std::memcpy(&f, &v, 4);
                    std::snprintf(text, sizeof(text), "%g", double(f));
                }
                else if (type == "int" || type == "SInt32")
                    std::snprintf(text, sizeof(text), "%" PRId32, int32_t(v));
                else
                    std::snprintf(text, sizeof(text), "%" PRIu32, v);
            }
            break;
        }
        case 8:
        {
            uint64_t v = 0;
            if (Read(v))
            {
                if (type == "double")
                {
                    double d;
                    std::memcpy(&d, &v, 8);
                    std::snprintf(text, sizeof(text), "%g", d);
                }
                else if (type == "SInt64")
                    std::snprintf(text, sizeof(text), "%" PRId64, int64_t(v));
                else
                    std::snprintf(text, sizeof(text), "%" PRIu64, v);
            }
            break;
        }
        default:
            m_Ok = false;
            break;
        }
        return text;
    }

    void Node(const TypeTreeCursor& node, int depth, bool shownHere, const std::string& path)
    {
        if (!m_Ok)
            return;
        // The tree's lines, or the listed numbers.
        const bool print = shownHere && !m_Listing;
        const bool listed = shownHere && m_Listing;
        const size_t at = m_Position;
        if (std::strcmp(node.Type(), "string") == 0 && node.ChildCount() == 1 && node.FirstChild().IsArray())
        {
            const TypeTreeCursor array = node.FirstChild();
            int32_t length = 0;
            std::string text;
            const bool lengthRead = Read(length);
            if (listed && lengthRead)
                Listed(at, 4, "length", "int", path, std::to_string(length));
            if (lengthRead && length >= 0 && size_t(length) <= m_Data.size() - m_Position)
            {
                text.assign(reinterpret_cast<const char*>(m_Data.data() + m_Position), size_t(length));
                m_Position += size_t(length);
            }
            else
                m_Ok = false;
            if ((array.MetaFlags() & kMetaAlignBytes) != 0)
                Align();
            if (print)
            {
                Indent(depth);
                Append(m_Out, "%s (string) = %s\n", node.Name(), Quoted(text).c_str());
            }
        }
        else if (node.IsArray())
        {
            const TypeTreeCursor sizeNode = node.FirstChild();
            const TypeTreeCursor element = sizeNode.IsValid() ? sizeNode.Next() : TypeTreeCursor();
            int32_t count = 0;
            if (!element.IsValid() || !Read(count))
            {
                m_Ok = false;
                return;
            }
            if (listed)
                Listed(at, 4, "count", "int", path, std::to_string(count));
            if (count < 0 || size_t(count) > m_Data.size() - m_Position)
            {
                m_Ok = false;
                return;
            }
            if (print)
            {
                Indent(depth);
                Append(m_Out, "%s (%s) [%d]\n", node.Name(), node.Type(), int(count));
            }
            const bool leaf = element.ChildCount() == 0 && element.ByteSize() > 0;
            for (int32_t i = 0; i < count && m_Ok; ++i)
            {
                const bool shown = shownHere && i < kShownElements;
                if (!shown && leaf)
                {
                    // The rest of a run of fixed-size values at once.
                    const uint64_t rest = uint64_t(count - i) * uint64_t(element.ByteSize());
                    if (rest > m_Data.size() - m_Position)
                        m_Ok = false;
                    else
                        m_Position += size_t(rest);
                    if (print)
                    {
                        Indent(depth + 1);
                        Append(m_Out, "... %d more\n", int(count - i));
                    }
                    break;
                }
                if (print && i == kShownElements)
                {
                    Indent(depth + 1);
                    Append(m_Out, "... %d more\n", int(count - i));
                }
                if (shown && leaf)
                {
                    const size_t elementAt = m_Position;
                    const std::string value = Leaf(element);
                    if (m_Listing && m_Ok)
                        Listed(elementAt, element.ByteSize(), "value", element.Type(), path + "[" + std::to_string(i) + "]",
                               value);
                    else if (!m_Listing)
                    {
                        Indent(depth + 1);
                        Append(m_Out, "[%d] = %s\n", int(i), value.c_str());
                    }
                }
                else
                {
                    if (shown && !m_Listing)
                    {
                        Indent(depth + 1);
                        Append(m_Out, "[%d]\n", int(i));
                    }
                    Node(element, depth + 2, shown, shown && m_Listing ? path + "[" + std::to_string(i) + "]" : std::string());
                }
            }
        }
        else if (node.ChildCount() == 0)
        {
            const std::string value = Leaf(node);
            if (listed && m_Ok)
                Listed(at, node.ByteSize(), "value", node.Type(), path, value);
            if (print && m_Ok)
            {
                Indent(depth);
                Append(m_Out, "%s (%s) = %s\n", node.Name(), node.Type(), value.c_str());
            }
        }
        else
        {
            if (print)
            {
                Indent(depth);
                Append(m_Out, "%s (%s)\n", node.Name(), node.Type());
            }
            for (TypeTreeCursor child = node.FirstChild(); child.IsValid() && m_Ok; child = child.Next())
                Node(child, depth + 1, shownHere, listed ? path + "." + child.Name() : std::string());
        }
        if ((node.MetaFlags() & kMetaAlignBytes) != 0)
            Align();
    }

    const std::vector<uint8_t>& m_Data;
    size_t m_Start;
    bool m_Swap;
    std::string& m_Out;
    size_t m_Position = 0;
    bool m_Ok = true;
    bool m_Listing = false;
    std::string m_Object;
};
} // namespace

int DumpSerializedFile(SerializedFileReader& reader, std::string& out, std::vector<std::string>& warnings, DumpForm form)
{
    const bool fields = form == DumpForm::Fields;
    int undecoded = 0;
    std::map<int32_t, int> withoutLayout;  // objects per type that has no stored layout
    if (!fields)
    {
        Append(out, "file %s\n", reader.GetPathName());
        Append(out, "version %d, %s-endian, target platform %d, type trees %s\n", reader.GetVersion(),
               reader.IsBigEndian() ? "big" : "little", reader.GetTargetPlatform(), reader.HasTypeTrees() ? "yes" : "no");
        Append(out, "metadata size %u, file size %u, data offset %u\n", reader.GetMetadataSize(), reader.GetFileSize(),
               reader.GetDataOffset());
        Append(out, "engine version %s\n", Quoted(reader.GetEngineVersion()).c_str());
        Append(out, "user information %s\n", Quoted(reader.GetUserInformation()).c_str());

        Append(out, "types: %zu\n", reader.GetTypes().size());
        for (const std::pair<const int32_t, SerializedType>& type : reader.GetTypes())
        {
            Append(out, "  type %d", int(type.first));
            if (IsScriptTypeID(type.first))
                Append(out, " script %s", Hash(type.second.scriptID).c_str());
            else
                Append(out, " %s", ClassName(type.first).c_str());
            Append(out, ", hash %s, type tree %s\n", Hash(type.second.oldTypeHash).c_str(),
                   type.second.typeTree != nullptr ? (std::to_string(type.second.typeTree->Nodes().size()) + " nodes").c_str() : "none");
        }

        Append(out, "objects: %zu\n", reader.GetObjects().size());
    }
    CacheReaderBase* source = reader.GetCacheReader();
    for (const SerializedObjectEntry& entry : reader.GetObjects())
    {
        if (!fields)
            Append(out, "  path %" PRId64 ": class %d %s, type %d, start %u, size %u, script index %d, stripped %d\n", entry.pathID,
               int(entry.classID), ClassName(entry.classID).c_str(), int(entry.typeID), entry.byteStart, entry.byteSize,
               int(entry.scriptTypeIndex), int(entry.stripped));
        const SerializedType* type = reader.FindType(entry.typeID);
        if (type == nullptr || type->typeTree == nullptr)
        {
            // Nothing is wrong with the file: it does not say how to decode
            // these (a file without type trees is valid). Named in a warning.
            ++withoutLayout[entry.typeID];
            continue;
        }
        std::vector<uint8_t> data(entry.byteSize);
        const size_t start = size_t(reader.GetBaseOffset()) + entry.byteStart;
        if (!data.empty())
            source->DirectRead(data.data(), start, data.size());
        FieldPrinter printer(data, start, reader.IsBigEndian(), out);
        if (fields)
            printer.ListWith(std::to_string(entry.pathID) + "\t" + ClassName(entry.classID));
        if (!printer.Print(TypeTreeCursor(*type->typeTree)))
        {
            ++undecoded;
            if (!fields)
                Append(out, "    (the data ends before its stored layout)\n");
            std::string warning;
            Append(warning, "object %" PRId64 " (class %d %s): the data ends before its stored layout", entry.pathID,
                   int(entry.classID), ClassName(entry.classID).c_str());
            warnings.push_back(warning);
        }
        else if (printer.Position() != data.size() && !fields)
            Append(out, "    (%zu bytes after the stored layout)\n", data.size() - printer.Position());
    }

    for (const std::pair<const int32_t, int>& type : withoutLayout)
    {
        std::string warning;
        Append(warning, "type %d (%s) has no stored layout: %d object%s listed without fields", int(type.first),
               IsScriptTypeID(type.first) ? "script" : ClassName(type.first).c_str(), type.second,
               type.second == 1 ? " is" : "s are");
        warnings.push_back(warning);
    }

    if (fields)
        return undecoded;
    Append(out, "script references: %zu\n", reader.GetScriptReferences().size());
    for (size_t i = 0; i < reader.GetScriptReferences().size(); ++i)
        Append(out, "  [%zu] file %d, path %" PRId64 "\n", i, int(reader.GetScriptReferences()[i].localSerializedFileIndex),
               reader.GetScriptReferences()[i].localIdentifierInFile);

    Append(out, "externals: %zu\n", reader.GetExternalRefCount());
    for (size_t i = 0; i < reader.GetExternalRefCount(); ++i)
    {
        const FileIdentifier& file = reader.GetExternalRef(i);
        Append(out, "  [%zu] %s, guid %s, type %d\n", i + 1, Quoted(file.pathName).c_str(), Hash(file.guid).c_str(), int(file.type));
    }
    return undecoded;
}

bool HeaderSizesFit(const uint8_t* start, size_t count, uint64_t length, uint32_t baseOffset)
{
    if (count < 8)
        return false;
    auto bigEndian = [&](int at) {
        return uint32_t(start[at]) << 24 | uint32_t(start[at + 1]) << 16 | uint32_t(start[at + 2]) << 8 | uint32_t(start[at + 3]);
    };
    const uint64_t metadataSize = bigEndian(0);
    const uint64_t fileSize = bigEndian(4);
    return fileSize >= kSerializedFileHeaderSize && uint64_t(baseOffset) + fileSize <= length && metadataSize < fileSize;
}

std::string OtherFileKind(const uint8_t* start, size_t count)
{
    if (count < 8)
        return std::string();
    const std::string signature(reinterpret_cast<const char*>(start), 8);
    if (signature == "QuarnWeb" || signature == "QuarnRaw")
        return "a web stream (signature " + signature + ")";
    return std::string();
}
