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
    // Shared entry check for the natives that need a live request. WWW_DestroyWWW clears m_Ptr, so
    // after disposal these members raise instead of using a released request.
    if (self == nullptr || self->m_Ptr == nullptr)
        RaiseNullReferenceException("%s", kDisposedText);
    return static_cast<::WWW*>(self->m_Ptr);
}

mrt::String* NewString(const std::string& text)
{
    // Passes the length along, so this call does not rely on a terminating zero.
    return ScriptingStringNewLen(text.data(), text.size());
}

mrt::ArrayOf<uint8_t>* NewBytes(const void* data, size_t length)
{
    mrt::ArrayOf<uint8_t>* bytes = mrt::ArrayNewOf<uint8_t>(mrt::GetClass<uint8_t>(), int64_t(length));
    // With length 0 the copy is skipped, which lets callers pass a null data pointer to get an
    // empty array.
    if (length != 0)
        std::memcpy(bytes->Items(), data, length);
    return bytes;
}

std::string BytesOf(mrt::ArrayOf<uint8_t>* bytes)
{
    // The string serves as a plain byte container here, with no text conversion. A null array
    // yields an empty string.
    return bytes != nullptr ? std::string(reinterpret_cast<const char*>(bytes->Items()), size_t(bytes->Length()))
                            : std::string();
}

mrt::corlib::List<mrt::Object*>* NewObjectList()
{
    auto* list = static_cast<mrt::corlib::List<mrt::Object*>*>(
        mrt::ObjectNew(mrt::GetClass<mrt::corlib::List<mrt::Object*>>()));
    // Allocation and construction are separate steps. Append reads items without a null check, so
    // the list has to be constructed before it is filled.
    list->Constructor();
    return list;
}

// List.Add: the items array doubles when full.
void Append(mrt::corlib::List<mrt::Object*>* list, mrt::Object* item)
{
    if (list->size == list->items->Length())
    {
        // Capacity runs 4, 8, 16 and so on. Adding a fifth item finds size 4 equal to the length
        // 4, allocates 8 slots and copies the four existing items.
        const int32_t capacity = list->size == 0 ? 4 : list->size * 2;
        auto* items = mrt::ArrayNewOf<mrt::Object*>(mrt::GetClass<mrt::Object>(), capacity);
        for (int32_t i = 0; i < list->size; ++i)
            items->Items()[i] = list->items->Items()[i];
        // The larger array replaces the old one once the items are copied, so the list stays
        // complete throughout.
        list->items = items;
    }
    list->items->Items()[list->size++] = item;
    // As in the .NET List, the version lets a running enumerator notice that the list has changed.
    ++list->version;
}

std::string Trim(const std::string& text, const char* characters)
{
    // Empty text, or text made up of trimmed characters alone, ends here. Otherwise the search
    // from the back is sure to find something: trimming spaces from "  ab " gives begin 2, last 3
    // and a length of 2.
    const size_t begin = text.find_first_not_of(characters);
    if (begin == std::string::npos)
        return std::string();
    return text.substr(begin, text.find_last_not_of(characters) - begin + 1);
}

std::string ToUpperASCII(std::string text)
{
    // toupper is undefined for negative values other than EOF, so bytes above 127 must pass
    // through unsigned char.
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}
} // namespace

bool SplitHTTPHeaderLine(const std::string& line, std::string* name, std::string* value)
{
    // Splits at the first colon followed by a space, so "X: a: b" gives the name "X" and the value
    // "a: b". Without that pair the result is false and both outputs keep their old contents.
    const size_t separator = line.find(": ");
    if (separator == std::string::npos)
        return false;
    *name = line.substr(0, separator);
    *value = line.substr(separator + 2);
    return true;
}

bool FindContentTypeCharset(const std::string& contentType, std::string* charset)
{
    // The search runs on an uppercase copy to ignore case. Uppercasing goes byte by byte and keeps
    // the length, so the position found also holds in the original text.
    const size_t at = ToUpperASCII(contentType).find("CHARSET");
    if (at == std::string::npos)
        return false;
    // Starting at the parameter's position skips the equals signs of earlier parameters.
    const size_t equals = contentType.find('=', at);
    if (equals == std::string::npos)
        return false;
    // Cut at a further ';' before the quotes are trimmed, so that a quoted
    // name followed by another parameter loses its closing quote too.
    std::string name = contentType.substr(equals + 1);
    // Without a ';' find returns npos and substr keeps the whole name. For text/html;
    // charset="utf-8"; x=1 the steps give "utf-8" with its quotes, then utf-8 without them. The
    // outer trim removes blanks that stood inside the quotes.
    name = name.substr(0, name.find(';'));
    *charset = Trim(Trim(Trim(name, " \t\r\n"), "'\""), " \t\r\n");
    return true;
}

