#pragma once
// System.Text.Encoding as the engine's web texts use it: UTF-8, ASCII and
// ISO-8859-1, each a shared instance of its class, told apart by code page.
#include "platform/runtime/MrtCorlib.h"

namespace mrt
{
namespace corlib
{
struct Encoding : Object
{
    int32_t codePage; // +16

    // Text to bytes: UTF-8 (an unpaired surrogate as its own 3-byte
    // sequence), or one byte per unit with '?' for a unit the encoding lacks.
    ArrayOf<uint8_t>* GetBytes(String* s);
    // Bytes to text: UTF-8 decoded leniently (a bad sequence becomes U+FFFD),
    // Latin-1 byte for unit, ASCII with '?' for bytes above 0x7F.
    String* GetString(ArrayOf<uint8_t>* bytes);
    int32_t get_CodePage() { return codePage; }

    static Encoding* get_UTF8();
    static Encoding* get_ASCII();
    // The encoding of a name, ignoring case: "utf-8", "utf8", "us-ascii",
    // "ascii", "iso-8859-1", "latin1" and their usual aliases; any other name
    // raises ArgumentException.
    static Encoding* GetEncoding(String* name);
};
struct UTF8Encoding : Encoding {};
struct ASCIIEncoding : Encoding {};
struct Latin1Encoding : Encoding {};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(Encoding, codePage) == 16);
#pragma GCC diagnostic pop
} // namespace corlib
} // namespace mrt
