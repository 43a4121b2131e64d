/*
 * Writes small records to bytes and reads them back, in little-endian order and swapped, and
 * compares the results with sizes and bytes worked out by hand. A record lists its fields in one
 * templated Transfer method, so writing, reading and remapping share one field order, and changing
 * that order changes the stored layout. ReadValue<false> takes bytes as WriteValue makes them;
 * ReadValue<true> is fed big-endian bytes built with PutBig. Other tests supply counts and ranges
 * that do not fit and expect an empty result with a report, or check which memory an array ends up
 * pointing at.
 */
#include "SerializeTestSupport.h"
#include "scene/PPtr.h"

using namespace serializetest;

namespace
{
// bool, Align, int, a two-character string, float.
struct AlignedRecord
{
    bool flag = true;
    int32_t number = 7;
    std::string text = "ab";
    float real = 1.5f;
    // A switch for the test, not a stored field. Nothing in the bytes tells whether padding
    // follows the bool, so a reader must have it set as the writer had.
    bool align = true;

    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(flag, "flag");
        if (align)
            transfer.Align();
        transfer.Transfer(number, "number");
        transfer.Transfer(text, "text");
        transfer.Transfer(real, "real");
    }
};

// Every container shape and a typeless blob.
struct Everything
{
    int16_t s16 = -2;
    // The two bytes differ, so a missed swap shows: 0xBEEF would read as 0xEFBE.
    uint16_t u16 = 0xBEEF;
    uint32_t u32 = 0xDEADBEEF;
    int64_t s64 = -1234567890123ll;
    uint64_t u64 = 0x0102030405060708ull;
    double d = 3.25;
    std::string name = "hello";
    std::vector<int32_t> numbers{1, -2, 3};
    // Lengths 1, 0, 4 and 3 need 3, 0, 0 and 1 bytes of padding, so both the padded and the
    // unpadded case occur within one vector.
    std::vector<std::string> words{"a", "", "abcd", "xyz"};
    std::map<std::string, int32_t> table{{"one", 1}, {"two", 2}};
    std::pair<int32_t, float> pair{9, 0.5f};
    std::set<int32_t> set{5, 3};
    std::vector<uint8_t> blob{1, 2, 3, 4, 5};
    dynamic_array<uint8_t> bytes{{9, 8, 7}, kMemTempAlloc};
    PPtr<Object> reference{12};

    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(s16, "s16");
        transfer.Transfer(u16, "u16");
        transfer.Transfer(u32, "u32");
        transfer.Transfer(s64, "s64");
        transfer.Transfer(u64, "u64");
        transfer.Transfer(d, "d");
        transfer.Transfer(name, "name");
        transfer.Transfer(numbers, "numbers");
        transfer.Transfer(words, "words");
        transfer.Transfer(table, "table");
        transfer.Transfer(pair, "pair");
        transfer.Transfer(set, "set");
        // When writing, size carries the blob's length out; when reading, the stored length
        // replaces it. The resize has to come between the two typeless calls, because the second
        // one fills the memory that blob.data() points to at that moment.
        int32_t size = int32_t(blob.size());
        transfer.TransferTypelessDataSize(size, "blob");
        if (transfer.IsReading())
            blob.resize(size_t(size));
        transfer.TransferTypelessData(size, blob.data());
        transfer.Transfer(bytes, "bytes");
        // The count and three bytes end one byte short of a multiple of 4. This padding puts the
        // reference back on a boundary, where EverythingBigEndian also places it.
        transfer.Align();
        transfer.Transfer(reference, "reference");
    }

    bool operator==(const Everything& o) const
    {
        // The sizes of the two byte arrays are compared before std::equal, which takes no end for
        // the second range and would run past a shorter one.
        return s16 == o.s16 && u16 == o.u16 && u32 == o.u32 && s64 == o.s64 && u64 == o.u64 && d == o.d && name == o.name &&
               numbers == o.numbers && words == o.words && table == o.table && pair == o.pair && set == o.set &&
               blob == o.blob && bytes.size() == o.bytes.size() &&
               std::equal(bytes.begin(), bytes.end(), o.bytes.begin()) && reference == o.reference;
    }
};

// A target for reads in which the fields differ from the defaults. A default Everything already
// equals the expected value, so a field the read skipped would go unnoticed.
Everything Empty()
{
    Everything e;
    e.s16 = 0;
    e.u16 = 0;
    e.u32 = 0;
    e.s64 = 0;
    e.u64 = 0;
    e.d = 0;
    e.name.clear();
    e.numbers.clear();
    e.words.clear();
    e.table.clear();
    e.pair = {};
    e.set.clear();
    e.blob.clear();
    e.bytes.clear();
    e.reference = PPtr<Object>();
    return e;
}

