#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Byte-string utilities: UTF-8 passes through unchanged and only the ASCII
// letters are case-folded.

// True when text starts with prefix byte for byte (an empty prefix always matches).
bool BeginsWith(const char* text, const char* prefix);
// Difference of the first unequal bytes as unsigned bytes, 0 when equal.
int StrCmp(const char* a, const char* b);
// As StrCmp with 'A'-'Z' folded to 'a'-'z'.
int StrICmp(const char* a, const char* b);

// ASCII case copies: only 'A'-'Z' / 'a'-'z' change.
std::string ToLower(std::string_view text);
std::string ToUpper(std::string_view text);

// The platform's atol.
int64_t StringToInt(const char* text);
std::string IntToString(int value);
// Optional sign, digits, optional '.' and fraction digits; no exponent.
// consumed (may be null) receives the number of characters read.
float ParseSimpleFloat(const char* text, int* consumed);
// Fills byteCount bytes from 2 x byteCount hex digits (either case). The
// conversion stops at the end of the text: bytes without both digits are set
// to 0. Returns the number of bytes converted.
size_t HexStringToBytes(const char* text, size_t byteCount, uint8_t* out);
// 2 x byteCount lower-case hex digits, high nibble first.
std::string BytesToHexString(const void* bytes, size_t byteCount);

// printf-style formatting into a string; results are cut to 10239 characters.
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatStringV(const char* format, va_list args);
int VFormatToBuffer(char* buffer, size_t size, const char* format, va_list args);

std::string ConcatStrings(const char* a, const char* b);
std::string AppendCString(const std::string& text, const char* suffix);
// first + separator + second when both are non-empty, else first + second.
std::string JoinWithSeparator(std::string_view first, std::string_view separator, std::string_view second);
// The text without leading and trailing characters from the set.
std::string TrimCharacters(std::string_view text, std::string_view characters);
// Appends the non-empty pieces between separators to out. With maximumParts
// n > 0 the n-th piece holds the unsplit rest; 0 or less means no limit.
void SplitString(std::string_view text, char separator, std::vector<std::string>& out, int maximumParts = 0);

// An engine version text such as "5.1.3p2" as binary-coded decimal digits
// (0x0513A002); see the implementation for the layout.
uint32_t ParseVersionString(const char* version);
