// Stored values their fields cannot hold: an enumeration past its values, a
// float that is not a number or lies beyond any scene, a rotation that is
// not of length 1. Read from a data file's bytes, each is named once (file,
// object, field) and noted as damaged data, and reads as a usable value;
// read from bytes in memory it is replaced and reported, and nothing is
// noted.
#include "SerializeTestSupport.h"
#include "serialize/DataFaults.h"
#include "serialize/StoredValueChecks.h"
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <string>

using namespace serializetest;

namespace
{
// A stored record of each kind of checked field.
struct Checked
{
    int32_t mode = 1;          // 0..3
    int32_t listed = 4;        // one of 2, 4, 8
    float size = 1.0f;         // finite, at most 1e6
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f scale = Vector3f(1.0f, 1.0f, 1.0f);  // a component nearer 0 than 1e-9 is named
    Quaternionf rotation = {0.0f, 0.0f, 0.0f, 1.0f};

    static const char* GetTypeString() { return "Checked"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(mode, "mode");
        transfer.Transfer(listed, "listed");
        transfer.Transfer(size, "size");
        transfer.Transfer(position, "position");
        transfer.Transfer(scale, "scale");
        transfer.Transfer(rotation, "rotation");
        CheckStoredEnumeration(transfer, mode, "mode", 0, 3, 1);
        CheckStoredEnumeration(transfer, listed, "listed", {2, 4, 8}, 4);
        CheckStoredFloat(transfer, size, "size", kMaxStoredCoordinate, 1.0f);
        CheckStoredVector(transfer, position, "position", kMaxStoredCoordinate, Vector3f(0.0f, 0.0f, 0.0f));
        CheckStoredVector(transfer, scale, "scale", kMaxStoredCoordinate, Vector3f(0.0f, 0.0f, 0.0f), kMinStoredScale);
        CheckStoredRotation(transfer, rotation, "rotation");
    }
};

// Reads the bytes as a data file's under the path, or as bytes in memory.
Checked Read(const Bytes& bytes, bool fromAFile, const char* path = "damaged.assets")
{
    Checked read;
    SingleBlockCacheReader source(bytes.data(), bytes.size(), path, fromAFile);
    StreamReadVisitor transfer(0, kMemTempAlloc);
    transfer.GetCachedReader().Init(&source, 0, bytes.size());
    transfer.Transfer(read, "Base");
    transfer.GetCachedReader().End();
    return read;
}

class StoredValueChecksTest : public SerializeTest
{
protected:
    void SetUp() override
    {
        SerializeTest::SetUp();
        ResetDataFaults();
    }
    void TearDown() override
    {
        ResetDataFaults();
        SerializeTest::TearDown();
    }
};
} // namespace

