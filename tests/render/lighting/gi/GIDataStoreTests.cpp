/*
 * Runs GIDataStore against small GI files written to a memory file system. A test writes files
 * under a hash key with the fixture's helpers, loads them through the store, and then checks the
 * entry found under that key and the messages logged. The cases follow complete loads, files of
 * the wrong kind or length, buffers sized from the core, and probe sets going from pending to
 * committed. The file system and the Geo allocator are global, so the fixture installs them before
 * a load and empties the store before taking them away.
 */
#include "core/log/LogOutput.h"
#include "GIFileTestSupport.h"
#include "files/FileAccessor.h"
#include "files/FileSystem.h"
#include "files/MemoryFileSystem.h"
#include "platform/enlighten/EnlightenDataFiles.h"
#include "render/lighting/gi/GIDataStore.h"
#include "render/lighting/gi/GIFiles.h"
#include "render/lighting/gi/QuarnGeoStream.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// At file scope because the log callback is a plain function pointer and cannot carry the fixture
// with it.
std::vector<std::string> s_StoreLog;
void RecordStoreLog(const char* message, const char*, LogType) { s_StoreLog.push_back(message); }

const std::string kFolder = "mem:/GI/Scene";

class GIDataStoreTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InitializeMemoryLabelIDs();
        CreateFileSystem();
        // The folder's mem: paths need this mount before a file is written.
        GetFileSystem()->MountMemoryFileSystem();
        Geo::SetMemoryAllocator(&m_Allocator);
        SetLogMessageCallback(&RecordStoreLog, false);
        // The list outlives each test, so messages from an earlier one are dropped here.
        s_StoreLog.clear();
    }
    void TearDown() override
    {
        SetLogMessageCallback(nullptr, false);
        // Empties the store while the allocator is still installed; the member itself is destroyed
        // only after TearDown, when the allocator is gone.
        m_Store.Clear();
        Geo::SetMemoryAllocator(nullptr);
        DestroyFileSystem();
    }

    // Writes the key's file of the extension with bytes from the writer.
    template<class Writer>
    void WriteFile(const Hash128& key, const std::string& extension, Writer writer)
    {
        // A failed ASSERT leaves only this helper: the failure is recorded, but the calling test
        // goes on.
        ASSERT_TRUE(gitest::WriteGIFile(kFolder, key, extension, writer));
    }
    void WriteInts(const Hash128& key, const std::string& extension, std::vector<int32_t> values)
    {
        // Writes the bare 32-bit values with no header, so the first ones serve as the file's own
        // size fields.
        WriteFile(key, extension, [&values](Geo::IGeoStream& s) { s.Write(values.data(), 4, values.size()); });
    }
    // The kind can be overridden to store a core's content under another file kind, which the
    // loader has to refuse.
    void WriteCore(const Hash128& key, int32_t albedoWidth, int32_t albedoHeight, uint32_t kind = Enlighten::kDataKindRadSystemCore)
    {
        Enlighten::RadSystemCore core;
        std::memset(static_cast<void*>(&core), 0, sizeof core);
        std::memcpy(core.m_Header, key.hashData.bytes, 16);
        // These follow the 16-byte key in the header; the last two are the albedo size that the
        // texture buffers are made from.
        const int32_t fields[6] = {8, static_cast<int32_t>(Enlighten::kCoreSignature), 1, 1, albedoWidth, albedoHeight};
        std::memcpy(core.m_Header + 16, fields, sizeof fields);
        float texel[6] = {0, 0, 0, 0, 1, 0};
        // Points at the local array, so the file has to be written before this function returns.
        core.m_Blocks[0] = Enlighten::DataBlock{0, 0, sizeof texel, texel};
        WriteFile(key, "rsc.neo", [&](Geo::IGeoStream& s) {
            Enlighten::WriteDataFile(s, kind, core.m_Header, core.kHeaderSize, core.m_Blocks, core.kBlockCount);
        });
    }
    void WriteWorkspace(const Hash128& key)
    {
        Enlighten::InputWorkspace workspace;
        std::memset(static_cast<void*>(&workspace), 0, sizeof workspace);
        WriteFile(key, "iws.neo", [&](Geo::IGeoStream& s) { Enlighten::WriteInputWorkspace(s, workspace); });
    }
    void WriteSystem(const Hash128& key)
    {
        WriteWorkspace(key);
        WriteCore(key, 4, 2);
        // Width 2, height 1, then two texels. The chart map below is laid out the same way: 1 x 2
        // with the values 7 and 8.
        WriteInts(key, "rnt", {2, 1, 0x11, 0x22});
        WriteInts(key, "ecm", {1, 2, 7, 8});
    }

    // Declared before the store and so destroyed after it.
    Geo::AnsiAllocator m_Allocator;
    GIDataStore m_Store;
    const Hash128 kKey = Hash128(0x1a, 0x2b);
};

