/*
 * Checks how profile text becomes a DeviceProfile and which text or files are refused. Most tests
 * hand text straight to Parse, whose second argument is the folder that relative paths are joined
 * to; the last one goes through Load with real files in a temporary folder. Refusals are checked
 * by their messages as well as by the false result, so a change of wording in the profile code has
 * to be matched here.
 */
#include "platform/ios/DeviceProfile.h"
#include "tests/support/TempFolder.h"
#include <gtest/gtest.h>
#include <fstream>
#include <string>
#include <unistd.h>

// Pins the built-in text itself, parsed with an empty base folder; a changed default has to be
// changed here too.
TEST(DeviceProfile, DefaultProfileDescribesAPhoneAndItsApplication)
{
    ios::DeviceProfile p;
    std::string error;
    ASSERT_TRUE(ios::DeviceProfile::Parse(ios::DeviceProfile::DefaultText(), "", &p, &error)) << error;
    EXPECT_EQ(p.systemVersion, "9.0");
    EXPECT_EQ(p.machine, "iPhone7,2");
    EXPECT_EQ(p.idiom, "phone");
    EXPECT_EQ(p.screenWidth, 375.0);
    EXPECT_EQ(p.screenScale, 2.0);
    EXPECT_EQ(p.info.Find("CFBundleIdentifier")->StringValue(), "com.quarn.player");
    EXPECT_TRUE(p.info.Find("CFBundleVersion")->IsString());
    EXPECT_TRUE(p.info.Find("UIStatusBarHidden")->BoolValue());
    EXPECT_EQ(p.info.Find("UISupportedInterfaceOrientations")->Count(), 4u);
    EXPECT_TRUE(p.bundleRoot.empty());
    EXPECT_TRUE(p.dataHome.empty());
    EXPECT_TRUE(p.cloudDocumentsRoot.empty()) << "no cloud documents by default";
    EXPECT_FALSE(p.gamekitFramework) << "no game-service framework by default";
}

// Covers the typed info values and both kinds of path in one text, with a comment line first to
// show that it is skipped.
TEST(DeviceProfile, TypedInfoValuesAndRelativePaths)
{
    ios::DeviceProfile p;
    std::string error;
    ASSERT_TRUE(ios::DeviceProfile::Parse(
        "# a tablet\n"
        "device.machine = iPad4,4\n"
        "device.idiom = pad\n"
        "screen.size = 768 x 1024\n"
        "bundle.root = app\n"
        "data.home = /var/data\n"
        "cloud.documents_root = shared/cloud\n"
        "info.Quarn_LoadingActivityIndicatorStyle = integer -1\n"
        "info.Ratio = real 0.5\n"
        "info.Name = Some Name = with equals\n"
        "gamekit.framework = true\n",
        "/profiles", &p, &error)) << error;
    EXPECT_EQ(p.machine, "iPad4,4");
    EXPECT_EQ(p.screenHeight, 1024.0);
    // A relative path is joined to the base folder, so app becomes /profiles/app, while the
    // absolute /var/data below stays as written.
    EXPECT_EQ(p.bundleRoot, "/profiles/app");
    EXPECT_EQ(p.dataHome, "/var/data");
    EXPECT_EQ(p.cloudDocumentsRoot, "/profiles/shared/cloud");
    // The leading word integer or real sets the type of the value and is not part of it.
    EXPECT_EQ(p.info.Find("Quarn_LoadingActivityIndicatorStyle")->IntValue(), -1);
    EXPECT_EQ(p.info.Find("Ratio")->DoubleValue(), 0.5);
    // Only the first equals sign splits the line; later ones belong to the value, which without a
    // type word is a string.
    EXPECT_EQ(p.info.Find("Name")->StringValue(), "Some Name = with equals");
    EXPECT_TRUE(p.gamekitFramework);
}

TEST(DeviceProfile, RejectsMistakes)
{
    const char* cases[] = {
        "no equals sign\n",
        "device.colour = red\n",
        "device.idiom = watch\n",
        "screen.size = 375\n",
        "screen.scale = -2\n",
        "info.Count = integer many\n",
        "info.Flag = bool maybe\n",
        "gamekit.framework = yes\n",
    };
    for (const char* text : cases)
    {
        ios::DeviceProfile p;
        std::string error;
        EXPECT_FALSE(ios::DeviceProfile::Parse(text, "", &p, &error)) << text;
        EXPECT_NE(error.find("profile line 1"), std::string::npos) << error;
    }
}

