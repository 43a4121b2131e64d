/*
 * Splits one byte string into a resource image and a stored value, writes the image to a memory
 * file and loads it, then reads the value back through a stream visitor. ReadValue is instantiated
 * for the native and the byte-swapped visitor and decides from the selector what is read and
 * whether the image is active. Whatever was read is then used, so that a bad pointer or count
 * shows up as a bad access.
 */
#include "ResourceImageFuzzEntry.h"
#include "core/math/AnimationCurve.h"
#include "files/FileSystem.h"
#include "files/StreamedResource.h"
#include "serialize/CacheReaderBase.h"
#include "serialize/StreamReadVisitor.h"
#include "tests/support/FuzzProcess.h"
#include <string>

namespace
{
const char kImagePath[] = "mem:/fuzz/data.resS";

// An array read from the stream (or pointing into the image), then every
// element read.
template<class Element, class Visitor>
void ReadArray(Visitor& transfer)
{
    dynamic_array<Element> values(kMemTempAlloc);
    transfer.Transfer(values, "m_Data");
    // The volatile sum keeps the compiler from dropping the element reads.
    volatile Element sum = 0;
    for (Element value : values)
        sum = Element(sum + value);
}

template<class Visitor>
void ReadValue(uint8_t selector, uint32_t flags, ResourceImage* image, const uint8_t* stored, size_t storedSize)
{
    MemoryCacheReader source(stored, storedSize);
    Visitor transfer(flags, kMemTempAlloc);
    transfer.GetCachedReader().Init(&source, 0, storedSize);
    if ((selector & 8) == 0)
        transfer.GetCachedReader().SetActiveResourceImage(image);
    switch ((selector >> 1) & 3)
    {
    case 0:
    {
        AnimationCurve curve;
        transfer.Transfer(curve, "Base");
        for (int i = 0; i < curve.GetKeyCount(); ++i)
        {
            const float time = curve.GetKey(i).time;
            curve.Evaluate(time);
            curve.Evaluate(time + 0.5f);
            curve.EvaluateClamp(time - 0.5f);
        }
        // These two calls stand outside the loop, so a curve with no keys is evaluated as well.
        curve.Evaluate(-1.0f);
        curve.Evaluate(1e9f);
        break;
    }
    case 1:
        ReadArray<uint8_t>(transfer);
        break;
    case 2:
        ReadArray<float>(transfer);
        break;
    default:
    {
        StreamedResource resource;
        transfer.Transfer(resource, "m_Resource");
        std::string path;
        StreamedResource::ResolveSourcePath(resource.m_Source, "mem:/fuzz", &path);
        break;
    }
    }
    transfer.GetCachedReader().End();
}
} // namespace

void ResourceImageFuzzInitialize()
{
    InitializeFuzzProcess();
}

int ResourceImageFuzzOne(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const uint8_t selector = data[0];
    // The check above keeps size - 3 from wrapping. A 10-byte input that claims 0xFFFF image bytes
    // gets 7, which leaves storedSize at 0.
    const size_t imageSize = std::min<size_t>(size_t(data[1]) | (size_t(data[2]) << 8), size - 3);
    const uint8_t* stored = data + 3 + imageSize;
    const size_t storedSize = size - 3 - imageSize;
    GetFileSystem()->MountMemoryFileSystem();
    CreateDirectoryRecursive("mem:/fuzz");
    if (!WriteBufferToFile(data + 3, imageSize, kImagePath))
        return 0;
    ResourceImage* image = new ResourceImage(kImagePath, false);
    if ((selector & 1) != 0)
        ReadValue<SwappedStreamReadVisitor>(selector, kTransferSwapEndianess, image, stored, storedSize);
    else
        ReadValue<StreamReadVisitor>(selector, 0, image, stored, storedSize);
    // The visitor that held this pointer was a local of ReadValue and is gone by now.
    delete image;
    return 0;
}