TEST_F(GIDataStoreTest, LoadsAWholeSystem)
{
    WriteSystem(kKey);
    EXPECT_TRUE(m_Store.LoadInputWorkspace(kFolder, kKey));
    EXPECT_TRUE(m_Store.LoadSystemData(kFolder, kKey));
    EXPECT_TRUE(s_StoreLog.empty());
    // The two loads read different files but fill one entry, found under the shared key.
    RadiosityData* data = m_Store.FindSystemData(kKey);
    ASSERT_NE(data, nullptr);
    ASSERT_NE(data->normalTexture, nullptr);
    EXPECT_EQ(data->normalTexture->width, 2);
    EXPECT_EQ(data->normalTexture->texels[1], 0x22u);
    ASSERT_NE(data->chartMap, nullptr);
    EXPECT_EQ(data->chartMap->values[1], 8);
    EXPECT_TRUE(m_Store.LoadedSystems().Contains(kKey));

    // Both buffers are made, zeroed, at the albedo size.
    uint8_t* emissive = data->GetEmissiveTextureData();
    ASSERT_NE(emissive, nullptr);
    // Asking for the emissive buffer alone has made the albedo buffer too.
    ASSERT_NE(data->albedoTextureData, nullptr);
    // 4 x 2 texels of 4 bytes are 32 bytes; the OR is 0 only when both buffers hold 0 there.
    for (int i = 0; i < 4 * 2 * 4; ++i)
        ASSERT_EQ(emissive[i] | data->albedoTextureData[i], 0);
    int32_t w = 0, h = 0;
    EXPECT_TRUE(data->GetAlbedoTextureSize(w, h));
    EXPECT_EQ(w * h, 8);
}

TEST_F(GIDataStoreTest, FailuresKeepOrRemoveTheEntry)
{
    // A core of another kind: the entry keeps what loaded before.
    WriteWorkspace(kKey);
    WriteCore(kKey, 4, 2, Enlighten::kDataKindInputWorkspace);
    ASSERT_TRUE(m_Store.LoadInputWorkspace(kFolder, kKey));
    EXPECT_FALSE(m_Store.LoadSystemData(kFolder, kKey));
    const std::string rsc = GetGIFileName(kKey, "rsc.neo");
    ASSERT_EQ(s_StoreLog.size(), 1u);
    EXPECT_EQ(s_StoreLog[0], "Failed reading from: '" + rsc + "'.\n");
    RadiosityData* data = m_Store.FindSystemData(kKey);
    ASSERT_NE(data, nullptr);
    EXPECT_NE(data->inputWorkspace, nullptr);
    EXPECT_EQ(data->systemCore, nullptr);
    // An entry that has a workspace but no core does not count as a loaded system.
    EXPECT_FALSE(m_Store.LoadedSystems().Contains(kKey));

    // A normal texture that claims more texels than the file holds: the entry goes.
    WriteCore(kKey, 4, 2);
    // Claims a million texels and holds one. The chart map written next is acceptable, so the
    // failure has to come from the texture.
    WriteInts(kKey, "rnt", {1000, 1000, 1});
    WriteInts(kKey, "ecm", {0, 5});
    EXPECT_FALSE(m_Store.LoadSystemData(kFolder, kKey));
    // The workspace loaded earlier goes with the entry, unlike after the failed core above.
    EXPECT_EQ(m_Store.FindSystemData(kKey), nullptr);

    // A chart map cut short: the entry goes too.
    WriteInts(kKey, "rnt", {1, 1, 5});
    // A 2 x 2 map needs four values and the file has one; the normal texture was made good first.
    WriteInts(kKey, "ecm", {2, 2, 1});
    EXPECT_FALSE(m_Store.LoadSystemData(kFolder, kKey));
    EXPECT_EQ(m_Store.FindSystemData(kKey), nullptr);

    // Width 0: an empty chart map, and the system loads.
    WriteInts(kKey, "ecm", {0, 5});
    // The core and the 1 x 1 texture are still in the folder, so replacing the chart map is
    // enough. The removed entry is made anew.
    EXPECT_TRUE(m_Store.LoadSystemData(kFolder, kKey));
    ASSERT_NE(m_Store.FindSystemData(kKey), nullptr);
    // The map object exists even at width 0; it just has no values, so readers must check the
    // pointer.
    EXPECT_EQ(m_Store.FindSystemData(kKey)->chartMap->values, nullptr);

    // A missing file: the opener reports it.
    s_StoreLog.clear();
    // No file with this extension was written. The log was cleared first so that the single
    // message is known to be this one.
    EXPECT_FALSE(m_Store.LoadAlbedoWorkspace(kFolder, kKey));
    ASSERT_EQ(s_StoreLog.size(), 1u);
    EXPECT_EQ(s_StoreLog[0], "Failed opening GI file: '" + GetGIFileName(kKey, "taw") + "'.\n");
}

