/*
 * Parses raw bytes into a JSON object tree, reads that one tree into four response records in
 * turn, then writes the tree, parses the text and writes it again. Input that does not parse ends
 * the run early with 0. A condition that fails aborts the process, so a failure shows as a crash
 * and not as a return value.
 */
#include "MatchReplyFuzzEntry.h"
#include "net/matchmaking/MatchRecords.h"
#include "tests/support/FuzzProcess.h"
#include <cstdlib>
#include <string>

namespace
{
namespace QE = QuarnEngine;

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// Reads the parsed reply into a new T; whatever it raises is the class
// library's, and the record's text form is always there.
template<class T>
void ReadInto(mrt::Object* parsed)
{
    T* response = static_cast<T*>(mrt::ObjectNew(mrt::GetClass<T>()));
    try
    {
        response->Parse(parsed);
    }
    catch (const mrt::ManagedException&)
    {
    }
    Require(response->ToString() != nullptr);
}
} // namespace

void MatchReplyFuzzInitialize() { InitializeFuzzManagedRuntime(); }

int MatchReplyFuzzOne(const uint8_t* data, size_t size)
{
    MatchReplyFuzzInitialize();
    mrt::Object* parsed = nullptr;
    if (!QE::SimpleJson::TryDeserializeObjectUtf8(reinterpret_cast<const char*>(data), size, &parsed))
        return 0;
    ReadInto<QE::MatchBasicResponse>(parsed);
    ReadInto<QE::MatchCreateResponse>(parsed);
    ReadInto<QE::MatchJoinResponse>(parsed);
    ReadInto<QE::MatchListResponse>(parsed);
    std::string text;
    Require(QE::SimpleJson::TrySerializeObject(parsed, &text));
    mrt::Object* again = nullptr;
    Require(QE::SimpleJson::TryDeserializeObjectUtf8(text.data(), text.size(), &again));
    std::string second;
    // Both sides are written texts, so spacing in the input, which the first write need not keep,
    // is not compared.
    Require(QE::SimpleJson::TrySerializeObject(again, &second) && second == text);
    return 0;
}