TEST_F(StoredValueChecksTest, EachDamagedFieldIsNamedOnceNotedAndReadsAsAUsableValue)
{
    struct Case
    {
        const char* what;
        void (*damage)(Checked&);
        const char* field;
        const char* said;  // part of the line
        bool (*kept)(const Checked&);
    };
    const Case cases[] = {
        {"an enumeration just past its last", [](Checked& c) { c.mode = 4; }, "mode",
         "the value 4, which is none of its values 0 to 3: it reads as 1", [](const Checked& c) { return c.mode == 1; }},
        {"an enumeration below its first", [](Checked& c) { c.mode = INT32_MIN; }, "mode", "the value -2147483648",
         [](const Checked& c) { return c.mode == 1; }},
        {"a listed enumeration between its values", [](Checked& c) { c.listed = 3; }, "listed",
         "the value 3, which is none of its values: it reads as 4", [](const Checked& c) { return c.listed == 4; }},
        {"a float that is not a number", [](Checked& c) { c.size = std::numeric_limits<float>::quiet_NaN(); }, "size",
         "the value nan", [](const Checked& c) { return c.size == 1.0f; }},
        {"a float beyond any scene", [](Checked& c) { c.size = 3e38f; }, "size", "the value 3e+38",
         [](const Checked& c) { return c.size == 1.0f; }},
        {"a position past a million, where a float holds no tenth", [](Checked& c) { c.position.y = 1e7f; }, "position",
         "(0, 1e+07, 0)", [](const Checked& c) { return c.position == Vector3f(0.0f, 0.0f, 0.0f); }},
        {"a position of NaN", [](Checked& c) { c.position.y = std::numeric_limits<float>::quiet_NaN(); }, "position",
         "it reads as (0, 0, 0)", [](const Checked& c) { return c.position == Vector3f(0.0f, 0.0f, 0.0f); }},
        {"a position of 3e38", [](Checked& c) { c.position.x = 3e38f; }, "position", "(3e+38, 0, 0)",
         [](const Checked& c) { return c.position == Vector3f(0.0f, 0.0f, 0.0f); }},
        {"an infinite position", [](Checked& c) { c.position.z = -std::numeric_limits<float>::infinity(); },
         "position", "(0, 0, -inf)", [](const Checked& c) { return c.position == Vector3f(0.0f, 0.0f, 0.0f); }},
        {"a scale of 0", [](Checked& c) { c.scale.y = 0.0f; }, "scale", "it reads as (1, 0, 1)",
         [](const Checked& c) { return c.scale == Vector3f(1.0f, 0.0f, 1.0f); }},
        {"a scale that is not a number", [](Checked& c) { c.scale.x = std::numeric_limits<float>::quiet_NaN(); },
         "scale", "it reads as (0, 1, 1)", [](const Checked& c) { return c.scale == Vector3f(0.0f, 1.0f, 1.0f); }},
        {"a position of NaN beside one that is kept",
         [](Checked& c) { c.position = Vector3f(2.0f, std::numeric_limits<float>::quiet_NaN(), -3.0f); }, "position",
         "it reads as (2, 0, -3)", [](const Checked& c) { return c.position == Vector3f(2.0f, 0.0f, -3.0f); }},
        {"a rotation of length 2", [](Checked& c) { c.rotation = {0.0f, 0.0f, 0.0f, 2.0f}; }, "rotation",
         "not of length 1: it reads as (0, 0, 0, 1)", [](const Checked& c) { return c.rotation.w == 1.0f; }},
        {"a rotation of length 0", [](Checked& c) { c.rotation = {0.0f, 0.0f, 0.0f, 0.0f}; }, "rotation",
         "it reads as (0, 0, 0, 1)", [](const Checked& c) { return c.rotation.w == 1.0f; }},
        {"a rotation that is not a number", [](Checked& c) { c.rotation.x = std::numeric_limits<float>::quiet_NaN(); },
         "rotation", "it reads as (0, 0, 0, 1)", [](const Checked& c) { return c.rotation.w == 1.0f && c.rotation.x == 0.0f; }},
        {"a rotation with an infinite component", [](Checked& c) { c.rotation = {0.0f, 0.0f, std::numeric_limits<float>::infinity(), 2.0f}; },
         "rotation", "it reads as (0, 0, 0, 1)", [](const Checked& c) { return c.rotation.w == 1.0f && c.rotation.z == 0.0f; }},
        {"a rotation that normalises", [](Checked& c) { c.rotation = {0.0f, 3.0f, 0.0f, 4.0f}; }, "rotation",
         "it reads as (0, 0.6, 0, 0.8)",
         [](const Checked& c) { return std::fabs(c.rotation.y - 0.6f) < 1e-6f && std::fabs(c.rotation.w - 0.8f) < 1e-6f; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (const bool fromAFile : {true, false})
        {
            SCOPED_TRACE(fromAFile ? "from a file" : "from memory");
            ResetDataFaults();
            Checked stored;
            c.damage(stored);
            const Bytes bytes = WriteValue(stored);
            scenetest::ClearLog();
            const Checked read = Read(bytes, fromAFile);
            EXPECT_TRUE(c.kept(read));
            const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
            ASSERT_EQ(log.size(), 1u);
            const std::string& line = log[0].message;
            EXPECT_NE(line.find(std::string("field ") + c.field), std::string::npos) << line;
            EXPECT_NE(line.find(c.said), std::string::npos) << line;
            if (fromAFile)
            {
                EXPECT_EQ(line.rfind("The file 'damaged.assets' has in object 0, field ", 0), 0u) << line;
                EXPECT_EQ(GetDataFaultCount(), 1u);
                EXPECT_EQ(GetFirstDataFault(), "the file 'damaged.assets' " + line.substr(std::string("The file 'damaged.assets' ").size()));
            }
            else
                EXPECT_EQ(GetDataFaultCount(), 0u);
        }
    }
}

// Values at the edges of what the fields hold are kept, with no line.
TEST_F(StoredValueChecksTest, ValuesTheFieldsHoldAreKeptWithoutALine)
{
    Checked stored;
    stored.mode = 3;
    stored.listed = 8;
    stored.size = -1e6f;
    stored.position = Vector3f(1e6f, -1e6f, 0.0f);
    stored.scale = Vector3f(-1.0f, 1e-9f, 1e6f);  // a mirror, the smallest and largest scales
    stored.rotation = {0.0f, 0.70710677f, 0.0f, 0.70710677f};
    scenetest::ClearLog();
    const Checked read = Read(WriteValue(stored), true);
    EXPECT_TRUE(scenetest::TakeLog().empty());
    EXPECT_EQ(GetDataFaultCount(), 0u);
    EXPECT_EQ(read.mode, 3);
    EXPECT_EQ(read.listed, 8);
    EXPECT_EQ(read.scale, stored.scale);
    EXPECT_EQ(read.rotation.y, stored.rotation.y);
}

// A transient read ahead of the load (the Data folder's check) leaves the
// naming to the load: it replaces the value and says nothing. Past the first
// ten, damaged values are noted without their lines, and one line says so.
TEST_F(StoredValueChecksTest, ReadsAheadSayNothingAndManyDamagedValuesAreNotAllListed)
{
    Checked stored;
    stored.mode = 99;
    const Bytes bytes = WriteValue(stored);
    scenetest::ClearLog();
    {
        StoredValueReportsOff quiet;
        EXPECT_EQ(Read(bytes, true).mode, 1);
        EXPECT_TRUE(scenetest::TakeLog().empty());
        EXPECT_EQ(GetDataFaultCount(), 0u);
    }
    // The same field of the same object, read again (a scene loaded anew),
    // is named once.
    Read(bytes, true);
    Read(bytes, true);
    EXPECT_EQ(scenetest::TakeLog().size(), 1u);
    EXPECT_EQ(GetDataFaultCount(), 1u);
    for (int i = 0; i < 11; ++i)
        Read(bytes, true, ("damaged-" + std::to_string(i) + ".assets").c_str());
    const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
    ASSERT_EQ(log.size(), 10u);
    EXPECT_EQ(log[9].message, "Further damaged values are not listed");
    EXPECT_EQ(GetDataFaultCount(), 12u);
}

// A copy of an object read from a file (an instance of a prefab) holds the
// values read there: its own checks name the original's file and place, and
// every copy's check of the same field names it once.
TEST_F(StoredValueChecksTest, ChecksOfCopiesNameTheOriginalsPlaceOnce)
{
    Checked stored;
    const Bytes bytes = WriteValue(stored);
    SingleBlockCacheReader source(bytes.data(), bytes.size(), "sharedassets1.assets", true);
    const int original = 900001, copy = 900002, otherCopy = 900003, unrelated = 900004;
    RememberStoredPlace(original, &source);
    RememberStoredPlaceOfClone(copy, original);
    RememberStoredPlaceOfClone(otherCopy, original);
    RememberStoredPlaceOfClone(900005, unrelated);  // an object of no file: nothing to copy
    scenetest::ClearLog();
    ReportDamagedObjectValue(copy, "maxPoints", "the value 2147483647");
    ReportDamagedObjectValue(otherCopy, "maxPoints", "the value 2147483647");
    ReportDamagedObjectValue(otherCopy, "trailLength", "the value 1e+08");
    ReportDamagedObjectValue(900005, "maxPoints", "the value 7");
    const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].message, "The file 'sharedassets1.assets' has in object 0, field maxPoints, the value 2147483647");
    EXPECT_EQ(log[1].message, "The file 'sharedassets1.assets' has in object 0, field trailLength, the value 1e+08");
    EXPECT_EQ(log[2].message, "A value read in field maxPoints is damaged: the value 7");
    EXPECT_EQ(GetDataFaultCount(), 2u);
    for (int id : {original, copy, otherCopy})
        ForgetStoredPlace(id);
}
