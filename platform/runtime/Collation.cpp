// Text comparison in the root collation order, over ICU's collator. A
// collator is not safe for concurrent use, so each thread opens its own on
// first use and closes it when the thread ends.
#include "platform/runtime/MrtCollation.h"
#include <memory>
#include <unicode/ucol.h>

namespace mrt
{
namespace corlib
{
namespace
{
struct CollatorClose
{
    void operator()(UCollator* collator) const { ucol_close(collator); }
};

// The thread's root collator; none when ICU cannot open it (its data missing).
UCollator* RootCollator()
{
    thread_local std::unique_ptr<UCollator, CollatorClose> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        UCollator* opened = ucol_open("", &status);
        if (U_FAILURE(status))
        {
            if (opened != nullptr)
                ucol_close(opened);
            opened = nullptr;
        }
        return std::unique_ptr<UCollator, CollatorClose>(opened);
    }();
    return collator.get();
}

// Ordinal order of the UTF-16 units: the fallback without collation data.
int32_t CompareOrdinal(const String* a, const String* b)
{
    const int32_t count = a->length < b->length ? a->length : b->length;
    for (int32_t i = 0; i < count; ++i)
        if (a->chars[i] != b->chars[i])
            return a->chars[i] < b->chars[i] ? -1 : 1;
    return a->length == b->length ? 0 : (a->length < b->length ? -1 : 1);
}
} // namespace

int32_t StringCompare(String* a, String* b)
{
    if (a == b)
        return 0;
    if (a == nullptr)
        return -1;
    if (b == nullptr)
        return 1;
    static_assert(sizeof(UChar) == sizeof(char16_t));
    UCollator* collator = RootCollator();
    if (collator == nullptr)
        return CompareOrdinal(a, b);
    switch (ucol_strcoll(collator, reinterpret_cast<const UChar*>(a->chars), a->length,
                         reinterpret_cast<const UChar*>(b->chars), b->length))
    {
    case UCOL_LESS:
        return -1;
    case UCOL_GREATER:
        return 1;
    default:
        return 0;
    }
}
} // namespace corlib
} // namespace mrt
