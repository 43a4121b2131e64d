/*
 * Checks how PlayerSettings is stored, read back, kept within bounds and asked for at run time.
 * The storage cases produce an instance, change some fields, write it to bytes and read those into
 * a second instance, either directly in field order or through the safe read, which is also given
 * a type tree of the data. The other cases call methods on a live object, and some first put it in
 * the manager table, where the global getters find it. Converters, name conversions, cursor state
 * and graphics caps are shared by the whole process, so the fixture resets them after each case.
 */
#include "core/math/ColorSpace.h"
#include "files/CursorState.h"
#include "files/PlayerSettings.h"
#include "gfx/device/GraphicsCaps.h"
#include "scene/ManagerContext.h"
#include "tests/scene/ManagerTestSupport.h"
#include "tests/serialize/SerializeTestSupport.h"
#include "serialize/DataFaults.h"
#include "serialize/ObjectImage.h"
#include "tests/support/FileDataRead.h"
#include <string>

using namespace serializetest;

namespace
{
class PlayerSettingsTest : public scenetest::ManagerTest
{
protected:
    // TearDown empties the converters and the name conversions after each case, so the
    // registration is repeated here per case instead of once for the suite. The base set-up has to
    // come first because these calls build on it.
    void SetUp() override
    {
        ManagerTest::SetUp();
        RegisterBuiltinTypeConverters();
        PlayerSettings::InitializeClass();
    }
    void TearDown() override
    {
        // Nothing here belongs to the test object, so whatever stayed would reach the next case.
        // The colour space case, for one, leaves hasSRGB on, and a later case would then start
        // with linear support. The base is torn down last, the reverse of SetUp.
        GetNameConversionTable().Clear();
        ClearTypeConverters();
        CleanupCursorState();
        GetGraphicsCaps().gles.hasSRGB = false;
        ManagerTest::TearDown();
    }
};

// Data of an older layout: the old names of four fields.
struct OldPlayerSettings
{
    int defaultWebScreenWidth = 800;
    int defaultWebScreenHeight = 500;
    std::string iPhoneBundleIdentifier = "com.old.game";
    bool enableHWStatistics = false;

