// The library's name hash and the transform-path hash.
#include "animator/gaitwork/NameHash.h"
#include "core/utility/Hashing.h"
#include "platform/runtime/Mrt.h"
#include "scriptapi/animation/AnimationBindings.h"
#include "scripting/ScriptingRuntime.h"
#include "tests/support/TempFolder.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

using namespace gaitwork;

namespace
{
uint32_t Crc(const std::string& text) { return CRCDone(CRCFeed(CRCBegin(), text.data(), text.size())); }

TEST(NameHashTest, APathIdentifierIsTheHashOfThePathText)
{
    const uint32_t hips = AppendPathHash(kEmptyPathRegister, "Hips");
    EXPECT_EQ(PathIdentifier(hips), NameHash("Hips"));
    const uint32_t spine = AppendPathHash(hips, "Spine");
    EXPECT_EQ(PathIdentifier(spine), NameHash("Hips/Spine"));
    EXPECT_EQ(PathIdentifier(AppendPathHash(spine, "Chest")), NameHash("Hips/Spine/Chest"));
    EXPECT_EQ(NameHash("Hips/Spine"), Crc("Hips/Spine"));
    // An empty component still adds its separator after a non-empty path.
    EXPECT_EQ(PathIdentifier(AppendPathHash(hips, "")), NameHash("Hips/"));
}

// Bytes that, fed after a register, bring it to the wanted value (the CRC
// can be steered by four bytes).
std::string BytesToReach(uint32_t from, uint32_t wanted)
{
    uint32_t table[256];
    for (uint32_t k = 0; k < 256; ++k)
    {
        const uint8_t byte = uint8_t(k);
        table[k] = CRCFeed(0, &byte, 1);
    }
    uint8_t index[4];
    uint32_t t = wanted;
    for (int i = 3; i >= 0; --i)
    {
        for (uint32_t k = 0; k < 256; ++k)
            if ((table[k] >> 24) == (t >> 24))
                index[i] = uint8_t(k);
        t = (t ^ table[index[i]]) << 8;
    }
    std::string bytes;
    uint32_t s = from;
    for (int i = 0; i < 4; ++i)
    {
        const uint8_t b = uint8_t((s ^ index[i]) & 0xFF);
        bytes.push_back(char(b));
        s = table[index[i]] ^ (s >> 8);
    }
    return bytes;
}

TEST(NameHashTest, ARegisterOfAllOnesAfterANonEmptyPathCountsAsTheEmptyPath)
{
    // A first component whose register comes out as 0xFFFFFFFF (and holds
    // no terminator byte).
    std::string name;
    for (int attempt = 0; attempt < 64; ++attempt)
    {
        const std::string prefix = "Hips" + std::to_string(attempt);
        const std::string candidate = prefix + BytesToReach(CRCFeed(CRCBegin(), prefix.data(), prefix.size()), 0xFFFFFFFFu);
        if (std::strlen(candidate.c_str()) == candidate.size())
        {
            name = candidate;
            break;
        }
    }
    ASSERT_FALSE(name.empty());
    const uint32_t reg = AppendPathHash(kEmptyPathRegister, name.c_str());
    ASSERT_EQ(reg, kEmptyPathRegister);
    // No separator is fed: the next component hashes as a path of its own.
    EXPECT_EQ(PathIdentifier(AppendPathHash(reg, "Spine")), NameHash("Spine"));
    EXPECT_NE(PathIdentifier(AppendPathHash(reg, "Spine")), NameHash((name + "/Spine").c_str()));
}

void StartRuntime()
{
    if (mrt::IsInitialized())
        return;
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const char* dir = folder.Path().c_str();
    const std::string file = folder / "global-metadata.dat";
    ASSERT_TRUE(mrt::WriteMetadataFile(file.c_str()));
    // As the player starts it: with the internal calls, which the script
    // behaviour tests of this program call too.
    const char* args[] = {""};
    const bool started = InitializeScriptingRuntime(dir, dir, 1, args);
    ASSERT_TRUE(started) << mrt::LastError();
}

TEST(NameHashTest, TheNameHashAnswersWhatTheScriptHashAnswers)
{
    StartRuntime();
    const char* names[] = {"", "Speed", "Base Layer.Run", "PositionX", "Jaw Close", "Sch\xC3\xBCss", "\xE6\xBB\x91\xE9\x9B\xAA"};
    for (const char* name : names)
    {
        EXPECT_EQ(icall::Animator_StringToHash(mrt::StringNew(name)), int32_t(NameHash(name))) << name;
        EXPECT_EQ(NameHash(name), Crc(name)) << name;
    }
    EXPECT_EQ(icall::Animator_StringToHash(nullptr), 0);
    EXPECT_EQ(NameHash(nullptr), 0u);
    EXPECT_EQ(NameHash("123456789"), 0xCBF43926u);
}
} // namespace
