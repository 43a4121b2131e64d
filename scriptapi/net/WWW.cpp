// Natives of the scripts' web requests, the managed WWW, WWWForm and
// WWWTranscoder members, and their registration.
#include "scriptapi/net/WWW.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryManager.h"
#include "core/utility/Hash128.h"
#include "files/AssetBundle.h"
#include "files/WWWCached.h"
#include "net/HardwareStatistics.h"
#include "net/WWW.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scripting/ScriptingExceptions.h"
#include "scripting/ScriptingRuntime.h"
#include <cctype>
#include <cstring>
#include <string>

namespace QE = QuarnEngine;

namespace
{
const char kDisposedText[] = "WWW class has already been disposed.";

::WWW* RequestOrRaise(QE::WWW* self)
{
    if (self == nullptr || self->m_Ptr == nullptr)
        RaiseNullReferenceException("%s", kDisposedText);
    return static_cast<::WWW*>(self->m_Ptr);
}

mrt::String* NewString(const std::string& text)
{
    return ScriptingStringNewLen(text.data(), text.size());
}

mrt::ArrayOf<uint8_t>* NewBytes(const void* data, size_t length)
{
    mrt::ArrayOf<uint8_t>* bytes = mrt::ArrayNewOf<uint8_t>(mrt::GetClass<uint8_t>(), int64_t(length));
    if (length != 0)
        std::memcpy(bytes->Items(), data, length);
    return bytes;
}

std::string BytesOf(mrt::ArrayOf<uint8_t>* bytes)
{
    return bytes != nullptr ? std::string(reinterpret_cast<const char*>(bytes->Items()), size_t(bytes->Length()))
                            : std::string();
}

mrt::corlib::List<mrt::Object*>* NewObjectList()
{
    auto* list = static_cast<mrt::corlib::List<mrt::Object*>*>(
        mrt::ObjectNew(mrt::GetClass<mrt::corlib::List<mrt::Object*>>()));
    list->Constructor();
    return list;
}

// List.Add: the items array doubles when full.
void Append(mrt::corlib::List<mrt::Object*>* list, mrt::Object* item)
{
    if (list->size == list->items->Length())
    {
        const int32_t capacity = list->size == 0 ? 4 : list->size * 2;
        auto* items = mrt::ArrayNewOf<mrt::Object*>(mrt::GetClass<mrt::Object>(), capacity);
        for (int32_t i = 0; i < list->size; ++i)
            items->Items()[i] = list->items->Items()[i];
        list->items = items;
    }
    list->items->Items()[list->size++] = item;
    ++list->version;
}

std::string Trim(const std::string& text, const char* characters)
{
    const size_t begin = text.find_first_not_of(characters);
    if (begin == std::string::npos)
        return std::string();
    return text.substr(begin, text.find_last_not_of(characters) - begin + 1);
}

std::string ToUpperASCII(std::string text)
{
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The bytes as text of the named charset: UTF-8, Latin-1 or ASCII.
mrt::String* Decode(const std::string& bytes, const std::string& charset)
{
    const std::string name = ToUpperASCII(charset);
    const bool latin1 = name == "ISO-8859-1" || name == "LATIN1" || name == "ISO8859-1" || name == "ISO_8859-1" ||
                        name == "L1" || name == "WINDOWS-1252";
    const bool ascii = name == "US-ASCII" || name == "ASCII";
    if (!latin1 && !ascii)
    {
        if (!charset.empty() && name != "UTF-8" && name != "UTF8")
            ReportError(LogModeLog, __LINE__, "Unsupported encoding: '%s'", charset.c_str());
        return NewString(bytes);
    }
    std::u16string text;
    text.reserve(bytes.size());
    for (unsigned char byte : bytes)
        text.push_back(ascii && byte > 0x7F ? u'?' : char16_t(byte));
    return mrt::StringNewUtf16(text.data(), int32_t(text.size()));
}
} // namespace

std::string FindResponseCharset(const std::string& headerText)
{
    size_t at = 0;
    while (at < headerText.size())
    {
        size_t end = headerText.find('\n', at);
        if (end == std::string::npos)
            end = headerText.size();
        const std::string line = headerText.substr(at, end - at);
        at = end + 1;
        const size_t separator = line.find(": ");
        if (separator == std::string::npos || ToUpperASCII(line.substr(0, separator)) != "CONTENT-TYPE")
            continue;
        const std::string value = line.substr(separator + 2);
        const size_t charset = ToUpperASCII(value).find("CHARSET");
        if (charset == std::string::npos)
            return std::string();
        const size_t equals = value.find('=', charset);
        if (equals == std::string::npos)
            return std::string();
        // Cut at a further ';' before the quotes are trimmed, so that a quoted
        // name followed by another parameter loses its closing quote too.
        std::string name = value.substr(equals + 1);
        name = name.substr(0, name.find(';'));
        return Trim(Trim(Trim(name, " \t\r"), "'\""), " \t\r");
    }
    return std::string();
}

namespace icall
{
void WWW_InitWWW(QE::WWW* self, mrt::String* url, mrt::ArrayOf<uint8_t>* postData,
                 mrt::ArrayOf<mrt::String*>* headers)
{
    WWWHeaders map;
    if (headers != nullptr)
        for (int32_t k = 0; 2 * k < headers->Length() - 1; ++k)
        {
            mrt::String* key = headers->Items()[2 * k];
            if (key != nullptr)
                map[ScriptingStringToCpp(key)] = ScriptingStringToCpp(headers->Items()[2 * k + 1]);
        }
    const std::string text = ScriptingStringToCpp(url);
    const char* data = postData != nullptr ? reinterpret_cast<const char*>(postData->Items()) : nullptr;
    const int64_t length = postData != nullptr ? postData->Length() : -1;
    self->m_Ptr = ::WWW::Create(text.c_str(), data, length, map, false, 0, 0, 0);
}

void WWW_INTERNAL_CALL_WWW(QE::WWW* self, mrt::String* url, const uint32_t* hash, uint32_t crc)
{
    Hash128 version;
    for (int i = 0; i < 4; ++i)
        version.hashData.u32[i] = hash[i];
    self->m_Ptr = QuarnNew<WWWCached>(kMemNetwork, ScriptingStringToCpp(url), version.hashData.u64[0],
                                      version.hashData.u64[1], crc);
}

void WWW_DestroyWWW(QE::WWW* self, int32_t cancel)
{
    if (self == nullptr || self->m_Ptr == nullptr)
        return;
    ::WWW* request = static_cast<::WWW*>(self->m_Ptr);
    self->m_Ptr = nullptr;
    if (cancel)
        request->Cancel();
    request->Release();
}

int32_t WWW_get_isDone(QE::WWW* self) { return RequestOrRaise(self)->IsDone() ? 1 : 0; }

float WWW_get_progress(QE::WWW* self) { return RequestOrRaise(self)->GetProgress(); }

mrt::String* WWW_get_error(QE::WWW* self)
{
    const std::string error = RequestOrRaise(self)->GetError();
    return error.empty() ? nullptr : NewString(error);
}

mrt::String* WWW_get_responseHeadersString(QE::WWW* self)
{
    return NewString(RequestOrRaise(self)->GetResponseHeaders());
}

int32_t WWW_get_size(QE::WWW* self)
{
    ::WWW* request = RequestOrRaise(self);
    return request->IsDownloadingDone() ? request->GetSize() : 0;
}

mrt::ArrayOf<uint8_t>* WWW_get_bytes(QE::WWW* self)
{
    ::WWW* request = RequestOrRaise(self);
    if (request->GetRequestKind() == ::WWW::kCachedRequest)
    {
        ReportError(LogModeError, __LINE__, "WWWCached data can only be accessed using the assetBundle property!");
        return nullptr;
    }
    if (request->GetError().empty() && !request->IsDownloadingDone())
        return NewBytes(nullptr, 0);
    request->LockPartialData();
    mrt::ArrayOf<uint8_t>* bytes = NewBytes(request->GetData(), size_t(request->GetSize()));
    request->UnlockPartialData();
    return bytes;
}

QE::AssetBundle* WWW_get_assetBundle(QE::WWW* self)
{
    return WrapperOf<QE::AssetBundle>(RequestOrRaise(self)->GetAssetBundle());
}
} // namespace icall

namespace QuarnEngine
{
void WWWForm::Constructor()
{
    formData = NewObjectList();
    fieldNames = NewObjectList();
}

void WWWForm::AddField(mrt::String* fieldName, mrt::String* value)
{
    Append(fieldNames, fieldName);
    const std::string bytes = ScriptingStringToCpp(value);
    Append(formData, NewBytes(bytes.data(), bytes.size()));
}

void WWWForm::AddFieldInt(mrt::String* fieldName, int32_t value)
{
    // The invariant text: digits with a leading minus sign.
    AddField(fieldName, NewString(std::to_string(value)));
}

mrt::ArrayOf<uint8_t>* WWWForm::get_data()
{
    std::string body;
    body.reserve(1024);
    for (int32_t i = 0; i < fieldNames->size; ++i)
    {
        if (i > 0)
            body += '&';
        body += FormUrlEncode(ScriptingStringToCpp(static_cast<mrt::String*>(fieldNames->items->Items()[i])));
        body += '=';
        body += FormUrlEncode(BytesOf(static_cast<mrt::ArrayOf<uint8_t>*>(formData->items->Items()[i])));
    }
    return NewBytes(body.data(), body.size());
}

mrt::ArrayOf<mrt::String*>* WWWForm::FlattenedHeaders()
{
    auto* headers = mrt::ArrayNewOf<mrt::String*>(mrt::GetClass<mrt::String>(), 2);
    headers->Items()[0] = NewString("Content-Type");
    headers->Items()[1] = NewString("application/x-www-form-urlencoded");
    return headers;
}

mrt::ArrayOf<uint8_t>* WWWTranscoder::URLEncode(mrt::ArrayOf<uint8_t>* toEncode)
{
    if (toEncode == nullptr)
        mrt::RaiseNullReference();
    const std::string encoded = FormUrlEncode(BytesOf(toEncode));
    return NewBytes(encoded.data(), encoded.size());
}

void WWW::Constructor(mrt::String* url) { InitWWW(url, nullptr, nullptr); }

void WWW::ConstructorWithForm(mrt::String* url, WWWForm* form)
{
    if (form == nullptr)
        mrt::RaiseNullReference();
    InitWWW(url, form->get_data(), WWWForm::FlattenedHeaders());
}

WWW* WWW::LoadFromCacheOrDownload(mrt::String* url, int32_t version)
{
    return LoadFromCacheOrDownloadCRC(url, version, 0);
}

WWW* WWW::LoadFromCacheOrDownloadCRC(mrt::String* url, int32_t version, uint32_t crc)
{
    const uint32_t hash[4] = {0, 0, 0, uint32_t(version)};
    WWW* www = static_cast<WWW*>(mrt::ObjectNew(mrt::GetClass<WWW>()));
    QUARN_ICALL(WWW_INTERNAL_CALL_WWW)(www, url, hash, crc);
    return www;
}

void WWW::Dispose() { DestroyWWW(true); }

void WWW::Finalize()
{
    try
    {
        DestroyWWW(false);
    }
    catch (...)
    {
        mrt::Object::Finalize();
        throw;
    }
    mrt::Object::Finalize();
}

bool WWW::get_isDone() { return QUARN_ICALL(WWW_get_isDone)(this) != 0; }
float WWW::get_progress() { return QUARN_ICALL(WWW_get_progress)(this); }
mrt::String* WWW::get_error() { return QUARN_ICALL(WWW_get_error)(this); }
mrt::ArrayOf<uint8_t>* WWW::get_bytes() { return QUARN_ICALL(WWW_get_bytes)(this); }
int32_t WWW::get_size() { return QUARN_ICALL(WWW_get_size)(this); }
AssetBundle* WWW::get_assetBundle() { return QUARN_ICALL(WWW_get_assetBundle)(this); }
mrt::String* WWW::get_responseHeadersString() { return QUARN_ICALL(WWW_get_responseHeadersString)(this); }

mrt::String* WWW::get_text()
{
    if (!get_isDone())
        RaiseQuarnException("WWW is not ready downloading yet");
    const std::string charset = FindResponseCharset(ScriptingStringToCpp(get_responseHeadersString()));
    return Decode(BytesOf(get_bytes()), charset);
}

void WWW::InitWWW(mrt::String* url, mrt::ArrayOf<uint8_t>* postData, mrt::ArrayOf<mrt::String*>* headers)
{
    QUARN_ICALL(WWW_InitWWW)(this, url, postData, headers);
}

void WWW::DestroyWWW(bool cancel) { QUARN_ICALL(WWW_DestroyWWW)(this, ScriptingBool(cancel)); }

using mrt::kFieldPrivate;

MRT_CLASS(WWWForm, mrt::Object, kQuarnEngineImage, "QuarnEngine", "WWWForm")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed);
    c.Field("formData", &WWWForm::formData, kFieldPrivate);
    c.Field("fieldNames", &WWWForm::fieldNames, kFieldPrivate);
    c.Method<&WWWForm::Constructor>(".ctor", kManagedSpecial);
    c.Method<&WWWForm::AddField>("AddField");
    c.Method<&WWWForm::AddFieldInt>("AddField");
    c.Method<&WWWForm::get_data>("get_data", kManagedSpecial);
}
MRT_CLASS(WWWTranscoder, mrt::Object, kQuarnEngineImage, "QuarnEngine", "WWWTranscoder")
{
    c.Method<&WWWTranscoder::URLEncode>("URLEncode");
}
MRT_CLASS(WWW, mrt::Object, kQuarnEngineImage, "QuarnEngine", "WWW")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed);
    c.Field("m_Ptr", &WWW::m_Ptr, kFieldPrivate);
    c.Method<&WWW::Constructor>(".ctor", kManagedSpecial);
    c.Method<&WWW::ConstructorWithForm>(".ctor", kManagedSpecial);
    c.Method<&WWW::LoadFromCacheOrDownload>("LoadFromCacheOrDownload");
    c.Method<&WWW::LoadFromCacheOrDownloadCRC>("LoadFromCacheOrDownload");
    c.Method<&WWW::Dispose>("Dispose");
    c.Method<&WWW::Finalize>("Finalize", mrt::kMethodFamily | mrt::kMethodVirtual | mrt::kMethodHideBySig);
    c.Method<&WWW::get_isDone>("get_isDone", kManagedSpecial);
    c.Method<&WWW::get_progress>("get_progress", kManagedSpecial);
    c.Method<&WWW::get_error>("get_error", kManagedSpecial);
    c.Method<&WWW::get_bytes>("get_bytes", kManagedSpecial);
    c.Method<&WWW::get_size>("get_size", kManagedSpecial);
    c.Method<&WWW::get_assetBundle>("get_assetBundle", kManagedSpecial);
    c.Method<&WWW::get_text>("get_text", kManagedSpecial);
    c.Method<&WWW::get_responseHeadersString>("get_responseHeadersString", kManagedPrivate);
    c.Method<&WWW::InitWWW>("InitWWW", kManagedPrivate);
    c.Method<&WWW::DestroyWWW>("DestroyWWW", kManagedPrivate);
}
} // namespace QuarnEngine

void RegisterWWWInternalCalls() { QUARN_WWW_INTERNAL_CALLS(QUARN_ICALL_REGISTER) }