namespace icall
{
void WWW_InitWWW(QE::WWW* self, mrt::String* url, mrt::ArrayOf<uint8_t>* postData,
                 mrt::ArrayOf<mrt::String*>* headers)
{
    WWWHeaders map;
    // Headers arrive flat as key, value, key, value. The bound keeps the value index 2k + 1 inside
    // the array: length 4 gives two pairs, length 5 also gives two and ignores the last key, and
    // length 0 gives none.
    if (headers != nullptr)
        for (int32_t k = 0; 2 * k < headers->Length() - 1; ++k)
        {
            mrt::String* key = headers->Items()[2 * k];
            // A pair with a null key is skipped, so its value is not converted either.
            if (key != nullptr)
                map[ScriptingStringToCpp(key)] = ScriptingStringToCpp(headers->Items()[2 * k + 1]);
        }
    const std::string text = ScriptingStringToCpp(url);
    const char* data = postData != nullptr ? reinterpret_cast<const char*>(postData->Items()) : nullptr;
    // Missing post data is passed as a null pointer with length -1, which keeps it distinct from
    // an empty array, whose length is 0.
    const int64_t length = postData != nullptr ? postData->Length() : -1;
    self->m_Ptr = ::WWW::Create(text.c_str(), data, length, map, false, 0, 0, 0);
}

void WWW_INTERNAL_CALL_WWW(QE::WWW* self, mrt::String* url, const QE::Hash128* hash, uint32_t crc)
{
    // The four 32-bit words are written and then read back as two 64-bit halves. On a
    // little-endian machine a hash of {0, 0, 0, 5} gives 0 for the first half and 5 * 2^32 =
    // 21474836480 for the second.
    Hash128 version;
    version.hashData.u32[0] = hash->m_u32_0;
    version.hashData.u32[1] = hash->m_u32_1;
    version.hashData.u32[2] = hash->m_u32_2;
    version.hashData.u32[3] = hash->m_u32_3;
    self->m_Ptr = QuarnNew<WWWCached>(kMemNetwork, ScriptingStringToCpp(url), version.hashData.u64[0],
                                      version.hashData.u64[1], crc);
}

void WWW_DestroyWWW(QE::WWW* self, int32_t cancel)
{
    // Returns quietly instead of raising, because Dispose and the finalizer both lead here and the
    // second of them finds the pointer already cleared.
    if (self == nullptr || self->m_Ptr == nullptr)
        return;
    ::WWW* request = static_cast<::WWW*>(self->m_Ptr);
    // Cleared before the request is given up, so the managed object does not keep a pointer to a
    // released request.
    self->m_Ptr = nullptr;
    // Dispose asks for cancellation; the finalizer does not and just releases.
    if (cancel)
        request->Cancel();
    request->Release();
}

int32_t WWW_get_isDone(QE::WWW* self) { return RequestOrRaise(self)->IsDone() ? 1 : 0; }

float WWW_get_progress(QE::WWW* self) { return RequestOrRaise(self)->GetProgress(); }

mrt::String* WWW_get_error(QE::WWW* self)
{
    const std::string error = RequestOrRaise(self)->GetError();
    // No error is reported as null, not as an empty string, so scripts can test the property
    // against null.
    return error.empty() ? nullptr : NewString(error);
}

mrt::String* WWW_get_responseHeadersString(QE::WWW* self)
{
    return NewString(RequestOrRaise(self)->GetResponseHeaders());
}

int32_t WWW_get_size(QE::WWW* self)
{
    ::WWW* request = RequestOrRaise(self);
    // Reports 0 until the download is done, so a partial size is not visible here.
    return request->IsDownloadingDone() ? request->GetSize() : 0;
}

mrt::ArrayOf<uint8_t>* WWW_get_bytes(QE::WWW* self)
{
    ::WWW* request = RequestOrRaise(self);
    // A cached request logs an error and returns null, so the caller gets no exception to catch.
    if (request->GetRequestKind() == ::WWW::kCachedRequest)
    {
        ReportError(LogModeError, __LINE__, "WWWCached data can only be accessed using the assetBundle property!");
        return nullptr;
    }
    // The policy check precedes every read of the data below, so a denied request raises before
    // its bytes are copied.
    if (request->GetAccessPolicy() != ::WWW::kAccessAllowed)
        RaiseSecurityException("No valid crossdomain policy available to allow access");
    // A request still running without an error gives an empty array. One that has failed continues
    // to the copy below and returns whatever data it holds.
    if (request->GetError().empty() && !request->IsDownloadingDone())
        return NewBytes(nullptr, 0);
    // The lock spans both the data pointer and the size, so the two belong together while they are
    // copied. The script receives its own array, independent of the request's buffer.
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
    // Two parallel lists: entry i of fieldNames names the bytes at entry i of formData. get_data
    // indexes both by the same counter, so their sizes must stay equal.
    formData = NewObjectList();
    fieldNames = NewObjectList();
}

void WWWForm::AddFieldEncoded(mrt::String* fieldName, mrt::String* value, mrt::corlib::Encoding* e)
{
    if (e == nullptr)
        mrt::RaiseNullReference();
    // Encoding comes before both appends, so if it raises, neither list has grown and they stay
    // aligned.
    mrt::ArrayOf<uint8_t>* bytes = e->GetBytes(value);
    Append(fieldNames, fieldName);
    Append(formData, bytes);
}

void WWWForm::AddField(mrt::String* fieldName, mrt::String* value)
{
    AddFieldEncoded(fieldName, value, mrt::corlib::Encoding::get_UTF8());
}

void WWWForm::AddFieldInt(mrt::String* fieldName, int32_t value)
{
    // The invariant text: digits with a leading minus sign.
    AddField(fieldName, NewString(std::to_string(value)));
}

mrt::ArrayOf<uint8_t>* WWWForm::get_data()
{
    std::string body;
    // Merely saves reallocations for small forms; longer bodies still grow.
    body.reserve(1024);
    for (int32_t i = 0; i < fieldNames->size; ++i)
    {
        // The separator goes before every field but the first: a = 1 and b = 2 give a=1&b=2. A
        // form without fields gives an empty array.
        if (i > 0)
            body += '&';
        body += FormUrlEncode(ScriptingStringToCpp(static_cast<mrt::String*>(fieldNames->items->Items()[i])));
        body += '=';
        body += FormUrlEncode(BytesOf(static_cast<mrt::ArrayOf<uint8_t>*>(formData->items->Items()[i])));
    }
    return NewBytes(body.data(), body.size());
}

static HeaderDictionary* NewHeaderDictionary()
{
    auto* headers = static_cast<HeaderDictionary*>(mrt::ObjectNew(mrt::GetClass<HeaderDictionary>()));
    headers->Constructor();
    return headers;
}

HeaderDictionary* WWWForm::get_headers()
{
    HeaderDictionary* headers = NewHeaderDictionary();
    // Names the encoding that get_data produces, so the two have to change together. The
    // dictionary is new on each call, so changing it does not affect the form.
    headers->Add(NewString("Content-Type"), NewString("application/x-www-form-urlencoded"));
    return headers;
}

mrt::ArrayOf<uint8_t>* WWWTranscoder::URLEncode(mrt::ArrayOf<uint8_t>* toEncode)
{
    // Checked explicitly because BytesOf would turn null into an empty string and hide the
    // mistake.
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
    // The form is encoded at this point, so fields added to it later do not reach this request.
    InitWWW(url, form->get_data(), FlattenedHeadersFrom(form->get_headers()));
}

void WWW::ConstructorWithHash(mrt::String* url, Hash128 hash, uint32_t crc)
{
    // The native copies the four words out during the call, so the address of this by-value
    // parameter need not outlive it.
    QUARN_ICALL(WWW_INTERNAL_CALL_WWW)(this, url, &hash, crc);
}

WWW* WWW::LoadFromCacheOrDownload(mrt::String* url, int32_t version)
{
    return LoadFromCacheOrDownloadCRC(url, version, 0);
}

WWW* WWW::LoadFromCacheOrDownloadCRC(mrt::String* url, int32_t version, uint32_t crc)
{
    // A plain version number becomes a hash with the number in the last word and zeros before it.
    // The cast wraps negative versions: -1 becomes 4294967295.
    return LoadFromCacheOrDownloadHash(url, Hash128{0, 0, 0, uint32_t(version)}, crc);
}

WWW* WWW::LoadFromCacheOrDownloadHash(mrt::String* url, Hash128 hash, uint32_t crc)
{
    WWW* www = static_cast<WWW*>(mrt::ObjectNew(mrt::GetClass<WWW>()));
    www->ConstructorWithHash(url, hash, crc);
    return www;
}

mrt::ArrayOf<mrt::String*>* WWW::FlattenedHeadersFrom(HeaderDictionary* headers)
{
    // A null result is valid input for WWW_InitWWW, which then sends an empty header map.
    if (headers == nullptr)
        return nullptr;
    // Widened to 64 bits before doubling, so the multiplication cannot overflow a 32-bit integer.
    auto* flat = mrt::ArrayNewOf<mrt::String*>(mrt::GetClass<mrt::String>(), 2 * int64_t(headers->get_Count()));
    for (int32_t i = 0; i < headers->get_Count(); ++i)
    {
        // Key at the even index and value right after it, the layout that WWW_InitWWW reads.
        flat->Items()[2 * i] = headers->KeyAt(i);
        flat->Items()[2 * i + 1] = headers->ValueAt(i);
    }
    return flat;
}

HeaderDictionary* WWW::ParseHTTPHeaderString(mrt::String* input)
{
    // Null raises, while an empty string skips the loop and gives an empty dictionary.
    if (input == nullptr)
        RaiseArgumentException("input was null to ParseHTTPHeaderString");
    const std::string text = ScriptingStringToCpp(input);
    HeaderDictionary* headers = NewHeaderDictionary();
    size_t at = 0;
    // The loop step clears first, so just the opening line can be taken as the status line.
    for (bool first = true; at < text.size(); first = false)
    {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        // Steps past the newline. For a last line without one this exceeds the text size, which
        // ends the loop.
        at = end + 1;
        // Drops the carriage return, so CRLF and bare LF line ends parse alike.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string name, value;
        // The status line is stored whole under STATUS. Other lines need a ": " or they are
        // dropped, which also covers the blank line at the end. Names are uppercased, so
        // Content-Type and content-type land on one key, the one GetTextEncoder looks up. set_Item
        // lets a repeated header replace the earlier value, where Add would raise on the duplicate
        // key.
        if (first && line.compare(0, 5, "HTTP/") == 0)
            headers->set_Item(NewString("STATUS"), NewString(line));
        else if (SplitHTTPHeaderLine(line, &name, &value))
            headers->set_Item(NewString(ToUpperASCII(name)), NewString(value));
    }
    return headers;
}

// GetTextEncoder does not consult this; its fallback is UTF-8.
mrt::corlib::Encoding* WWW::get_DefaultEncoding() { return mrt::corlib::Encoding::get_ASCII(); }

void WWW::Dispose() { DestroyWWW(true); }

void WWW::Finalize()
{
    // The base finalizer has to run whether or not the release raises. The exception path calls it
    // and rethrows, the normal path calls it below.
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

HeaderDictionary* WWW::get_responseHeaders()
{
    if (!get_isDone())
    {
        // Raised and caught on the spot so that the HRESULT can be set on the exception object
        // before the same exception continues to the script.
        try
        {
            RaiseQuarnException("WWW is not finished downloading yet");
        }
        catch (mrt::ManagedException& raised)
        {
            raised.Get()->hresult = int32_t(0x80004003u); // E_POINTER
            throw;
        }
    }
    return ParseHTTPHeaderString(get_responseHeadersString());
}

mrt::corlib::Encoding* WWW::GetTextEncoder()
{
    mrt::String* contentType = nullptr;
    std::string charset;
    // The test short-circuits, so contentType is read only when the lookup succeeded. A missing
    // header or one without a charset gives UTF-8.
    if (!get_responseHeaders()->TryGetValue(NewString("CONTENT-TYPE"), contentType) ||
        !FindContentTypeCharset(ScriptingStringToCpp(contentType), &charset))
        return mrt::corlib::Encoding::get_UTF8();
    // A charset name the runtime rejects is logged and replaced by UTF-8, so a server's odd header
    // does not stop get_text. Exceptions of other types still pass through.
    try
    {
        return mrt::corlib::Encoding::GetEncoding(NewString(charset));
    }
    catch (mrt::ManagedException&)
    {
        ReportError(LogModeLog, __LINE__, "Unsupported encoding: '%s'", charset.c_str());
        return mrt::corlib::Encoding::get_UTF8();
    }
}

mrt::String* WWW::get_text()
{
    // Checked here first, so get_text raises its own message and does not reach the similar check
    // in get_responseHeaders.
    if (!get_isDone())
        RaiseQuarnException("WWW is not ready downloading yet");
    return GetTextEncoder()->GetString(get_bytes());
}

void WWW::InitWWW(mrt::String* url, mrt::ArrayOf<uint8_t>* postData, mrt::ArrayOf<mrt::String*>* headers)
{
    QUARN_ICALL(WWW_InitWWW)(this, url, postData, headers);
}

void WWW::DestroyWWW(bool cancel) { QUARN_ICALL(WWW_DestroyWWW)(this, ScriptingBool(cancel)); }

using mrt::kFieldPrivate;

MRT_DICTIONARY_INSTANCE(HeaderDictionary)

MRT_CLASS(WWWForm, mrt::Object, kQuarnEngineImage, "QuarnEngine", "WWWForm")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed);
    c.Field("formData", &WWWForm::formData, kFieldPrivate);
    c.Field("fieldNames", &WWWForm::fieldNames, kFieldPrivate);
    c.Method<&WWWForm::Constructor>(".ctor", kManagedSpecial);
    // Three C++ methods become overloads of one managed name, told apart by their parameters.
    c.Method<&WWWForm::AddFieldEncoded>("AddField");
    c.Method<&WWWForm::AddField>("AddField");
    c.Method<&WWWForm::AddFieldInt>("AddField");
    c.Method<&WWWForm::get_headers>("get_headers", kManagedSpecial);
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
    // The three constructors share the managed name .ctor; their parameter lists decide which one
    // a script's new expression reaches.
    c.Method<&WWW::Constructor>(".ctor", kManagedSpecial);
    c.Method<&WWW::ConstructorWithForm>(".ctor", kManagedSpecial);
    c.Method<&WWW::ConstructorWithHash>(".ctor", kManagedSpecial);
    c.Method<&WWW::LoadFromCacheOrDownload>("LoadFromCacheOrDownload");
    c.Method<&WWW::LoadFromCacheOrDownloadCRC>("LoadFromCacheOrDownload");
    c.Method<&WWW::LoadFromCacheOrDownloadHash>("LoadFromCacheOrDownload");
    c.Method<&WWW::FlattenedHeadersFrom>("FlattenedHeadersFrom");
    c.Method<&WWW::ParseHTTPHeaderString>("ParseHTTPHeaderString");
    c.Method<&WWW::get_DefaultEncoding>("get_DefaultEncoding", kManagedSpecial);
    c.Method<&WWW::Dispose>("Dispose");
    // Registered as a protected virtual method, the form in which .NET classes override
    // Object.Finalize.
    c.Method<&WWW::Finalize>("Finalize", mrt::kMethodFamily | mrt::kMethodVirtual | mrt::kMethodHideBySig);
    c.Method<&WWW::get_isDone>("get_isDone", kManagedSpecial);
    c.Method<&WWW::get_progress>("get_progress", kManagedSpecial);
    c.Method<&WWW::get_error>("get_error", kManagedSpecial);
    c.Method<&WWW::get_bytes>("get_bytes", kManagedSpecial);
    c.Method<&WWW::get_size>("get_size", kManagedSpecial);
    c.Method<&WWW::get_assetBundle>("get_assetBundle", kManagedSpecial);
    c.Method<&WWW::get_text>("get_text", kManagedSpecial);
    c.Method<&WWW::get_responseHeaders>("get_responseHeaders", kManagedSpecial);
    c.Method<&WWW::GetTextEncoder>("GetTextEncoder", kManagedPrivate);
    c.Method<&WWW::get_responseHeadersString>("get_responseHeadersString", kManagedPrivate);
    c.Method<&WWW::InitWWW>("InitWWW", kManagedPrivate);
    c.Method<&WWW::DestroyWWW>("DestroyWWW", kManagedPrivate);
}
} // namespace QuarnEngine

// Expands the list macro for this class's natives, so a native missing from that list is not
// registered here.
void RegisterWWWInternalCalls() { QUARN_WWW_INTERNAL_CALLS(QUARN_ICALL_REGISTER) }
