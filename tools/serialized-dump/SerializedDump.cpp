/*
 * Turns an opened serialized file into text in one of two forms: an indented tree of every
 * object's fields, or tab-separated lines giving each number's file offset, size, type and value.
 * DumpSerializedFile drives both forms. It writes the file's own description, with MetadataLister
 * doing that part in the fields form, and then reads each object's bytes and has a new
 * FieldPrinter walk them along the type tree stored for its type. Both walkers keep a position in
 * a byte buffer and a sticky failure flag, so a short or malformed file ends the walk instead of
 * reading past the buffer. Two independent helpers at the end judge a file by its first bytes.
 */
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
#include <type_traits>
#include <vector>

namespace
{
// The first limits how many elements of each array get lines; the rest are only walked over. The
// second is the class ID under which all script types are listed in the metadata.
enum { kShownElements = 8, kMonoBehaviourClassID = 114 };

// The attribute makes the compiler check arguments against the format: parameter 2 is the format
// and the values start at 3. It stands on a separate declaration because GCC does not take it on a
// definition.
void Append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string& out, const char* format, ...)
{
    // One call adds at most 1023 characters, because vsnprintf cuts the text to this buffer.
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    out += line;
}

// Keeps a stored text on one output line. Newlines, quotes and backslashes get a backslash form
// and other control bytes become hex, so a tab prints as \x09. Bytes from 0x80 up pass unchanged,
// which leaves UTF-8 readable.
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
            // Holds the four characters of an escape such as \x1f and the terminator.
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\x%02x", static_cast<unsigned char>(c));
            quoted += escaped;
        }
        else
            quoted += c;
    }
    return quoted + "\"";
}

// Pads each word to eight hex digits, so the result is 32 characters long whatever the values: a
// word of 1 prints as 00000001.
std::string Hash(const uint32_t (&words)[4])
{
    char text[40];
    std::snprintf(text, sizeof(text), "%08x%08x%08x%08x", words[0], words[1], words[2], words[3]);
    return text;
}