// The big-endian bytes of the default Everything, laid out by hand.
std::vector<uint8_t> EverythingBigEndian()
{
    std::vector<uint8_t> out;
    PutBig<int16_t>(out, -2);
    PutBig<uint16_t>(out, 0xBEEF);
    PutBig<uint32_t>(out, 0xDEADBEEF);
    PutBig<int64_t>(out, -1234567890123ll);
    PutBig<uint64_t>(out, 0x0102030405060708ull);
    PutBig<double>(out, 3.25);
    PutBig<int32_t>(out, 5);
    for (char c : std::string("hello"))
        out.push_back(uint8_t(c));
    // Five characters after a 4-byte length leave three bytes to fill; without them the count of
    // numbers and all that follows would sit at the wrong offset.
    PadTo4(out);
    PutBig<int32_t>(out, 3);
    for (int v : {1, -2, 3})
        PutBig<int32_t>(out, v);
    PutBig<int32_t>(out, 4);
    for (const char* w : {"a", "", "abcd", "xyz"})
    {
        PutBig<int32_t>(out, int32_t(std::strlen(w)));
        out.insert(out.end(), w, w + std::strlen(w));
        PadTo4(out);
    }
    PutBig<int32_t>(out, 2);
    // The map supplies the key order of the stream: "one" sorts before "two". Each entry is a
    // padded key followed directly by its value.
    for (auto [k, v] : std::map<std::string, int>{{"one", 1}, {"two", 2}})
    {
        PutBig<int32_t>(out, int32_t(k.size()));
        out.insert(out.end(), k.begin(), k.end());
        PadTo4(out);
        PutBig<int32_t>(out, v);
    }
    PutBig<int32_t>(out, 9);
    PutBig<float>(out, 0.5f);
    PutBig<int32_t>(out, 2);
    // The set was given as {5, 3} but iterates in ascending order, so 3 is stored first.
    PutBig<int32_t>(out, 3);
    PutBig<int32_t>(out, 5);
    PutBig<int32_t>(out, 5);
    for (int i = 1; i <= 5; ++i)
        out.push_back(uint8_t(i));
    PadTo4(out);
    PutBig<int32_t>(out, 3);
    for (int i : {9, 8, 7})
        out.push_back(uint8_t(i));
    PadTo4(out);
    // A reference takes 12 bytes: a 4-byte file ID, here the instance ID 12, then an 8-byte path
    // ID of 0.
    PutBig<int32_t>(out, 12);
    PutBig<int64_t>(out, 0);
    return out;
}

class StreamTransferTest : public SerializeTest
{
};
} // namespace

TEST_F(StreamTransferTest, AlignmentExample)
{
    AlignedRecord record;
    Bytes bytes = WriteValue(record);
    // The bool and its padding take 0 to 3, the int 4 to 7, the string's length 8 to 11, its two
    // characters and padding 12 to 15, and the float 16 to 19.
    EXPECT_EQ(bytes.size(), 20u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()),
              (std::vector<uint8_t>{1, 0, 0, 0, 7, 0, 0, 0, 2, 0, 0, 0, 'a', 'b', 0, 0, 0, 0, 0xC0, 0x3F}));
    record.align = false;
    bytes = WriteValue(record);
    // Padding follows the position in the stream, not the string's own length: the int ends at 5,
    // the length at 9 and the text at 11, so one byte of padding is enough here, where the aligned
    // form needed two.
    EXPECT_EQ(bytes.size(), 16u) << "int at 1, string padded to 12, float";

    AlignedRecord back;
    back.align = false;
    back.flag = false;
    back.number = 0;
    back.text.clear();
    back.real = 0;
    EXPECT_EQ(ReadValue<false>(back, bytes), 16u);
    EXPECT_TRUE(back.flag);
    EXPECT_EQ(back.number, 7);
    EXPECT_EQ(back.text, "ab");
    EXPECT_EQ(back.real, 1.5f);
}

