// Start-up against the metadata file.
#include "RuntimeTestSupport.h"
#include "platform/ios/FileManager.h"
#include "tests/support/TempFolder.h"
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

using namespace rtt;

namespace
{
// A file that cannot be opened reads as an empty string.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream closes on return, so the bytes are in the file before the next call opens it.
void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}
} // namespace

TEST(Startup, RefusesMissingOrForeignMetadataThenStarts)
{
    // The refusals can be seen only while the runtime is down, because Init answers true once it
    // has started.
    if (mrt::IsInitialized())
        GTEST_SKIP() << "the runtime was started by an earlier test of this process";
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string dir = folder.Path();
    const std::string path = dir + "/global-metadata.dat";
    mrt::SetDataDirectory(dir.c_str());

    EXPECT_FALSE(mrt::Init("Test Domain")); // no file
    EXPECT_NE(std::string(mrt::LastError()).find("cannot read"), std::string::npos);

    ASSERT_TRUE(mrt::WriteMetadataFile(path.c_str()));
    const std::string good = ReadAll(path);
    ASSERT_GT(good.size(), 32u);
    struct Variant
    {
        const char* what;
        std::string bytes;
    };
    // These four copies keep the original length, so a size check alone could not refuse them.
    std::string badMagic = good, otherHash = good, otherVersion = good, otherLiteral = good;
    badMagic[0] = 'X';
    otherVersion[8] ^= 1;
    otherHash[16] ^= 1;
    otherLiteral[otherLiteral.size() - 1] ^= 1;
    const Variant variants[] = {
        {"empty", ""},
        {"bad signature", badMagic},
        {"other version", otherVersion},
        {"other registry", otherHash},
        {"truncated", good.substr(0, good.size() - 3)},
        {"trailing bytes", good + "x"},
        {"other literal", otherLiteral},
    };
    // A refused start must leave no domain behind and must not block a later attempt: after seven
    // refusals in this loop, the same process still starts with the intact file.
    for (const Variant& v : variants)
    {
        WriteAll(path, v.bytes);
        EXPECT_FALSE(mrt::Init("Test Domain")) << v.what;
        EXPECT_FALSE(mrt::IsInitialized()) << v.what;
        EXPECT_EQ(mrt::DomainGet(), nullptr) << v.what;
    }

    WriteAll(path, good);
    ASSERT_TRUE(mrt::Init("Test Domain")) << mrt::LastError();
    EXPECT_TRUE(mrt::IsInitialized());
    EXPECT_STREQ(mrt::DomainGetName(mrt::DomainGet()), "Test Domain");
    EXPECT_TRUE(mrt::Init("Again")); // once started, it stays started
    EXPECT_STREQ(mrt::ImageGetName(mrt::GetCorlib()), "mscorlib.dll");
}

// A metadata file that cannot be written: the write fails with its reason
// and the file in place is kept whole, with no temporary copy beside it.
namespace
{
// Returning true reports the fault to the writer, along with the error text.
bool FullDisk(const std::string&, std::string* error)
{
    *error = "No space left on device";
    return true;
}
} // namespace

TEST(Startup, AMetadataFileThatCannotBeWrittenKeepsTheOneInPlace)
{
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string path = folder / "global-metadata.dat";
    const std::string before = "the file in place";
    WriteAll(path, before);
    ios::SetAtomicWriteFaultForTests(&FullDisk);
    const bool written = mrt::WriteMetadataFile(path.c_str());
    // The hook is shared by the whole process, so it is cleared before any check; left in place it
    // would also fail the write at the end.
    ios::SetAtomicWriteFaultForTests(nullptr);
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadAll(path), before);
    // Counts everything in the folder, so a leftover temporary copy would make it two.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        files += entry.exists();
    EXPECT_EQ(files, 1u);

    ASSERT_TRUE(mrt::WriteMetadataFile(path.c_str()));
    // The earlier content is only 17 bytes long, so a size above 32 shows that it was replaced.
    EXPECT_GT(ReadAll(path).size(), 32u) << "a write that can go through replaces the file";
}