std::string ClassName(int classID)
{
    // The result is tested for an empty name, so output columns and messages always have some text
    // for the class.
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
    // The data and the output string are held by reference and must outlive the printer.
    // absoluteStart is the file offset of the data's first byte; both the listed offsets and the
    // alignment are computed from it.
    FieldPrinter(const std::vector<uint8_t>& data, size_t absoluteStart, bool swap, std::string& out)
        : m_Data(data), m_Start(absoluteStart), m_Swap(swap), m_Out(out) {}

    // The object's part of each listed line ("<path ID>\t<class>").
    void ListWith(const std::string& object)
    {
        // Must be called before Print, since Node looks at this flag to choose between tree lines
        // and listed lines.
        m_Listing = true;
        m_Object = object;
    }

    // Answers false when the data ended before the tree.
    bool Print(const TypeTreeCursor& root)
    {
        // The root stands for the object itself and gets no line. Its children start at depth 2,
        // below the object's own line, and their names begin the field paths without a leading
        // dot.
        for (TypeTreeCursor child = root.FirstChild(); child.IsValid() && m_Ok; child = child.Next())
            Node(child, 2, true, child.Name());
        return m_Ok;
    }
    // After a successful Print this is the number of bytes the tree used; the caller compares it
    // with the object's size to report bytes left over.
    size_t Position() const { return m_Position; }

private:
    bool ReadBytes(void* destination, size_t size)
    {
        // m_Position never passes the data's end, because each step that moves it is checked or
        // clamped first. The unsigned subtraction therefore cannot wrap.
        if (!m_Ok || m_Data.size() - m_Position < size)
        {
            // The flag stays false from here on: later reads refuse at once and the loops in Print
            // and Node stop, so nothing is decoded from a wrong position.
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
        // Alignment counts from the file offset, not from the object's first byte. With a start of
        // 4098 and a position of 5 the offset is 4103, so one byte is skipped and the position
        // becomes 6. The clamp lets an object end right after its last field without the padding
        // counting as missing data.
        const size_t absolute = m_Start + m_Position;
        m_Position = std::min(m_Data.size(), m_Position + (4 - absolute % 4) % 4);
    }
    void Indent(int depth) { m_Out.append(size_t(depth) * 2, ' '); }
    // Writes one line of eight columns. m_Object fills two of them, path ID and class, because it
    // already contains a tab. The place passed in is relative to the object and becomes a file
    // offset here.
    void Listed(size_t at, int size, const char* kind, const char* type, const std::string& path, const std::string& value)
    {
        Append(m_Out, "%zu\t%d\t%s\t%s\t%s\t%s\t%s\n", m_Start + at, size, kind, type, m_Object.c_str(), path.c_str(),
               value.c_str());
    }

    // Decodes one childless node: the byte size decides how much is read, and the stored type name
    // only decides how the bits are shown. A type name with no case of its own prints as an
    // unsigned number.
    std::string Leaf(const TypeTreeCursor& node)
    {
        const std::string type = node.Type();
        // Stays "?" when the read fails; callers that must not show that test m_Ok afterwards.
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
            // The bytes FF FF print as -1 for SInt16 and as 65535 for any other type.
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
                    // The bits are read as an integer first, so that any byte swap is done before
                    // they are taken as a float. memcpy reinterprets them without breaking
                    // aliasing rules.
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
            // A value of any other size cannot be decoded, and the walk ends here because the
            // fields after it depend on its place.
            m_Ok = false;
            break;
        }
        return text;
    }

    // Handles one node in four cases: string, array, single value, or structure with children.
    // With shownHere false it writes nothing but still consumes the same bytes, which hidden array
    // elements need so that later fields are found at the right place. The path is only built
    // while listing.
    void Node(const TypeTreeCursor& node, int depth, bool shownHere, const std::string& path)
    {
        if (!m_Ok)
            return;
        // The tree's lines, or the listed numbers.
        const bool print = shownHere && !m_Listing;
        const bool listed = shownHere && m_Listing;
        // Taken before anything is read, since a listed line gives the place where its number
        // starts.
        const size_t at = m_Position;
        // Must come before the general array case: a string is stored as a node around an array of
        // characters, and would otherwise be shown as separate elements.
        if (std::strcmp(node.Type(), "string") == 0 && node.ChildCount() == 1 && node.FirstChild().IsArray())
        {
            const TypeTreeCursor array = node.FirstChild();
            int32_t length = 0;
            std::string text;
            const bool lengthRead = Read(length);
            // Listed before the length is checked, so a bad length still appears with its offset.
            // The characters themselves get no line in the fields form.
            if (listed && lengthRead)
                Listed(at, 4, "length", "int", path, std::to_string(length));
            // The sign is tested before the cast, because a negative length would turn into a huge
            // size_t.
            if (lengthRead && length >= 0 && size_t(length) <= m_Data.size() - m_Position)
            {
                text.assign(reinterpret_cast<const char*>(m_Data.data() + m_Position), size_t(length));
                m_Position += size_t(length);
            }
            else
                m_Ok = false;
            // The inner array never passes through Node, so its align flag has to be honoured
            // here. The string node's own flag is handled at the end of the method; a second
            // alignment moves nothing.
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
            // An array node has two children: the first describes the stored count, the second
            // serves as the pattern for every element.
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
            // Counts each element as at least one byte, which bounds the loop before it starts:
            // with 10 bytes left, a count of 11 is refused.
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
            // Only elements without children and with a known size can be skipped by
            // multiplication; others may contain strings or arrays and vary in length.
            const bool leaf = element.ChildCount() == 0 && element.ByteSize() > 0;
            for (int32_t i = 0; i < count && m_Ok; ++i)
            {
                // Hidden parents make hidden elements, whatever their index.
                const bool shown = shownHere && i < kShownElements;
                if (!shown && leaf)
                {
                    // The rest of a run of fixed-size values at once.
                    const uint64_t rest = uint64_t(count - i) * uint64_t(element.ByteSize());
                    // For 20 four-byte values the loop arrives here at i = 8 and checks 12 * 4 =
                    // 48 bytes in one step. The product is computed in 64 bits, so a large count
                    // cannot wrap past the test.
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
                // Elements that are not plain values must still be walked one by one after the
                // eighth. The note is therefore written once, at the first hidden one, and the
                // loop goes on silently.
                if (print && i == kShownElements)
                {
                    Indent(depth + 1);
                    Append(m_Out, "... %d more\n", int(count - i));
                }
                if (shown && leaf)
                {
                    const size_t elementAt = m_Position;
                    const std::string value = Leaf(element);
                    // A listed line is written only for a value that was really read; the tree
                    // form shows "?" for the element at which the data ended.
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
                    // The element gets its index in the path, so a member x of the fourth element
                    // of a is listed as a[3].x. The depth grows by two because the "[3]" line took
                    // the level between.
                    Node(element, depth + 2, shown, shown && m_Listing ? path + "[" + std::to_string(i) + "]" : std::string());
                }
            }
        }
        else if (node.ChildCount() == 0)
        {
            const std::string value = Leaf(node);
            // Checked after Leaf, which may have just run out of data; no line is written for a
            // number that is not there.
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
            // Siblings lie one after another in the data, so the order of this loop is also the
            // read order. It stops at the first child that fails.
            for (TypeTreeCursor child = node.FirstChild(); child.IsValid() && m_Ok; child = child.Next())
                Node(child, depth + 1, shownHere, listed ? path + "." + child.Name() : std::string());
        }
        // Runs after the node's whole content, children included, because the padding follows the
        // last byte of the field.
        if ((node.MetaFlags() & kMetaAlignBytes) != 0)
            Align();
    }

    const std::vector<uint8_t>& m_Data;
    // File offset of m_Data's first byte.
    size_t m_Start;
    bool m_Swap;
    std::string& m_Out;
    // Offset into m_Data of the next unread byte; at most m_Data.size().
    size_t m_Position = 0;
    bool m_Ok = true;
    // False gives the indented tree, true the tab-separated lines.
    bool m_Listing = false;
    std::string m_Object;
};

// Lists the numbers of a file's header and metadata, one line each in the
// fields form: the header's sizes, offsets, version and byte order mark; the
// target platform; the type table's count, each type's ID, hashes and its
// tree's node count, text size and every node's numbers; the object table's
// count and each entry's path ID, start, size, type, class, script index and
// stripped mark; the script references; each external's hash, type and path.
// The header is big-endian; the metadata is in the file's byte order, which a
// number's type tells ("UInt32BE" for a big-endian one). The walk follows
// the reader's layout of each version and stops where the metadata ends or
// a layout it does not list (a recursive type tree) begins.
class MetadataLister
{
public:
    // The reader supplies the version, sizes and byte order, but the numbers listed are decoded
    // again from the raw bytes, because their offsets are needed too.
    MetadataLister(SerializedFileReader& reader, std::string& out) : m_Reader(reader), m_Out(out) {}

    void List()
    {
        CacheReaderBase* source = m_Reader.GetCacheReader();
        const size_t base = m_Reader.GetBaseOffset();
        // Header and metadata are loaded as two separate buffers, as they can differ in byte
        // order.
        uint8_t header[kSerializedFileHeaderSize];
        source->DirectRead(header, base, sizeof(header));
        m_Bytes.assign(header, header + sizeof(header));
        m_Start = base;
        // Set for the header whatever order the metadata uses; it makes Number swap bytes and
        // TypeName add "BE".
        m_Swap = true;
        const int version = m_Reader.GetVersion();
        Number<uint32_t>("length", "SerializedFile", "header.metadataSize");
        Number<uint32_t>("length", "SerializedFile", "header.fileSize");
        Number<uint32_t>("value", "SerializedFile", "header.version");
        Number<uint32_t>("value", "SerializedFile", "header.dataOffset");
        // For these versions the listing ends after the four header numbers.
        if (version < 9)
            return;
        Number<uint8_t>("value", "SerializedFile", "header.endianess");
        // The metadata follows the header; its aligned fields count from its start.
        const uint32_t size = m_Reader.GetMetadataSize();
        // The buffer now holds the metadata alone. m_Start, m_Position and m_Swap must all be set
        // anew with it: the header walk left the position at 17, and offsets and alignment would
        // be wrong if it stayed.
        m_Bytes.resize(size);
        if (size != 0)
            source->DirectRead(m_Bytes.data(), base + kSerializedFileHeaderSize, size);
        m_Start = base + kSerializedFileHeaderSize;
        m_Position = 0;
        m_Swap = m_Reader.IsBigEndian();
        ListMetadata(version);
    }

private:
    // The stored type of a number of the given size and signedness, as the
    // listing names them ("int", "unsigned int"), "BE" added when it is
    // big-endian ("UInt32BE").
    template<class T>
    std::string TypeName() const
    {
        // A four-byte unsigned number is "unsigned int" in a little-endian file and "UInt32BE" in
        // a big-endian one. One-byte types never get the suffix, as they have no byte order.
        const char* name = std::is_same_v<T, bool> ? "bool"
                         : sizeof(T) == 1         ? (std::is_signed_v<T> ? "SInt8" : "UInt8")
                         : sizeof(T) == 2         ? (std::is_signed_v<T> ? "SInt16" : "UInt16")
                         : sizeof(T) == 4 && m_Swap ? (std::is_signed_v<T> ? "SInt32" : "UInt32")
                         : sizeof(T) == 4         ? (std::is_signed_v<T> ? "int" : "unsigned int")
                                                  : (std::is_signed_v<T> ? "SInt64" : "UInt64");
        return std::string(name) + (m_Swap && sizeof(T) > 1 ? "BE" : "");
    }

    // Reads one number and lists it; false (and the walk ends) when the
    // bytes end first.
    template<class T>
    bool Number(const char* kind, const std::string& className, const std::string& path, T* value = nullptr,
                const std::string& object = "metadata")
    {
        T read{};
        // The assignment in the return records the failure and answers false in one step, so
        // callers can chain calls with || and leave at the first one that fails.
        if (!m_Ok || m_Bytes.size() - m_Position < sizeof(T))
            return m_Ok = false;
        std::memcpy(&read, m_Bytes.data() + m_Position, sizeof(T));
        if (m_Swap)
            SwapEndianBytes(read);
        std::string text;
        if constexpr (std::is_same_v<T, bool>)
            text = read ? "true" : "false";
        else
            text = std::to_string(read);
        // The same eight columns as FieldPrinter::Listed writes, with object and class passed
        // separately. The position moves only afterwards, because the line needs the number's
        // start.
        Append(m_Out, "%zu\t%zu\t%s\t%s\t%s\t%s\t%s\t%s\n", m_Start + m_Position, sizeof(T), kind, TypeName<T>().c_str(),
               object.c_str(), className.c_str(), path.c_str(), text.c_str());
        m_Position += sizeof(T);
        if (value != nullptr)
            *value = read;
        return true;
    }
    // The number at a place ahead, not listed.
    template<class T>
    bool Peek(size_t at, T& value)
    {
        // The place may lie beyond the buffer, so it is compared with the size first; otherwise
        // the subtraction could wrap. Running out of bytes ends the walk just as in Number.
        if (!m_Ok || at > m_Bytes.size() || m_Bytes.size() - at < sizeof(T))
            return m_Ok = false;
        std::memcpy(&value, m_Bytes.data() + at, sizeof(T));
        if (m_Swap)
            SwapEndianBytes(value);
        return true;
    }
    // A zero-terminated text, listed as a text when a path is given.
    bool Text(const std::string& className = std::string(), const std::string& path = std::string())
    {
        const uint8_t* from = m_Bytes.data() + m_Position;
        // The search stays within the remaining bytes, so a text without its terminator ends the
        // walk.
        const void* zero = m_Ok ? std::memchr(from, 0, m_Bytes.size() - m_Position) : nullptr;
        if (zero == nullptr)
            return m_Ok = false;
        const size_t length = size_t(static_cast<const uint8_t*>(zero) - from);
        const std::string text(reinterpret_cast<const char*>(from), length);
        // A text that could not stand in a tab-separated line is not listed.
        if (!path.empty() && length != 0 && text.find_first_of("\t\n\r") == std::string::npos)
            Append(m_Out, "%zu\t%zu\t%s\t%s\t%s\t%s\t%s\t%s\n", m_Start + m_Position, length, "value", "text", "metadata",
                   className.c_str(), path.c_str(), text.c_str());
        // Steps over the terminator as well, whether or not the text was listed.
        m_Position += length + 1;
        return true;
    }
    bool Skip(size_t count)
    {
        if (!m_Ok || m_Bytes.size() - m_Position < count)
            return m_Ok = false;
        m_Position += count;
        return true;
    }
    // Counts from the start of the metadata, unlike FieldPrinter's alignment, and fails when the
    // padding is missing. From position 13 it skips 3 bytes to 16; from 16 it skips none.
    bool Align4() { return Skip((4 - m_Position % 4) % 4); }
    // Lists a hash as four separate numbers, path[0] to path[3]. Inside this class the name hides
    // the free function Hash, which formats a hash as text.
    bool Hash(const std::string& className, const std::string& path, const std::string& object = "metadata")
    {
        for (int i = 0; i < 4; ++i)
            if (!Number<uint32_t>("value", className, path + "[" + std::to_string(i) + "]", nullptr, object))
                return false;
        return true;
    }
    // From version 14 a path ID is eight bytes, aligned to four; before that it is four bytes
    // without alignment, widened here. The older branch writes through value unconditionally, so
    // it must not be null.
    bool PathID(int version, const std::string& className, const std::string& path, int64_t* value,
                const std::string& object = "metadata")
    {
        if (version >= 14)
            return Align4() && Number<int64_t>("value", className, path, value, object);
        int32_t narrow = 0;
        if (!Number<int32_t>("value", className, path, &narrow, object))
            return false;
        *value = narrow;
        return true;
    }

    // A flat type tree: its node count, text size and each node's numbers.
    bool FlatTree(const std::string& className, const std::string& path)
    {
        uint32_t count = 0;
        uint32_t textSize = 0;
        if (!Number<uint32_t>("count", className, path + ".nodeCount", &count) ||
            !Number<uint32_t>("length", className, path + ".stringSize", &textSize))
            return false;
        // Refuses a count that the remaining bytes cannot hold before any node is listed. The sum
        // is made in 64 bits, so a huge count cannot wrap to a small one.
        if (uint64_t(count) * sizeof(TypeTreeNode) + textSize > m_Bytes.size() - m_Position)
            return m_Ok = false;
        for (uint32_t i = 0; i < count; ++i)
        {
            const std::string node = path + ".nodes[" + std::to_string(i) + "].";
            if (!Number<uint16_t>("value", className, node + "version") || !Number<uint8_t>("value", className, node + "level") ||
                !Number<uint8_t>("value", className, node + "isArray") ||
                !Number<uint32_t>("value", className, node + "typeOffset") ||
                !Number<uint32_t>("value", className, node + "nameOffset") ||
                !Number<int32_t>("value", className, node + "byteSize") || !Number<int32_t>("value", className, node + "index") ||
                !Number<uint32_t>("value", className, node + "flags"))
                return false;
        }
        // The tree's text block gets no lines of its own; typeOffset and nameOffset were listed as
        // plain numbers.
        return Skip(textSize);
    }

    // Reads strictly in stored order, since each item's place depends on the sizes of all those
    // before it. Every failed read returns at once, and the lines already written stay in the
    // output.
    void ListMetadata(int version)
    {
        const std::string file = "SerializedFile";
        // Called without a path, Text passes over the string and writes no line.
        if (version >= 7 && !Text())
            return;
        if (version >= 8 && !Number<int32_t>("value", file, "metadata.targetPlatform"))
            return;
        // Before version 13 there is no flag to read, and the trees are taken as present.
        bool typeTrees = true;
        int32_t typeCount = 0;
        if (version >= 13)
        {
            uint8_t has = 0;
            if (!Number<uint8_t>("value", file, "metadata.hasTypeTrees", &has))
                return;
            typeTrees = has != 0;
        }
        if (!Number<int32_t>("count", file, "metadata.types", &typeCount))
            return;
        const bool flat = version == 10 || version >= 12;
        // A count of zero or less skips the loop, and one that is too large ends when the bytes
        // run out.
        for (int32_t i = 0; i < typeCount; ++i)
        {
            const std::string path = "metadata.types[" + std::to_string(i) + "]";
            int32_t typeID = 0;
            if (!Number<int32_t>("value", file, path + ".typeID", &typeID))
                return;
            // A type's numbers are its class's: each class's layout is a
            // field of its own.
            const std::string className = ClassName(IsScriptTypeID(typeID) ? kMonoBehaviourClassID : typeID);
            if (version >= 13)
            {
                // Script types carry an extra hash ahead of the one that all types have, so the
                // order of the two calls matters.
                if ((IsScriptTypeID(typeID) && !Hash(className, path + ".scriptID")) || !Hash(className, path + ".oldTypeHash"))
                    return;
                // Without trees the entry ends after its hashes, and the next type follows
                // directly.
                if (!typeTrees)
                    continue;
            }
            // A recursive tree's nodes are not listed; nothing after it is.
            if (!flat || !FlatTree(className, path + ".typeTree"))
                return;
        }
        // These versions have four bytes here, which are passed over without a line.
        if (version >= 7 && version <= 13 && !Skip(4))
            return;

        int32_t objectCount = 0;
        if (!Number<int32_t>("count", file, "metadata.objects", &objectCount))
            return;
        for (int32_t i = 0; i < objectCount; ++i)
        {
            // The entry's numbers are its object's and its class's: both are
            // read ahead (the class after the path ID, start, size and type).
            if (version >= 14 && !Align4())
                return;
            const std::string path = "metadata.objects[" + std::to_string(i) + "]";
            // Start, size and type take 12 bytes after the ID, so the class is peeked at 8 + 12 =
            // 20 bytes into the entry, or at 4 + 12 = 16 before version 14. The alignment above
            // has to come first, or both peeks would read from the wrong place; the one inside
            // PathID then moves nothing.
            const size_t idSize = version >= 14 ? 8 : 4;
            int64_t pathID = 0;
            int32_t narrowID = 0;
            uint16_t classID = 0;
            if (!Peek(m_Position + idSize + 12, classID) ||
                !(version >= 14 ? Peek(m_Position, pathID) : Peek(m_Position, narrowID)))
                return;
            const std::string object = std::to_string(version >= 14 ? pathID : narrowID);
            // The field is read as unsigned but looked up as signed, so 0xFFFF is looked up as -1.
            const std::string className = ClassName(int16_t(classID));
            if (!PathID(version, className, path + ".pathID", &pathID, object) ||
                !Number<uint32_t>("value", className, path + ".byteStart", nullptr, object) ||
                !Number<uint32_t>("length", className, path + ".byteSize", nullptr, object) ||
                !Number<int32_t>("value", className, path + ".typeID", nullptr, object) ||
                !Number<uint16_t>("value", className, path + ".classID", nullptr, object))
                return;
            // The two bytes are present in either case; up to version 10 they are skipped, from 11
            // on they are listed as the script index.
            if (version <= 10 ? !Skip(2) : !Number<int16_t>("value", className, path + ".scriptTypeIndex", nullptr, object))
                return;
            if (version >= 15 && !Number<uint8_t>("value", className, path + ".stripped", nullptr, object))
                return;
        }

        if (version >= 11)
        {
            int32_t scriptCount = 0;
            if (!Number<int32_t>("count", file, "metadata.scriptReferences", &scriptCount))
                return;
            for (int32_t i = 0; i < scriptCount; ++i)
            {
                const std::string path = "metadata.scriptReferences[" + std::to_string(i) + "]";
                int64_t pathID = 0;
                if (!Number<int32_t>("value", file, path + ".fileIndex") || !PathID(version, file, path + ".pathID", &pathID))
                    return;
            }
        }

        int32_t externalCount = 0;
        if (!Number<int32_t>("count", file, "metadata.externals", &externalCount))
            return;
        for (int32_t i = 0; i < externalCount; ++i)
        {
            const std::string path = "metadata.externals[" + std::to_string(i) + "]";
            if (version >= 6 && !Text())
                return;
            if (version >= 5 && (!Hash(file, path + ".guid") || !Number<int32_t>("value", file, path + ".type")))
                return;
            if (!Text(file, path + ".pathName"))
                return;
        }
    }

    SerializedFileReader& m_Reader;
    std::string& m_Out;
    // Holds the header first and then the metadata; m_Start is the file offset of its first byte.
    std::vector<uint8_t> m_Bytes;
    size_t m_Start = 0;
    // Never greater than m_Bytes.size(), which the remaining-bytes checks rely on.
    size_t m_Position = 0;
    bool m_Swap = false;
    // Once false it stays false, and every further read fails.
    bool m_Ok = true;
};
} // namespace