TEST_F(StreamTransferTest, StringSizes)
{
    struct Case
    {
        std::string text;
        size_t size;
    };
    // The 4-byte length is always there, even for empty text. "abcd" adds no padding, giving 4 + 4
    // = 8, while "abcde" is padded from 9 to 12.
    for (const Case& c : {Case{"", 4}, Case{"abcd", 8}, Case{"abcde", 12}})
    {
        std::string text = c.text;
        Bytes bytes = WriteValue(text);
        EXPECT_EQ(bytes.size(), c.size) << c.text;
        // Starts with other text, so the empty case shows that reading replaces the old contents.
        std::string back = "junk";
        ReadValue<false>(back, bytes);
        EXPECT_EQ(back, c.text);
    }
}

TEST_F(StreamTransferTest, RoundTripIsByteIdentical)
{
    Everything value;
    const Bytes bytes = WriteValue(value);
    Everything back = Empty();
    EXPECT_EQ(ReadValue<false>(back, bytes), bytes.size());
    EXPECT_TRUE(back == value);
    // Writing the value just read catches a loss that operator== could miss, such as a different
    // order of entries or padding that is not zero.
    const Bytes again = WriteValue(back);
    EXPECT_EQ(std::vector<uint8_t>(again.begin(), again.end()), std::vector<uint8_t>(bytes.begin(), bytes.end()));
    EXPECT_EQ(CorruptionReports(), 0);
}

TEST_F(StreamTransferTest, SwappedReadGivesTheSameValues)
{
    const Bytes big = MakeBytes(EverythingBigEndian());
    Everything back = Empty();
    // The returned count must reach the end of the data: swapping changes the order of bytes
    // within a number, not the sizes or the padding.
    EXPECT_EQ(ReadValue<true>(back, big), big.size());
    EXPECT_TRUE(back == Everything());
    EXPECT_EQ(CorruptionReports(), 0);
}

TEST_F(StreamTransferTest, ReferenceBytes)
{
    // Without the serialized-file flag the instance ID is the file ID.
    PPtr<Object> reference(1);
    Bytes bytes = WriteValue(reference);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    PPtr<Object> back;
    ReadValue<false>(back, bytes);
    EXPECT_EQ(back.GetInstanceID(), 1);

    // File ID 1 and path ID 5, little and big endian; the path ID is
    // dropped without the flag.
    const Bytes little = MakeBytes({1, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0});
    const Bytes big = MakeBytes({0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 5});
    PPtr<Object> a, b;
    ReadValue<false>(a, little);
    ReadValue<true>(b, big);
    EXPECT_EQ(a.GetInstanceID(), 1);
    EXPECT_EQ(b.GetInstanceID(), 1);

    // With it, no persistent manager: (0, 0) is written, and reads give 0.
    PPtr<Object> persistent(44);
    // The flag changes what a reference is stored as: the instance ID 44 does not reach the bytes.
    bytes = WriteValue(persistent, kTransferSerializedFile);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), std::vector<uint8_t>(12, 0));
    // a still holds 1 from the read above, so the 0 shows that the reference was overwritten and
    // not left alone.
    ReadValue<false>(a, little, kTransferSerializedFile);
    EXPECT_EQ(a.GetInstanceID(), 0);
}

namespace
{
struct Blob
{
    bool flag = true;
    std::vector<uint8_t> data;
    int32_t after = 77;
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(flag, "flag");
        int32_t size = int32_t(data.size());
        transfer.TransferTypelessDataSize(size, "data");
        if (transfer.IsReading())
            data.resize(size_t(size));
        transfer.TransferTypelessData(size, data.data());
        transfer.Transfer(after, "after");
    }
};
struct Only
{
    // Held by pointer, so a read can put the stored size into the caller's variable. The data
    // pointer passed below is null, which suits a size of 0 and nothing larger.
    int32_t* size;
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.TransferTypelessDataSize(*size, "d");
        transfer.TransferTypelessData(*size, nullptr);
    }
};
struct TextThenInt
{
    std::string text;
    int32_t after = 5;
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(text, "text");
        transfer.Transfer(after, "after");
    }
};
} // namespace

TEST_F(StreamTransferTest, TypelessDataOfSizeZeroAlignsLikeTheWriter)
{
    Blob blob;
    const Bytes bytes = WriteValue(blob);
    EXPECT_EQ(bytes.size(), 12u) << "bool, size at 1, padding to 8, int";
    Blob back;
    back.after = 0;
    back.flag = false;
    // The reader has to skip the three padding bytes even though no data came before them;
    // otherwise it would take the int from offset 5 and stop at 9.
    EXPECT_EQ(ReadValue<false>(back, bytes), 12u);
    EXPECT_EQ(back.after, 77);

    std::vector<uint8_t> empty;
    int32_t size = 0;
    Only only{&size};
    EXPECT_EQ(WriteValue(only).size(), 4u) << "size 0 writes only the size";
}