// A screen no drawable can hold is refused: sizes that are not finite or not
// above 0, and sizes whose pixels at the larger scale round to nothing or
// pass 16384 a side. The largest that fits is taken.
TEST(DeviceProfile, RefusesAScreenNoDrawableCanHold)
{
    // The larger of the two scales counts: 375 points at native scale 100 are 37500 pixels, over
    // the limit, and 0.2 points at scale 1 round to 0.
    const char* refused[] = {
        "screen.size = inf x inf\n",
        "screen.size = 1e-300 x 1e-300\n",
        "screen.size = 375 x 0\n",
        "screen.size = 8193 x 100\n",  // 16386 pixels at scale 2
        "screen.size = 375 x 667\nscreen.native_scale = 100\n",
        "screen.scale = inf\n",
        "screen.size = 0.2 x 0.2\nscreen.scale = 1\nscreen.native_scale = 1\n",
    };
    for (const char* text : refused)
    {
        ios::DeviceProfile p;
        std::string error;
        EXPECT_FALSE(ios::DeviceProfile::Parse(text, "", &p, &error)) << text;
        EXPECT_NE(error.find("screen"), std::string::npos) << error;
    }
    ios::DeviceProfile largest;
    std::string error;
    // Both ends of the range at once: at the default scale of 2, 8192 points are 16384 pixels and
    // 0.5 points are 1 pixel.
    ASSERT_TRUE(ios::DeviceProfile::Parse("screen.size = 8192 x 0.5\n", "", &largest, &error)) << error;
    EXPECT_TRUE(largest.CheckScreen(&error)) << error;
    // CheckScreen judges the fields as they stand now, so a profile changed after parsing can be
    // checked again.
    largest.screenWidth = 1e6;
    EXPECT_FALSE(largest.CheckScreen(&error));
    EXPECT_EQ(error, "the screen of 1e+06 x 0.5 points at scale 2 is 2000000 x 1 pixels; each side must be 1 to 16384");
}

// The profile file is read through the device layer's bounded read: a file
// past the bound (a sparse 2 GB one, which takes no room) is refused with its
// size and the bound before anything is held; a folder is named as one; a
// key of the file is echoed as log lines show outside text.
TEST(DeviceProfile, LoadRefusesAFilePastItsBoundOrNotAFile)
{
    TempFolder folder;
    const std::string huge = folder / "huge.profile";
    // The unnamed stream closes at the end of the statement, so the text is on disk before
    // truncate extends the file.
    std::ofstream(huge) << "device.name = Big\n";
    // The cast comes before the shift because 2 << 30 does not fit a 32-bit int.
    ASSERT_EQ(::truncate(huge.c_str(), off_t(2) << 30), 0);
    ios::DeviceProfile profile;
    std::string error;
    EXPECT_FALSE(ios::DeviceProfile::Load(huge, &profile, &error));
    EXPECT_EQ(error, "cannot read the profile " + huge + ": too large: 2147483648 bytes, more than 1048576");
    EXPECT_FALSE(ios::DeviceProfile::Load(folder.Path(), &profile, &error));
    EXPECT_EQ(error, "cannot read the profile " + folder.Path() + ": a directory, not a file");

    const std::string odd = folder / "odd.profile";
    std::ofstream(odd) << "device.\xff" << std::string(200, 'k') << " = 1\n";
    EXPECT_FALSE(ios::DeviceProfile::Load(odd, &profile, &error));
    // The key has 7 + 1 + 200 = 208 bytes; the echo keeps the first 80 (device., the escaped byte
    // and 72 k) and then gives the full length.
    EXPECT_EQ(error, "profile line 1: unknown key device.\\xFF" + std::string(72, 'k') + "... (208 bytes)");
    const std::string good = folder / "good.profile";
    std::ofstream(good) << "device.name = Small\n";
    // The same profile and error objects have been through three refusals by now, and a good file
    // must still load into them.
    ASSERT_TRUE(ios::DeviceProfile::Load(good, &profile, &error)) << error;
    EXPECT_EQ(profile.name, "Small");
}
