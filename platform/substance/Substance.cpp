/*
 * Writes and reads a package format of graphs, links pushed packages into one block of data, and
 * reads that block back into a handle that describes its inputs. A linker handle belongs to a
 * context: packages are pushed first, then outputs are selected or created and inputs fixed by
 * UID, and the link step writes what remains. UIDs are unique within a linker handle, so a package
 * that clashes with an earlier one has UIDs renamed and the context's callback told. Writers and
 * readers here mirror each other field by field and must change together.
 */
#include "platform/substance/Substance.h"
#include <cstring>
#include <new>
#include <set>

namespace
{
// Four bytes with no terminator. Packages and linked data carry different tags, so one is refused
// where the other is expected.
const char kPackageMagic[4] = {'Q', 'S', 'B', 'P'};
const char kLinkedMagic[4] = {'Q', 'S', 'B', 'L'};
const uint32_t kPackageVersion = 1;
const unsigned kEngineID = 19;

// Reads little-endian values and strings from a bounded buffer; every read
// past the end fails and leaves the reader failed.
class Reader
{
public:
    // The buffer is borrowed, not copied, and must outlive the reader.
    Reader(const void* data, size_t size) : m_Data(static_cast<const uint8_t*>(data)), m_Size(size) {}
    bool U32(uint32_t& value)
    {
        if (m_Size - m_Position < 4 || m_Position > m_Size)
            return m_Ok = false;
        // Assembled from single bytes, so neither the alignment of the data nor the byte order of
        // the machine matters: 2C 01 00 00 reads as 300.
        value = uint32_t(m_Data[m_Position]) | uint32_t(m_Data[m_Position + 1]) << 8 |
                uint32_t(m_Data[m_Position + 2]) << 16 | uint32_t(m_Data[m_Position + 3]) << 24;
        m_Position += 4;
        return true;
    }
    bool Bytes(void* out, size_t count)
    {
        // The position moves only after a check against what is left, so it doesn't pass m_Size
        // and this unsigned subtraction can't wrap. Comparing the remainder, not position plus
        // count, also avoids overflow for a huge count.
        if (m_Size - m_Position < count)
            return m_Ok = false;
        std::memcpy(out, m_Data + m_Position, count);
        m_Position += count;
        return true;
    }
    // A 32-bit length and then that many bytes, with no terminator. The text is copied, so it
    // doesn't depend on the buffer afterwards.
    bool String(std::string& text)
    {
        uint32_t length = 0;
        if (!U32(length) || m_Size - m_Position < length)
            return m_Ok = false;
        text.assign(reinterpret_cast<const char*>(m_Data + m_Position), length);
        m_Position += length;
        return true;
    }
    // A count of records of at least minimumBytes each that the rest can hold.
    bool Count(uint32_t& count, size_t minimumBytes)
    {
        if (!U32(count))
            return false;
        // Stops a forged or damaged count before a loop trusts it. With 24 bytes left and records
        // of at least 12, a count of 2 passes and 3 fails; dividing avoids the overflow that
        // multiplying could cause.
        if (minimumBytes != 0 && count > (m_Size - m_Position) / minimumBytes)
            return m_Ok = false;
        return true;
    }
    bool AtEnd() const { return m_Position == m_Size; }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
    bool m_Ok = true;
};

// Low byte first, as Reader::U32 expects: 300 is written as 2C 01 00 00.
void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

void PutString(std::vector<uint8_t>& out, const std::string& text)
{
    PutU32(out, uint32_t(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

struct LinkerInput
{
    // The UID within the linker handle, which differs from the package's own if it was renamed on
    // push.
    uint32_t uid;
    uint32_t kind;
    // Set once by substanceLinkerHandleFixInput; a fixed input no longer appears in the linked
    // data.
    bool fixed;
    int constant[4];
};

struct LinkerOutput
{
    uint32_t uid;
    // An output goes into the linked data if either flag is set. Package outputs start with both
    // clear, while created ones have the second set from the start and need no selection.
    bool selected;
    bool created;
    uint32_t format;
    uint32_t mipCount;
    SubstanceOutputShuffle shuffle;
};
} // namespace

struct SubstanceLinkerContext
{
    // Optional: with null, clashing UIDs are still renamed but nobody is told.
    SubstanceLinkerUIDCollisionCallback collision = nullptr;
};

struct SubstanceLinkerHandle
{
    // Borrowed: releasing the handle leaves the context alive, and pushing a package reads the
    // callback through this pointer.
    SubstanceLinkerContext* context = nullptr;
    int instances = 0;
    std::vector<LinkerInput> inputs;
    std::vector<LinkerOutput> outputs;
    // Holds the UIDs of pushed packages and the ones made by FreshUID, for inputs and outputs
    // alike.
    std::set<uint32_t> used;
    uint32_t nextUID = 1;
    // Owns the bytes that substanceLinkerHandleLink hands out.
    std::vector<uint8_t> linked;

    // Takes the lowest unused number from nextUID upward and reserves it. With 1, 2 and 5 in use,
    // successive calls give 3, 4 and 6. Zero is skipped because packages may not use it as a UID.
    uint32_t FreshUID()
    {
        while (used.count(nextUID) != 0 || nextUID == 0)
            ++nextUID;
        used.insert(nextUID);
        return nextUID++;
    }
    // Returns null for an unknown UID. The pointer leads into the vector, so adding an output may
    // invalidate it.
    LinkerOutput* FindOutput(uint32_t uid)
    {
        for (LinkerOutput& output : outputs)
            if (output.uid == uid)
                return &output;
        return nullptr;
    }
};

struct SubstanceHandle
{
    SubstanceDevice* device = nullptr;
    // In the order of the linked data, which is the order that substanceHandleGetInputDesc
    // indexes.
    std::vector<SubstanceInputDesc> inputs;
    std::vector<uint32_t> outputs;
};

// The layout is tag, version and graph count, then per graph its name, the counted inputs as UID,
// kind and name, and the counted outputs as UID and name. An empty list gives 12 bytes.
std::vector<uint8_t> substanceWritePackage(const std::vector<SubstancePackageGraph>& graphs)
{
    std::vector<uint8_t> out(kPackageMagic, kPackageMagic + 4);
    PutU32(out, kPackageVersion);
    PutU32(out, uint32_t(graphs.size()));
    for (const SubstancePackageGraph& graph : graphs)
    {
        PutString(out, graph.name);
        PutU32(out, uint32_t(graph.inputs.size()));
        for (const SubstancePackageGraph::Input& input : graph.inputs)
        {
            PutU32(out, input.uid);
            PutU32(out, input.kind);
            PutString(out, input.name);
        }
        PutU32(out, uint32_t(graph.outputs.size()));
        for (const SubstancePackageGraph::Output& output : graph.outputs)
        {
            PutU32(out, output.uid);
            PutString(out, output.name);
        }
    }
    return out;
}

// Clears graphs first. After a false return it may still hold the graphs read before the failure,
// so the caller must go by the result and not by the contents.
bool substanceReadPackage(const void* data, size_t byteCount, std::vector<SubstancePackageGraph>& graphs)
{
    graphs.clear();
    if (data == nullptr)
        return false;
    Reader reader(data, byteCount);
    char magic[4];
    uint32_t version = 0, graphCount = 0;
    // The smallest graph takes 12 bytes: the length of an empty name and two zero counts.
    if (!reader.Bytes(magic, 4) || std::memcmp(magic, kPackageMagic, 4) != 0 || !reader.U32(version) ||
        version != kPackageVersion || !reader.Count(graphCount, 12))
        return false;
    for (uint32_t g = 0; g < graphCount; ++g)
    {
        SubstancePackageGraph graph;
        uint32_t inputCount = 0, outputCount = 0;
        // An input takes at least 12 bytes: UID, kind and the length of its name. An output below
        // has no kind, hence 8.
        if (!reader.String(graph.name) || !reader.Count(inputCount, 12))
            return false;
        for (uint32_t i = 0; i < inputCount; ++i)
        {
            SubstancePackageGraph::Input input;
            if (!reader.U32(input.uid) || !reader.U32(input.kind) || !reader.String(input.name))
                return false;
            graph.inputs.push_back(std::move(input));
        }
        if (!reader.Count(outputCount, 8))
            return false;
        for (uint32_t i = 0; i < outputCount; ++i)
        {
            SubstancePackageGraph::Output output;
            if (!reader.U32(output.uid) || !reader.String(output.name))
                return false;
            graph.outputs.push_back(std::move(output));
        }
        graphs.push_back(std::move(graph));
    }
    // Bytes left over after the last graph make the package invalid.
    return reader.AtEnd();
}

int substanceLinkerContextInit(SubstanceLinkerContext** context, unsigned apiVersion, unsigned engineID)
{
    if (context == nullptr)
        return Substance_Error_InvalidParam;
    *context = nullptr;
    // The result has already been set to null, so a caller with the wrong version or engine isn't
    // left with a stale pointer.
    if (apiVersion != Substance_Linker_API_Version || engineID != kEngineID)
        return Substance_Error_BadVersion;
    *context = new (std::nothrow) SubstanceLinkerContext();
    return *context != nullptr ? Substance_Error_None : Substance_Error_InvalidParam;
}

// A null callback is accepted and turns the reports off. The pointer must really have the
// collision callback's type, since the cast can't check it.
int substanceLinkerContextSetCallback(SubstanceLinkerContext* context, unsigned type, void* callback)
{
    if (context == nullptr || type != Substance_Linker_Callback_UIDCollision)
        return Substance_Error_InvalidParam;
    context->collision = reinterpret_cast<SubstanceLinkerUIDCollisionCallback>(callback);
    return Substance_Error_None;
}

int substanceLinkerHandleInit(SubstanceLinkerHandle** handle, SubstanceLinkerContext* context)
{
    if (handle == nullptr || context == nullptr)
        return Substance_Error_InvalidParam;
    *handle = new (std::nothrow) SubstanceLinkerHandle();
    if (*handle == nullptr)
        return Substance_Error_InvalidParam;
    (*handle)->context = context;
    return Substance_Error_None;
}

// Parses and checks the whole package before it touches the handle, so bad data leaves the handle
// as it was. After that the UIDs are reserved, clashes renamed and the entries appended.
int substanceLinkerHandlePushAssemblyMemory(SubstanceLinkerHandle* handle, const void* data, size_t byteCount)
{
    if (handle == nullptr)
        return Substance_Error_InvalidParam;
    std::vector<SubstancePackageGraph> graphs;
    if (!substanceReadPackage(data, byteCount, graphs))
        return Substance_Error_BadData;
    // A UID repeated inside the package itself is malformed.
    std::set<uint32_t> own;
    for (const SubstancePackageGraph& graph : graphs)
    {
        // Inputs and outputs of all graphs in the package share one set: an input 7 in one graph
        // and an output 7 in another are a repeat.
        for (const SubstancePackageGraph::Input& input : graph.inputs)
            if (input.uid == 0 || !own.insert(input.uid).second)
                return Substance_Error_BadData;
        for (const SubstancePackageGraph::Output& output : graph.outputs)
            if (output.uid == 0 || !own.insert(output.uid).second)
                return Substance_Error_BadData;
    }
    // UIDs another instance already holds are renamed; the package's own
    // UIDs are reserved first so that a new UID never takes one of them.
    for (uint32_t uid : own)
        handle->used.insert(uid);
    const bool collides = handle->instances > 0;
    // A snapshot of what the handle held before this package. The used set can't serve here,
    // because it now contains the package's own UIDs and each of them would look like a clash.
    std::set<uint32_t> taken;
    if (collides)
        for (const LinkerInput& input : handle->inputs)
            taken.insert(input.uid);
    if (collides)
        for (const LinkerOutput& output : handle->outputs)
            taken.insert(output.uid);
    const SubstanceLinkerUIDCollisionCallback callback = handle->context->collision;
    for (const SubstancePackageGraph& graph : graphs)
    {
        for (const SubstancePackageGraph::Output& output : graph.outputs)
        {
            // If the handle holds 1 and 2 and the package brings output 2 and input 3, the output
            // becomes 4, since 3 is already reserved, and the input keeps 3.
            uint32_t uid = output.uid;
            if (taken.count(uid) != 0)
            {
                // The callback gets the old and the new UID, and later calls must use the new one.
                // It runs before the entry is appended, so the handle doesn't list the new output
                // yet.
                uid = handle->FreshUID();
                if (callback != nullptr)
                    callback(handle, Substance_Linker_UIDCollision_Output, output.uid, uid);
            }
            handle->outputs.push_back(LinkerOutput{uid, false, false, 0, 0, {}});
        }
        for (const SubstancePackageGraph::Input& input : graph.inputs)
        {
            uint32_t uid = input.uid;
            if (taken.count(uid) != 0)
            {
                uid = handle->FreshUID();
                if (callback != nullptr)
                    callback(handle, Substance_Linker_UIDCollision_Input, input.uid, uid);
            }
            handle->inputs.push_back(LinkerInput{uid, input.kind, false, {0, 0, 0, 0}});
        }
    }
    ++handle->instances;
    return Substance_Error_None;
}

int substanceLinkerHandleSelectOutputs(SubstanceLinkerHandle* handle, unsigned type, unsigned uid)
{
    if (handle == nullptr)
        return Substance_Error_InvalidParam;
    // The uid argument is ignored here. Created outputs are still linked afterwards, because they
    // don't depend on the selected flag.
    if (type == Substance_Linker_Select_UnselectAll)
    {
        for (LinkerOutput& output : handle->outputs)
            output.selected = false;
        return Substance_Error_None;
    }
    if (type != Substance_Linker_Select_Select)
        return Substance_Error_InvalidParam;
    LinkerOutput* output = handle->FindOutput(uid);
    if (output == nullptr)
        return Substance_Error_UnknownUID;
    output->selected = true;
    return Substance_Error_None;
}

int substanceLinkerHandleCreateOutput(SubstanceLinkerHandle* handle, unsigned* outUID, unsigned format,
                                      unsigned mipCount, unsigned mode, const SubstanceOutputShuffle* shuffle)
{
    // 2 is the one mode accepted.
    if (handle == nullptr || outUID == nullptr || shuffle == nullptr || mode != 2)
        return Substance_Error_InvalidParam;
    // Each channel must name an output already in the handle and a channel from 0 to 3. The source
    // needn't be selected and may itself be a created output.
    for (const SubstanceChannelShuffle& channel : shuffle->channels)
        if (channel.sourceChannel > 3 || handle->FindOutput(channel.sourceUID) == nullptr)
            return Substance_Error_UnknownUID;
    // Taken after the checks, so a refused call uses up no UID.
    const uint32_t uid = handle->FreshUID();
    handle->outputs.push_back(LinkerOutput{uid, false, true, format, mipCount, *shuffle});
    *outUID = uid;
    return Substance_Error_None;
}

int substanceLinkerHandleFixInput(SubstanceLinkerHandle* handle, unsigned uid, const int values[4])
{
    if (handle == nullptr || values == nullptr)
        return Substance_Error_InvalidParam;
    // An input can be fixed once: a second call for the same UID finds no match, returns the
    // unknown UID error and leaves the first values in place.
    for (LinkerInput& input : handle->inputs)
        if (input.uid == uid && !input.fixed)
        {
            input.fixed = true;
            std::memcpy(input.constant, values, sizeof(input.constant));
            return Substance_Error_None;
        }
    return Substance_Error_UnknownUID;
}

// The returned pointer belongs to the handle. It is good until the next link, which refills the
// same buffer, or until the handle is released; a caller who needs the data longer must copy it.
int substanceLinkerHandleLink(SubstanceLinkerHandle* handle, const void** data, size_t* byteCount)
{
    if (handle == nullptr || data == nullptr || byteCount == nullptr)
        return Substance_Error_InvalidParam;
    if (handle->instances == 0)
        return Substance_Error_NothingToLink;
    std::vector<uint8_t>& out = handle->linked;
    out.assign(kLinkedMagic, kLinkedMagic + 4);
    // Holds the place of the total size, which is known only at the end.
    PutU32(out, 0);
    // The count stands before the records, so the inputs are walked twice with the same test.
    // Three inputs with one fixed give a count of 2 and two records.
    uint32_t inputCount = 0;
    for (const LinkerInput& input : handle->inputs)
        inputCount += input.fixed ? 0 : 1;
    PutU32(out, inputCount);
    for (const LinkerInput& input : handle->inputs)
        if (!input.fixed)
        {
            PutU32(out, input.uid);
            PutU32(out, input.kind);
        }
    uint32_t outputCount = 0;
    for (const LinkerOutput& output : handle->outputs)
        outputCount += output.selected || output.created ? 1 : 0;
    PutU32(out, outputCount);
    for (const LinkerOutput& output : handle->outputs)
    {
        if (!output.selected && !output.created)
            continue;
        PutU32(out, output.uid);
        PutU32(out, output.format);
        PutU32(out, output.mipCount);
        // 1 marks an output taken from a package and 0 a created one.
        PutU32(out, output.created ? 0 : 1);
        // The shuffle is written as the struct lies in memory, unlike the fields before it, and
        // read back the same way. Writer and reader must therefore agree on its layout.
        const uint8_t* shuffle = reinterpret_cast<const uint8_t*>(&output.shuffle);
        out.insert(out.end(), shuffle, shuffle + sizeof(SubstanceOutputShuffle));
    }
    // The total counts the whole block, tag and size field included. It goes into bytes 4 to 7,
    // low byte first: 300 puts 2C in out[4] and 01 in out[5].
    const uint32_t total = uint32_t(out.size());
    for (int i = 0; i < 4; ++i)
        out[4 + i] = uint8_t(total >> (8 * i));
    *data = out.data();
    *byteCount = out.size();
    return Substance_Error_None;
}

int substanceLinkerHandleRelease(SubstanceLinkerHandle* handle)
{
    if (handle == nullptr)
        return Substance_Error_InvalidParam;
    // This also frees the linked data, so pointers from substanceLinkerHandleLink end here.
    delete handle;
    return Substance_Error_None;
}

// Release the context after its linker handles, as they keep a plain pointer to it.
int substanceLinkerContextRelease(SubstanceLinkerContext* context)
{
    if (context == nullptr)
        return Substance_Error_InvalidParam;
    delete context;
    return Substance_Error_None;
}

// Copies what it needs from the data and keeps no pointer to it, so the caller may free the data
// once this returns.
int substanceHandleInit(SubstanceHandle** handle, SubstanceDevice* device, const void* data, size_t byteCount,
                        const void* options)
{
    (void)options;
    if (handle == nullptr || data == nullptr)
        return Substance_Error_InvalidParam;
    *handle = nullptr;
    if (byteCount == 0)
    {
        // Data kept from an earlier link: its header tells its size.
        Reader header(data, 8);
        char magic[4];
        uint32_t total = 0;
        header.Bytes(magic, 4);
        if (std::memcmp(magic, kLinkedMagic, 4) != 0 || !header.U32(total))
            return Substance_Error_BadData;
        byteCount = total;
    }
    Reader reader(data, byteCount);
    char magic[4];
    uint32_t total = 0, inputCount = 0, outputCount = 0;
    // The size given must equal the stored total exactly. An input record is 8 bytes, UID and
    // type.
    if (!reader.Bytes(magic, 4) || std::memcmp(magic, kLinkedMagic, 4) != 0 || !reader.U32(total) ||
        total != byteCount || !reader.Count(inputCount, 8))
        return Substance_Error_BadData;
    SubstanceHandle* made = new (std::nothrow) SubstanceHandle();
    if (made == nullptr)
        return Substance_Error_InvalidParam;
    made->device = device;
    // From here on a failure must free the new handle, so errors are gathered in this flag and
    // dealt with in one place instead of returning from the loops.
    bool ok = true;
    for (uint32_t i = 0; i < inputCount && ok; ++i)
    {
        SubstanceInputDesc desc{};
        ok = reader.U32(desc.inputId) && reader.U32(desc.inputType);
        made->inputs.push_back(desc);
    }
    // An output record is four 32-bit values, 16 bytes, and the shuffle.
    ok = ok && reader.Count(outputCount, 16 + sizeof(SubstanceOutputShuffle));
    for (uint32_t i = 0; i < outputCount && ok; ++i)
    {
        // Of these fields the handle keeps the UID; the others are read to move on to the next
        // record.
        uint32_t uid = 0, format = 0, mips = 0, source = 0;
        SubstanceOutputShuffle shuffle;
        ok = reader.U32(uid) && reader.U32(format) && reader.U32(mips) && reader.U32(source) &&
             reader.Bytes(&shuffle, sizeof(shuffle));
        made->outputs.push_back(uid);
    }
    if (!ok || !reader.AtEnd())
    {
        delete made;
        return Substance_Error_BadData;
    }
    *handle = made;
    return Substance_Error_None;
}

int substanceHandleGetInputDesc(SubstanceHandle* handle, unsigned index, SubstanceInputDesc* desc)
{
    if (handle == nullptr || desc == nullptr)
        return Substance_Error_InvalidParam;
    // Inputs fixed before linking aren't in the data, so indexes count just the remaining ones.
    if (index >= handle->inputs.size())
        return Substance_Error_InvalidParam;
    *desc = handle->inputs[index];
    return Substance_Error_None;
}

int substanceHandleRelease(SubstanceHandle* handle)
{
    if (handle == nullptr)
        return Substance_Error_InvalidParam;
    // The device was passed in by the caller and isn't released here.
    delete handle;
    return Substance_Error_None;
}