TEST_F(StreamTransferTest, VectorResizesToExactCount)
{
    std::vector<int32_t> source{1, 2};
    const Bytes bytes = WriteValue(source);
    // Longer than the stored vector, with room for five: the read must drop the extra elements and
    // also give up the spare capacity.
    std::vector<int32_t> target{9, 9, 9, 9, 9};
    ReadValue<false>(target, bytes);
    EXPECT_EQ(target, source);
    EXPECT_EQ(target.capacity(), 2u);
    std::vector<int32_t> grow;
    grow.reserve(2);
    grow.push_back(5);
    // One element in room for two. The stored count of 2 just fits, so the address taken here must
    // still hold after the read.
    const int32_t* before = grow.data();
    ReadValue<false>(grow, bytes);
    EXPECT_EQ(grow.data(), before) << "a count equal to the capacity grows in place";
}

TEST_F(StreamTransferTest, ImpossibleCountsAreCorruption)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The first four bytes are a little-endian count: 2147483647, 2147483648 and 5, each with only
    // four bytes behind it. A count has to be compared with what is left before memory is set
    // aside for it.
    const std::vector<Case> cases = {
        {"huge vector count", {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4}},
        {"count above 2^31", {0x00, 0x00, 0x00, 0x80, 1, 2, 3, 4}},
        {"count one above what is left", {0x05, 0, 0, 0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> numbers{1, 2, 3};
        ReadValue<false>(numbers, MakeBytes(c.bytes));
        EXPECT_TRUE(numbers.empty()) << c.what;
        std::string text = "keep";
        ReadValue<false>(text, MakeBytes(c.bytes));
        EXPECT_TRUE(text.empty()) << c.what;
        // One report from the vector and one from the string. Each pass expects 2 again, so asking
        // for the number also starts the count anew.
        EXPECT_EQ(CorruptionReports(), 2) << c.what;
    }
    // A negative string length is rejected, and reading goes on with zeros.
    TextThenInt pair;
    // The length is -2. The stored 9 is not picked up afterwards, and since after starts as 5, its
    // 0 comes from the read.
    ReadValue<false>(pair, MakeBytes({0xFE, 0xFF, 0xFF, 0xFF, 9, 0, 0, 0}));
    EXPECT_TRUE(pair.text.empty());
    EXPECT_EQ(pair.after, 0);
    EXPECT_EQ(CorruptionReports(), 1);
    // A count that fits is read.
    std::vector<uint8_t> fits;
    ReadValue<false>(fits, MakeBytes({2, 0, 0, 0, 7, 8}));
    EXPECT_EQ(fits, (std::vector<uint8_t>{7, 8}));
}

TEST_F(StreamTransferTest, ResourceImageRangesAreChecked)
{
    const uint8_t imageBytes[] = {10, 11, 12, 13, 14, 15, 16, 17};
    ResourceImage image("archive:/x.resS", imageBytes, sizeof(imageBytes));
    struct Case
    {
        uint32_t count;
        uint32_t offset;
        bool inside;
    };
    // With 8 bytes in the image, 2 + 4 = 6 and 0 + 8 = 8 fit, while 6 + 4 = 10 does not. The last
    // two sums wrap to 0 in 32 bits, so a check that simply added offset and count would let them
    // through.
    for (const Case& c : {Case{4, 2, true}, Case{8, 0, true}, Case{4, 6, false}, Case{0xFFFFFFFF, 1, false}, Case{1, 0xFFFFFFFF, false}})
    {
        std::vector<uint8_t> stored;
        // While a resource image is active, the stream holds a count and an offset into the image
        // in place of the elements.
        PutLittle(stored, c.count);
        PutLittle(stored, c.offset);
        const Bytes bytes = MakeBytes(stored);
        MemoryCacheReader source(bytes);
        StreamReadVisitor transfer(0, kMemTempAlloc);
        transfer.GetCachedReader().Init(&source, 0, bytes.size());
        transfer.GetCachedReader().SetActiveResourceImage(&image);
        dynamic_array<uint8_t> array{{1, 2}, kMemTempAlloc};
        transfer.Transfer(array, "array");
        // The active image serves one array and is then cleared, whether or not the range fitted.
        // It has to be set again before the next array that uses it.
        EXPECT_EQ(transfer.GetCachedReader().GetActiveResourceImage(), nullptr);
        if (c.inside)
        {
            ASSERT_EQ(array.size(), c.count);
            // The array points straight into the image and does not own that memory, so the image
            // has to outlive it.
            EXPECT_EQ(array.data(), image.GetData() + c.offset);
            EXPECT_FALSE(array.owns_data());
        }
        else
        {
            EXPECT_TRUE(array.empty());
            EXPECT_EQ(scenetest::TakeLog().size(), 1u);
        }
    }
    // Without an image loaded: the message, an empty array.
    ResourceImage pathOnly("archive:/y.resS");
    const Bytes bytes = MakeBytes({1, 0, 0, 0, 0, 0, 0, 0});
    MemoryCacheReader source(bytes);
    StreamReadVisitor transfer(0, kMemTempAlloc);
    transfer.GetCachedReader().Init(&source, 0, bytes.size());
    transfer.GetCachedReader().SetActiveResourceImage(&pathOnly);
    dynamic_array<uint8_t> array{{1, 2}, kMemTempAlloc};
    transfer.Transfer(array, "array");
    EXPECT_TRUE(array.empty());
    EXPECT_EQ(scenetest::CountLog("Resource image for 'MemoryStream' couldn't be loaded!"), 1);
}

namespace
{
struct Holder
{
    PPtr<Object> strong{2};
    std::vector<PPtr<Object>> list{PPtr<Object>(4), PPtr<Object>(6)};
    int32_t plain = 1;
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(plain, "plain");
        transfer.Transfer(strong, "strong", 0x41);
        transfer.Transfer(list, "list", 0x1);
    }
};

struct Recorder : GenerateIDFunctor
{
    std::vector<std::pair<int, uint32_t>> seen;
    // Adding 100 makes a written-back ID easy to tell from the original.
    int GenerateInstanceID(int id, uint32_t flags) override
    {
        seen.push_back({id, flags});
        return id + 100;
    }
};
} // namespace

