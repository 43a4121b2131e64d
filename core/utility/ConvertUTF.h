#pragma once
#include <cstddef>
#include <cstdint>

// Conversion between the engine's UTF-8 strings and the UTF-16 text of
// managed strings and the GUI's text buffers.

typedef uint8_t UTF8;
typedef char16_t UTF16;

enum ConversionResult
{
    kConversionOK = 0,
    kSourceExhausted = 1, // the source ended inside a character
    kTargetExhausted = 2, // no room in the target for the next character
    kSourceIllegal = 3,   // the source holds an illegal sequence
};

// Both converters advance *sourceStart and *targetStart past what they
// converted; on a stop the source position stays at the character that could
// not be converted. Lenient mode replaces values that cannot be encoded
// instead of stopping (see each function).

// Illegal UTF-8 sequences stop with kSourceIllegal in both modes; encoded
// surrogates cannot pass the sequence checks, so lenient mode only matters
// for values no legal sequence yields, which become U+FFFD.
ConversionResult ConvertUTF8ToUTF16(const UTF8** sourceStart, const UTF8* sourceEnd, UTF16** targetStart,
                                    UTF16* targetEnd, bool lenient);
// Unpaired surrogates stop with kSourceIllegal in strict mode and are encoded
// by themselves in lenient mode; a high surrogate as the last unit is encoded
// by itself in both modes.
ConversionResult ConvertUTF16ToUTF8(const UTF16** sourceStart, const UTF16* sourceEnd, UTF8** targetStart,
                                    UTF8* targetEnd, bool lenient);

// Lenient conversion of a whole text. The target holds at least byteCount
// units (UTF8ToUTF16) or 4 bytes per unit (UTF16ToUTF8). False with a count of
// 0 for an illegal source; otherwise true with the number of units or bytes
// written, an incomplete character at the end being left out.
bool UTF8ToUTF16(const char* utf8, size_t byteCount, UTF16* utf16, size_t* unitCount);
bool UTF16ToUTF8(const UTF16* utf16, size_t unitCount, char* utf8, size_t* byteCount);

// True when the bytes are legal UTF-8 throughout: no stray or missing
// continuation bytes, no overlong forms, no encoded surrogates and nothing
// above U+10FFFF.
bool IsValidUTF8(const char* utf8, size_t byteCount);