// Returns the number of objects whose walk failed. Each of them also adds a warning, while objects
// of types without a stored layout only add one warning per type and do not count in the result.
// Output written before a failure is kept.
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
            // A script type is told apart by its script hash, as the class name would not
            // distinguish one script from another.
            if (IsScriptTypeID(type.first))
                Append(out, " script %s", Hash(type.second.scriptID).c_str());
            else
                Append(out, " %s", ClassName(type.first).c_str());
            // The temporary strings behind these c_str() calls live until the end of the whole
            // statement, so the pointers stay valid during the call.
            Append(out, ", hash %s, type tree %s\n", Hash(type.second.oldTypeHash).c_str(),
                   type.second.typeTree != nullptr ? (std::to_string(type.second.typeTree->Nodes().size()) + " nodes").c_str() : "none");
        }

        Append(out, "objects: %zu\n", reader.GetObjects().size());
    }
    else
        MetadataLister(reader, out).List();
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
        // Offset in the underlying stream, used for the read and also handed to the printer, which
        // needs it for listed offsets and for alignment.
        const size_t start = size_t(reader.GetBaseOffset()) + entry.byteStart;
        if (!data.empty())
            source->DirectRead(data.data(), start, data.size());
        FieldPrinter printer(data, start, reader.IsBigEndian(), out);
        // The tab joins path ID and class into the two columns that a listed line expects.
        if (fields)
            printer.ListWith(std::to_string(entry.pathID) + "\t" + ClassName(entry.classID));
        if (!printer.Print(TypeTreeCursor(*type->typeTree)))
        {
            // The loop goes on with the next object: each has its own start and its own printer,
            // so one failure does not spread.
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

    // The script references and externals were already listed by MetadataLister in this form.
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
        // Externals are numbered from 1 here, while the fields form counts them from 0 in its
        // paths.
        Append(out, "  [%zu] %s, guid %s, type %d\n", i + 1, Quoted(file.pathName).c_str(), Hash(file.guid).c_str(), int(file.type));
    }
    return undecoded;
}