TEST_F(StreamTransferTest, RemapVisitsReferencesWithTheirMetaFlags)
{
    Holder holder;
    Recorder recorder;
    PPtrRemapVisitor look(recorder, false);
    look.PushMetaFlag(0x800);
    look.Transfer(holder, "Base");
    look.PopMetaFlag();
    // The pushed 0x800 is combined with the flags of the field: 0x41 gives 0x841 and 0x1 gives
    // 0x801. Elements of the list carry the list's flags, and the plain int is not reported.
    EXPECT_EQ(recorder.seen, (std::vector<std::pair<int, uint32_t>>{{2, 0x841}, {4, 0x801}, {6, 0x801}}));
    EXPECT_EQ(holder.strong.GetInstanceID(), 2) << "no write-back";

    PPtrRemapVisitor write(recorder, true);
    write.Transfer(holder, "Base");
    // 102 and not 202, because the first visitor left the holder as it was.
    EXPECT_EQ(holder.strong.GetInstanceID(), 102);
    EXPECT_EQ(holder.list[1].GetInstanceID(), 106);
}

// Reading into an array that points into borrowed memory (a resource image)
// gives the array storage of its own and leaves the borrowed memory alone.
TEST_F(StreamTransferTest, ReadingIntoABorrowedArrayNeverWritesTheBorrowedMemory)
{
    dynamic_array<int32_t> source(kMemTempAlloc);
    for (int32_t v : {7, 8, 9})
        source.push_back(v);
    Bytes bytes = WriteValue(source);

    int32_t image[3] = {1, 2, 3};
    for (bool swapped : {false, true})
    {
        // The borrowed array already has the stored count of 3, so size alone gives the read no
        // cause to allocate. Ownership has to be checked as well, or 7, 8, 9 would land in image.
        dynamic_array<int32_t> target(image, 3, kMemTempAlloc);
        ASSERT_FALSE(target.owns_data());
        if (swapped)
        {
            std::vector<uint8_t> big;
            PutBig<int32_t>(big, 3);
            for (int32_t v : {7, 8, 9})
                PutBig<int32_t>(big, v);
            ReadValue<true>(target, MakeBytes(big));
        }
        else
        {
            ReadValue<false>(target, bytes);
        }
        EXPECT_TRUE(target.owns_data());
        ASSERT_EQ(target.size(), 3u);
        EXPECT_EQ(target[0], 7);
        EXPECT_EQ(target[2], 9);
        EXPECT_EQ(image[0], 1);
        EXPECT_EQ(image[1], 2);
        EXPECT_EQ(image[2], 3);
    }
}
