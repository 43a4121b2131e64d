/*
 * Builds script instances and arrays in the managed runtime and runs them through
 * TransferScriptInstance with different visitors, so that tests can compare streams and objects.
 * Each run sets up its own sink or source and its own visitor, and the class handed on is that of
 * the static type T, not one asked of the instance. Expected streams are put together by Put and
 * Pad in a std::vector, which ToVector and ToBytes convert from and to the engine's byte array.
 */
#pragma once
// Helpers of the script-field tests: managed objects and arrays, each back
// end run over one script instance, hand-built expected bytes, the log.
#include "ScriptingTestSupport.h"
#include "platform/runtime/MrtRegistry.h"
#include "scripting/MonoScriptCache.h"
#include "scripting/ScriptFieldSerialization.h"
#include "serialize/CacheReaderBase.h"
#include "serialize/PPtrRemapVisitor.h"
#include "serialize/StreamReadVisitor.h"
#include "serialize/StreamWriteVisitor.h"
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace sft
{
using Bytes = dynamic_array<uint8_t>;

template<class T>
T* New()
{
    return static_cast<T*>(mrt::ObjectNew(mrt::GetClass<T>()));
}

template<class T>
ScriptingClassPtr ClassOf()
{
    return mrt::GetClass<T>();
}

template<class E>
mrt::ArrayOf<E>* NewArray(std::initializer_list<E> values)
{
    constexpr mrt::TypeRef element = mrt::TypeRefOf<E>();
    mrt::ArrayOf<E>* array = mrt::ArrayNewOf<E>(element.resolve(), int64_t(values.size()));
    int i = 0;
    for (const E& value : values)
        array->Items()[i++] = value;
    return array;
}

template<class T>
Bytes Write(T* instance, uint32_t flags = 0, MonoScriptCache* cache = nullptr)
{
    Bytes bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriteVisitor writer(flags);
    writer.GetCachedWriter().Init(&sink);
    TransferScriptInstance(writer, instance, ClassOf<T>(), cache);
    // End comes before the return because the cached writer can still hold bytes that have not
    // reached the sink.
    writer.GetCachedWriter().End();
    return bytes;
}

// Answers the end position of the read.
template<class T>
size_t Read(T* instance, const Bytes& bytes, uint32_t flags = 0)
{
    MemoryCacheReader source(bytes);
    StreamReadVisitor reader(flags, kMemTempAlloc);
    reader.GetCachedReader().Init(&source, 0, bytes.size());
    TransferScriptInstance(reader, instance, ClassOf<T>(), nullptr);
    return reader.GetCachedReader().End();
}

template<class T>
size_t ReadSwapped(T* instance, const Bytes& bytes)
{
    MemoryCacheReader source(bytes);
    // Here the visitor type, not a flag, selects the byte order.
    SwappedStreamReadVisitor reader(0, kMemTempAlloc);
    reader.GetCachedReader().Init(&source, 0, bytes.size());
    TransferScriptInstance(reader, instance, ClassOf<T>(), nullptr);
    return reader.GetCachedReader().End();
}

// The width written is that of the argument's type, so callers cast, as in int32_t(2) for four
// bytes. The bytes are in host order.
template<class T>
void Put(std::vector<uint8_t>& out, T value)
{
    uint8_t raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    out.insert(out.end(), raw, raw + sizeof(T));
}
// Counts from the start of the vector: 66 bytes grow to 68, and 68 stay as they are.
inline void Pad(std::vector<uint8_t>& out)
{
    while (out.size() % 4 != 0)
        out.push_back(0);
}
inline std::vector<uint8_t> ToVector(const Bytes& bytes) { return std::vector<uint8_t>(bytes.begin(), bytes.end()); }
inline Bytes ToBytes(const std::vector<uint8_t>& values)
{
    Bytes bytes(kMemTempAlloc);
    bytes.assign(values.data(), values.data() + values.size());
    return bytes;
}

inline int CountLog(const std::string& text)
{
    int count = 0;
    for (const stt::LogEntry& entry : stt::g_Log)
        if (entry.message.find(text) != std::string::npos)
            ++count;
    return count;
}

// Records every reference the remap visits and answers the mapped IDs.
struct RecordingFunctor : GenerateIDFunctor
{
    std::vector<std::pair<int, uint32_t>> calls;
    std::map<int, int> answers;
    int GenerateInstanceID(int instanceID, uint32_t metaFlags) override
    {
        // Logged before the mapping, so calls holds the old IDs; it keeps growing when one functor
        // serves several visitors.
        calls.emplace_back(instanceID, metaFlags);
        auto it = answers.find(instanceID);
        return it != answers.end() ? it->second : instanceID;
    }
};
} // namespace sft