// A quick plausibility test on the first eight bytes, of which count must be readable. With
// metadata size 256 and file size 4096, a base offset of 0 and a length of 4096 pass; a base
// offset of 16 fails, as 4112 exceeds the length.
bool HeaderSizesFit(const uint8_t* start, size_t count, uint64_t length, uint32_t baseOffset)
{
    if (count < 8)
        return false;
    auto bigEndian = [&](int at) {
        // Each byte is widened to unsigned before the shift, so a top byte of 0x80 or more does
        // not shift into a sign bit.
        return uint32_t(start[at]) << 24 | uint32_t(start[at + 1]) << 16 | uint32_t(start[at + 2]) << 8 | uint32_t(start[at + 3]);
    };
    const uint64_t metadataSize = bigEndian(0);
    const uint64_t fileSize = bigEndian(4);
    // The offset is widened before the addition, so that the sum of two large 32-bit values cannot
    // wrap and pass the test.
    return fileSize >= kSerializedFileHeaderSize && uint64_t(baseOffset) + fileSize <= length && metadataSize < fileSize;
}

// Describes a file recognised by its eight-character signature, for use in a message. An empty
// result means that the bytes are too few or match neither signature.
std::string OtherFileKind(const uint8_t* start, size_t count)
{
    if (count < 8)
        return std::string();
    // Built with an explicit length, because the bytes need not contain a terminator.
    const std::string signature(reinterpret_cast<const char*>(start), 8);
    if (signature == "QuarnWeb" || signature == "QuarnRaw")
        return "a web stream (signature " + signature + ")";
    return std::string();
}
