// The kit's error texts: the engine logs them and compares them in its
// messages, so each is checked against its literal text here.
#include "platform/fmod/Fmod.h"
#include <gtest/gtest.h>
#include <string>

namespace
{
TEST(ErrorTextTest, CodesGiveTheirTexts)
{
    struct Case
    {
        FMOD::RESULT code;
        const char* text;
    };
    const Case cases[] = {
        {0, "No errors."},
        {FMOD::ERR_CHANNEL_ALLOC, "Error trying to allocate a channel. "}, // the trailing blank is the kit's
        {FMOD::ERR_FILE_NOTFOUND, "The file was not found."},
        {FMOD::ERR_FORMAT, "Unsupported file or audio format."},
        {FMOD::ERR_INTERNAL, "An internal error of the kit."},
        {FMOD::ERR_INVALID_HANDLE, "An invalid object handle was used."},
        {FMOD::ERR_NOTREADY, "Operation could not be performed because specified sound/DSP connection is not ready."},
        {FMOD::ERR_OUTPUT_INIT, "The output could not be started."},
        {95, "The event group could not be found."},
        {96, "Unknown error."},
        {100000, "Unknown error."},
        {-1, "Unknown error."},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(FMOD::ErrorString(c.code), c.text) << c.code;
}

TEST(ErrorTextTest, EveryKnownCodeHasATextOfItsOwn)
{
    for (int code = 0; code <= FMOD::ERR_LAST; ++code)
    {
        const char* text = FMOD::ErrorString(code);
        ASSERT_NE(text, nullptr) << code;
        EXPECT_NE(std::string(text), "Unknown error.") << code;
        EXPECT_FALSE(std::string(text).empty()) << code;
        if (code > 0)
        {
            EXPECT_STRNE(text, FMOD::ErrorString(code - 1)) << code;
        }
    }
}
} // namespace