    // Gives the name of the current class, not of this struct, so that the bytes and their tree
    // pass for stored PlayerSettings.
    static const char* GetTypeString() { return "PlayerSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(defaultWebScreenWidth, "defaultWebScreenWidth");
        transfer.Transfer(defaultWebScreenHeight, "defaultWebScreenHeight");
        transfer.Transfer(iPhoneBundleIdentifier, "iPhoneBundleIdentifier");
        transfer.Transfer(enableHWStatistics, "enableHWStatistics");
        // Pads after the one-byte bool, so that the data ends on an aligned position.
        transfer.Align();
    }
};

TEST_F(PlayerSettingsTest, ADefaultInstanceWritesTheStoredLayoutAndRoundTrips)
{
    PlayerSettings* settings = Produce<PlayerSettings>();
    const Bytes bytes = WriteValue(*settings);
    // Has to be fatal: the next check forms begin() + 8, which is undefined on a shorter buffer.
    ASSERT_GE(bytes.size(), 8u);
    // Pins the leading bytes of the layout. A round trip alone would not notice a moved or resized
    // field, since writer and reader would change together.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8), (std::vector<uint8_t>{0, 0, 0, 0, 4, 0, 0, 0}));

    settings->companyName = "Snow Co";
    settings->bundleIdentifier = "com.snow.ski";
    settings->m_ActiveColorSpace = 1;
    settings->cursorHotspot = Vector2f(3.0f, 4.0f);
    settings->m_SupportedAspectRatios.m_5_4 = false;
    // Refers to the settings object itself, which gives the array one entry without producing
    // another object.
    settings->preloadedAssets.push_back(PPtr<Object>(settings->GetInstanceID()));
    settings->cloudEnabled = true;
    const Bytes written = WriteValue(*settings);

    PlayerSettings* read = Produce<PlayerSettings>();
    // The read returns how many bytes it used, so equality shows that nothing was left over or
    // read twice.
    EXPECT_EQ(ReadValue<false>(*read, written), written.size());
    EXPECT_EQ(read->companyName, "Snow Co");
    EXPECT_EQ(read->bundleIdentifier, "com.snow.ski");
    EXPECT_EQ(read->cursorHotspot, Vector2f(3.0f, 4.0f));
    EXPECT_FALSE(read->m_SupportedAspectRatios.m_5_4);
    EXPECT_TRUE(read->cloudEnabled);
    const Bytes again = WriteValue(*read);
    // Writing the copy again covers the fields that have no check of their own above, such as the
    // colour space and the preloaded assets.
    EXPECT_EQ(std::vector<uint8_t>(again.begin(), again.end()), std::vector<uint8_t>(written.begin(), written.end()));

    // The safe read against the type tree of the same layout gives the same.
    PlayerSettings* safe = Produce<PlayerSettings>();
    SafeReadValue(*safe, GenerateTree(*settings), written);
    EXPECT_EQ(safe->bundleIdentifier, "com.snow.ski");
    EXPECT_TRUE(safe->cloudEnabled);
}

TEST_F(PlayerSettingsTest, OldTargetResolutionsAreConvertedOnRead)
{
    // Each row is the value written and the value expected after the read: 1 comes back as 6 and 2
    // as 0, while 3 and 0 come back as they were.
    const struct
    {
        int stored, read;
    } cases[] = {{1, 6}, {2, 0}, {3, 3}, {0, 0}};
    for (const auto& c : cases)
    {
        PlayerSettings* settings = Produce<PlayerSettings>();
        settings->targetResolution = c.stored;
        const Bytes bytes = WriteValue(*settings);
        PlayerSettings* read = Produce<PlayerSettings>();
        ReadValue<false>(*read, bytes);
        EXPECT_EQ(read->targetResolution, c.read) << c.stored;
    }
}

TEST_F(PlayerSettingsTest, OldFieldNamesReadIntoTheCurrentFields)
{
    OldPlayerSettings old;
    const Bytes bytes = WriteValue(old);
    PlayerSettings* settings = Produce<PlayerSettings>();
    // The old layout needs the safe read. The tree made from the old struct tells it which names
    // the bytes belong to, whereas a direct read would take the same bytes as the current fields
    // in their current order.
    SafeReadValue(*settings, GenerateTree(old), bytes);
    EXPECT_EQ(settings->defaultScreenWidthWeb, 800);
    EXPECT_EQ(settings->defaultScreenHeightWeb, 500);
    EXPECT_EQ(settings->bundleIdentifier, "com.old.game");
    // Stored as enableHWStatistics, which shares no part of its name with the field it ends up in.
    EXPECT_FALSE(settings->submitAnalytics);
    EXPECT_EQ(settings->defaultScreenWidth, 1024); // absent: the default stays
    EXPECT_EQ(settings->bundleVersion, "1.0");
}

TEST_F(PlayerSettingsTest, ConsistencyClampsRenderingPathAndColorSpace)
{
    PlayerSettings* settings = Produce<PlayerSettings>();
    const struct
    {
        // Values past the end move to the nearest bound: path 7 becomes 3 and space 5 becomes 1,
        // and negative ones become 0. This differs from reading a data file, where a bad path of 7
        // gives the default 1 instead of 3.
        int path, space, expectedPath, expectedSpace;
    } cases[] = {{7, 5, 3, 1}, {-2, -1, 0, 0}, {2, 1, 2, 1}};
    for (const auto& c : cases)
    {
        settings->m_RenderingPath = c.path;
        settings->m_ActiveColorSpace = c.space;
        settings->CheckConsistency();
        EXPECT_EQ(settings->m_RenderingPath, c.expectedPath);
        EXPECT_EQ(settings->m_ActiveColorSpace, c.expectedSpace);
    }
}

// A data file's settings past their values (an orientation, a rendering
// path, a colour space, an accelerometer rate, what resigning does) are named
// with the field and read as the defaults; values at the bounds are kept.
TEST_F(PlayerSettingsTest, StoredSettingsPastTheirValuesAreNamed)
{
    struct Case
    {
        const char* field;  // null: kept
        void (*damage)(PlayerSettings&);
        // Judges the object after it has been read; it does no reading itself. The lambdas in the
        // table capture nothing, which lets them convert to these plain function pointers.
        bool (*read)(const PlayerSettings&);
    };
    const Case cases[] = {
        {"defaultScreenOrientation", [](PlayerSettings& p) { p.defaultScreenOrientation = 5; },
         [](const PlayerSettings& p) { return p.defaultScreenOrientation == 4; }},
        {"m_RenderingPath", [](PlayerSettings& p) { p.m_RenderingPath = 7; },
         [](const PlayerSettings& p) { return p.m_RenderingPath == 1; }},
        {"m_MobileRenderingPath", [](PlayerSettings& p) { p.m_MobileRenderingPath = -1; },
         [](const PlayerSettings& p) { return p.m_MobileRenderingPath == 1; }},
        {"m_ActiveColorSpace", [](PlayerSettings& p) { p.m_ActiveColorSpace = 2; },
         [](const PlayerSettings& p) { return p.m_ActiveColorSpace == 0; }},
        {"accelerometerFrequency", [](PlayerSettings& p) { p.accelerometerFrequency = 1000000; },
         [](const PlayerSettings& p) { return p.accelerometerFrequency == 60; }},
        {"iosAppInBackgroundBehavior", [](PlayerSettings& p) { p.iosAppInBackgroundBehavior = 16777216; },
         [](const PlayerSettings& p) { return p.iosAppInBackgroundBehavior == 0; }},
        {nullptr,
         [](PlayerSettings& p) {
             p.defaultScreenOrientation = 0;
             p.m_RenderingPath = 3;
             p.accelerometerFrequency = kMaxAccelerometerFrequency;
             // -1 is a legal value for this field, although the same number is refused for
             // m_MobileRenderingPath above. A blanket check against negative values would break
             // this row.
             p.iosAppInBackgroundBehavior = -1;
         },
         [](const PlayerSettings& p) {
             return p.defaultScreenOrientation == 0 && p.m_RenderingPath == 3 &&
                    p.accelerometerFrequency == kMaxAccelerometerFrequency && p.iosAppInBackgroundBehavior == -1;
         }},
    };
    for (const Case& c : cases)
    {
        // The kept row has a null field, which can't serve as trace text, so it gets a label of
        // its own.
        SCOPED_TRACE(c.field != nullptr ? c.field : "kept");
        PlayerSettings* stored = Produce<PlayerSettings>();
        c.damage(*stored);
        dynamic_array<uint8_t> image(kMemTempAlloc);
        WriteObjectToMemory(*stored, image, 0);
        // Has to come before the read, or a fault named in an earlier row would still be there
        // when this row is checked.
        ResetDataFaults();
        PlayerSettings* read = Produce<PlayerSettings>();
        testsupport::ReadObjectAsFileData(*read, image, 0, "mainData");
        EXPECT_TRUE(c.read(*read));
        testsupport::ExpectNothingOrTheFieldNamed("mainData", c.field);
    }
    // Leaves no fault of the last row behind for whichever test runs next.
    ResetDataFaults();
}

TEST_F(PlayerSettingsTest, AutorotationIsAskedByOrientation)
{
    PlayerSettings* settings = Produce<PlayerSettings>();
    settings->allowedAutorotateToPortraitUpsideDown = false;
    settings->allowedAutorotateToLandscapeLeft = false;
    // The two flags switched off show up at indices 1 and 3. Indices 0 and 2 rest on the defaults
    // of the other two flags, so changing those defaults changes this table.
    const bool expected[] = {true, false, true, false};
    for (int orientation = 0; orientation < 4; ++orientation)
        EXPECT_EQ(settings->GetAutorotationAllowed(orientation), expected[orientation]);
    // Empties the log so that the count of 2 covers just the two calls below, one past each end of
    // the range 0 to 3.
    scenetest::ClearLog();
    EXPECT_FALSE(settings->GetAutorotationAllowed(4));
    EXPECT_FALSE(settings->GetAutorotationAllowed(-1));
    EXPECT_EQ(scenetest::CountLog("orientation out of range"), 2);
}

TEST_F(PlayerSettingsTest, TheColorSpaceIsLinearOnlyWithSRGBSupport)
{
    EXPECT_EQ(GetPlayerSettingsPtr(), nullptr);
    // -1 means that no settings object is in the table, which keeps it apart from the real answers
    // 0 and 1.
    EXPECT_EQ(GetActiveColorSpace(), -1);
    PlayerSettings* settings = Produce<PlayerSettings>();
    SetManagerInTable(kPlayerSettingsSlot, settings);
    EXPECT_EQ(GetPlayerSettingsPtr(), settings);
    // The stored setting stays 1 from here on. Only the graphics capability changes, and the
    // answer follows it from 0 to 1, so it has to be worked out at each call and not remembered
    // from the first.
    settings->m_ActiveColorSpace = 1;
    GetGraphicsCaps().gles.hasSRGB = false;
    EXPECT_EQ(GetPlayerSettings().GetEffectiveColorSpace(), 0);
    EXPECT_EQ(GetActiveColorSpace(), 0);
    GetGraphicsCaps().gles.hasSRGB = true;
    EXPECT_EQ(GetPlayerSettings().GetEffectiveColorSpace(), 1);
    EXPECT_EQ(GetActiveColorSpace(), 1);
}

TEST_F(PlayerSettingsTest, TheDefaultCursorIsAppliedOnceClassesAreInitialised)
{
    PlayerSettings::PostInitializeClass(); // no settings yet: nothing happens
    EXPECT_EQ(GetCursorState().changed, 0);

    PlayerSettings* settings = Produce<PlayerSettings>();
    SetManagerInTable(kPlayerSettingsSlot, settings);
    PlayerSettings::PostInitializeClass(); // no cursor texture: unchanged
    EXPECT_EQ(GetCursorState().changed, 0);

    Texture2D* texture = Produce<Texture2D>();
    settings->defaultCursor = texture;
    settings->cursorHotspot = Vector2f(2.0f, 5.0f);
    PlayerSettings::PostInitializeClass();
    const CursorState& state = GetCursorState();
    // The two earlier calls left the count at 0, so this 1 comes from the single call that had a
    // texture. That call sets both the current and the default cursor.
    EXPECT_EQ(state.changed, 1);
    EXPECT_EQ(state.current.textureInstanceID, texture->GetInstanceID());
    EXPECT_EQ(state.defaultCursor.textureInstanceID, texture->GetInstanceID());
    EXPECT_EQ(state.current.hotspotX, 2.0f);
    EXPECT_EQ(state.current.hotspotY, 5.0f);
}
} // namespace