TEST_F(GIDataStoreTest, VisibilityLengthIsCheckedAgainstTheFile)
{
    // The first value is the length in bytes of what follows: 8 for two integers.
    WriteInts(kKey, "vis", {8, 1, 2});
    EXPECT_TRUE(m_Store.LoadVisibilityData(kFolder, kKey));
    EXPECT_NE(m_Store.FindSystemData(kKey)->visibilityData, nullptr);
    const Hash128 other(0x99, 1);
    // Claims 0x7FFFFFFF bytes with 4 present. The fresh key shows that a failed first load leaves
    // no entry behind.
    WriteInts(other, "vis", {0x7FFFFFFF, 1});
    EXPECT_FALSE(m_Store.LoadVisibilityData(kFolder, other));
    EXPECT_EQ(m_Store.FindSystemData(other), nullptr);
}

TEST_F(GIDataStoreTest, AlbedoBuffersNeedAKnownSize)
{
    // One zero dimension is enough to make the size unusable, yet the system itself still loads.
    WriteCore(kKey, 0, 4);
    WriteInts(kKey, "rnt", {1, 1, 5});
    WriteInts(kKey, "ecm", {0, 0});
    ASSERT_TRUE(m_Store.LoadSystemData(kFolder, kKey));
    EXPECT_EQ(m_Store.FindSystemData(kKey)->GetAlbedoTextureData(), nullptr) << "size 0: nothing";
    RadiosityData fresh;
    EXPECT_EQ(fresh.GetEmissiveTextureData(), nullptr) << "no core";
    // 77 is a marker: a failed size query must leave the caller's values as they were.
    int32_t w = 77, h = 77;
    EXPECT_FALSE(fresh.GetAlbedoTextureSize(w, h));
    EXPECT_EQ(w, 77);
}

TEST_F(GIDataStoreTest, ProbeSetsCommitAndClear)
{
    Enlighten::RadProbeSetCore core;
    std::memset(static_cast<void*>(&core), 0, sizeof core);
    WriteFile(kKey, "rpc.neo", [&](Geo::IGeoStream& s) { Enlighten::WriteRadProbeSetCore(s, core); });
    ASSERT_TRUE(m_Store.LoadProbeSetData(kFolder, kKey));
    // The set can be found as soon as it is loaded, while it is still pending and not among the
    // committed ones.
    EXPECT_NE(m_Store.FindProbeSetData(kKey), nullptr);
    EXPECT_TRUE(m_Store.CommittedProbeSets().empty());
    m_Store.CommitLoadedProbeSets();
    EXPECT_TRUE(m_Store.PendingProbeSets().empty());
    EXPECT_TRUE(m_Store.CommittedProbeSets().Contains(kKey));
    const Hash128 before = m_Store.CommittedProbeSets().GetContentHash();
    // A commit with nothing pending must not disturb the committed keys, which the unchanged
    // content hash shows.
    m_Store.CommitLoadedProbeSets();
    EXPECT_EQ(m_Store.CommittedProbeSets().GetContentHash(), before) << "nothing pending: the same keys";

    GIDataStore empty;
    // The hash is asked for before Clear, so the flags checked below are those Clear leaves behind
    // and not just those of a new store.
    empty.LoadedSystems().GetContentHash();
    empty.Clear();
    EXPECT_TRUE(empty.LoadedSystems().empty());
    EXPECT_TRUE(empty.LoadedSystems().NeedsSort());
    EXPECT_TRUE(empty.LoadedSystems().IsContentHashDirty());
    // Comes after the dirty check because asking for the hash may bring it up to date. An empty
    // set hashes to zero.
    EXPECT_EQ(empty.LoadedSystems().GetContentHash(), Hash128(0, 0));
    EXPECT_EQ(empty.FindSystemData(kKey), nullptr);
}
} // namespace
