#pragma once
// The scripting API's web requests: QuarnEngine.WWW over the engine's
// reference-counted requests, the form QuarnEngine.WWWForm and its encoder
// QuarnEngine.WWWTranscoder. One list gives both the full managed names the
// wrappers resolve and the registrations of the natives.
#include "platform/runtime/MrtCorlib.h"
#include "platform/runtime/MrtDictionary.h"
#include "platform/runtime/MrtEncoding.h"
#include "scriptapi/app/AsyncOperation.h"
#include "scriptapi/math/Hash128.h"
#include "scriptapi/frame/BindingFrame.h"
#include <cstdint>
#include <string>

namespace QuarnEngine
{
// Header names and values, as forms give them and responses are parsed into.
using HeaderDictionary = mrt::corlib::Dictionary<mrt::String*, mrt::String*>;

// Named text fields, encoded to bytes as they are added.
struct WWWForm : mrt::Object
{
    mrt::corlib::List<mrt::Object*>* formData;   // +16 byte arrays, one per field
    mrt::corlib::List<mrt::Object*>* fieldNames; // +24 strings, as given

    void Constructor();
    // The value's bytes in the given encoding.
    void AddFieldEncoded(mrt::String* fieldName, mrt::String* value, mrt::corlib::Encoding* e);
    // The value's UTF-8 bytes.
    void AddField(mrt::String* fieldName, mrt::String* value);
    // The value's decimal text (invariant digits), then its UTF-8 bytes.
    void AddFieldInt(mrt::String* fieldName, int32_t value);
    // name=value pairs joined by '&', names and values URL-encoded; a new
    // array on every call.
    mrt::ArrayOf<uint8_t>* get_data();
    // A new dictionary of the one header a form is posted with:
    // "Content-Type" "application/x-www-form-urlencoded".
    HeaderDictionary* get_headers();
};

struct WWWTranscoder : mrt::Object
{
    // Space becomes '+'; bytes below 0x20 or above 0x7E and the escaped set
    // become '%' and two hex digits; others are copied.
    static mrt::ArrayOf<uint8_t>* URLEncode(mrt::ArrayOf<uint8_t>* toEncode);
};

// A web request of scripts: the native request (one reference held) until
// disposed.
struct WWW : mrt::Object
{
    void* m_Ptr; // +16 the native request; 0 once destroyed

    // A GET.
    void Constructor(mrt::String* url);
    // A POST of the form's body with its headers; a null form raises
    // NullReferenceException.
    void ConstructorWithForm(mrt::String* url, WWWForm* form);
    // The cached download of a bundle version.
    void ConstructorWithHash(mrt::String* url, Hash128 hash, uint32_t crc);
    static WWW* LoadFromCacheOrDownload(mrt::String* url, int32_t version);
    // The cached download of the bundle version (0, 0, 0, version).
    static WWW* LoadFromCacheOrDownloadCRC(mrt::String* url, int32_t version, uint32_t crc);
    static WWW* LoadFromCacheOrDownloadHash(mrt::String* url, Hash128 hash, uint32_t crc);

    // Key, value, key, value in the dictionary's order; null for null.
    static mrt::ArrayOf<mrt::String*>* FlattenedHeadersFrom(HeaderDictionary* headers);
    // A response header text as a dictionary: a first line beginning "HTTP/"
    // under "STATUS", every other "Name: value" line under its upper-cased
    // name (a later line of the same name wins); a null text raises
    // ArgumentException.
    static HeaderDictionary* ParseHTTPHeaderString(mrt::String* input);
    // ASCII.
    static mrt::corlib::Encoding* get_DefaultEncoding();

    // DestroyWWW(true): a running transfer is cancelled.
    void Dispose();
    // DestroyWWW(false), then the base finalizer (also when the first raises).
    void Finalize();

    bool get_isDone();
    float get_progress();
    mrt::String* get_error();
    mrt::ArrayOf<uint8_t>* get_bytes();
    int32_t get_size();
    AssetBundle* get_assetBundle();
    // The bytes decoded by the charset of the response's Content-Type
    // (UTF-8 without one); QuarnException before the download is done.
    mrt::String* get_text();
    // The parsed response headers; QuarnException before the download is done.
    HeaderDictionary* get_responseHeaders();
    // The encoding the response's Content-Type names (UTF-8 without one, or
    // for a name the class library does not know, which is logged).
    mrt::corlib::Encoding* GetTextEncoder();
    mrt::String* get_responseHeadersString();

    void InitWWW(mrt::String* url, mrt::ArrayOf<uint8_t>* postData, mrt::ArrayOf<mrt::String*>* headers);
    void DestroyWWW(bool cancel);
};
} // namespace QuarnEngine

#define QUARN_WWW_INTERNAL_CALLS(X)                                                                                    \
    X(WWW_InitWWW, "QuarnEngine.WWW::InitWWW(System.String,System.Byte[],System.String[])")                            \
    X(WWW_INTERNAL_CALL_WWW,                                                                                           \
      "QuarnEngine.WWW::INTERNAL_CALL_WWW(QuarnEngine.WWW,System.String,QuarnEngine.Hash128&,System.UInt32)")        \
    X(WWW_DestroyWWW, "QuarnEngine.WWW::DestroyWWW(System.Boolean)")                                                   \
    X(WWW_get_isDone, "QuarnEngine.WWW::get_isDone()")                                                                 \
    X(WWW_get_progress, "QuarnEngine.WWW::get_progress()")                                                             \
    X(WWW_get_error, "QuarnEngine.WWW::get_error()")                                                                   \
    X(WWW_get_responseHeadersString, "QuarnEngine.WWW::get_responseHeadersString()")                                   \
    X(WWW_get_size, "QuarnEngine.WWW::get_size()")                                                                     \
    X(WWW_get_bytes, "QuarnEngine.WWW::get_bytes()")                                                                   \
    X(WWW_get_assetBundle, "QuarnEngine.WWW::get_assetBundle()")

namespace icall
{
void WWW_InitWWW(QuarnEngine::WWW* self, mrt::String* url, mrt::ArrayOf<uint8_t>* postData,
                 mrt::ArrayOf<mrt::String*>* headers);
void WWW_INTERNAL_CALL_WWW(QuarnEngine::WWW* self, mrt::String* url, const QuarnEngine::Hash128* hash, uint32_t crc);
void WWW_DestroyWWW(QuarnEngine::WWW* self, int32_t cancel);
int32_t WWW_get_isDone(QuarnEngine::WWW* self);
float WWW_get_progress(QuarnEngine::WWW* self);
mrt::String* WWW_get_error(QuarnEngine::WWW* self);
mrt::String* WWW_get_responseHeadersString(QuarnEngine::WWW* self);
int32_t WWW_get_size(QuarnEngine::WWW* self);
mrt::ArrayOf<uint8_t>* WWW_get_bytes(QuarnEngine::WWW* self);
QuarnEngine::AssetBundle* WWW_get_assetBundle(QuarnEngine::WWW* self);
} // namespace icall

QUARN_WWW_INTERNAL_CALLS(QUARN_ICALL_DECLARE_SLOT)

// One line of a response header text split at its first ": " into *name
// and *value; false (nothing set) for a line without it.
bool SplitHTTPHeaderLine(const std::string& line, std::string* name, std::string* value);
// The charset a Content-Type value names: the text after "charset" (any case)
// and the first '=' after it, up to a ';', trimmed of blanks, then of quotes,
// then of blanks. False when "charset" or the '=' is missing.
bool FindContentTypeCharset(const std::string& contentType, std::string* charset);

void RegisterWWWInternalCalls();
