// The table client plug-in: its three messages on the wire and the query
// reply's decoder with its limits.
#include "PeerSupport.h"
#include "platform/raknet/LightweightDatabaseClient.h"
#include <gtest/gtest.h>

namespace
{
using namespace RakNet;
using namespace raknettest;

// Builds a cell that counts as holding a value. The caller must then fill the member that goes
// with the type (number, text or binary), or set empty back to true, as the test does for "Gone".
DatabaseCell Cell(const char* name, unsigned char type)
{
    DatabaseCell cell;
    cell.columnName = name;
    cell.type = type;
    cell.empty = false;
    return cell;
}

TEST(DatabaseClientTest, MessagesReachTheServerInTheirForm)
{
    PeerPtr server = StartPeer();
    PeerPtr client = StartPeer();
    ASSERT_TRUE(Connect(*client, *server));
    LightweightDatabaseClient database;
    // The plug-in sends through the peer it is attached to, so this has to come before the first
    // QueryTable. The end of the test shows the call answering false once it is detached.
    client->AttachPlugin(&database);
    const SystemAddress to = server->GetInternalID();

    ASSERT_TRUE(database.QueryTable("skiers", to));
    Received got;
    ASSERT_TRUE(WaitForId(*server, ID_DATABASE_QUERY_REQUEST, &got));
    // The explicit 16 is needed because the text holds zero bytes that would end a plain C string
    // early: 1 byte identifier, 3 version bytes, a 2-byte length of 6, the six letters and 4
    // closing bytes. The letter s is no hex digit, so it ends the \x06 escape.
    EXPECT_EQ(got.bytes, std::string("\x4B\x02\x00\x00\x00\x06skiers\x00\x00\x00\x00", 16));

    DatabaseCell number = Cell("Port", DATABASE_NUMERIC);
    number.number = 1.0;
    DatabaseCell text = Cell("Name", DATABASE_STRING);
    text.text = "a";
    DatabaseCell bytes = Cell("IP", DATABASE_BINARY);
    bytes.binary = {0xAB};
    DatabaseCell empty = Cell("Gone", DATABASE_STRING);
    empty.empty = true;
    const int32_t row = 7;
    // One cell of each type and one empty cell go out in this order, and the reads below must
    // follow it exactly. The row ID goes in by pointer and shows on the wire as a bit followed by
    // the number.
    ASSERT_TRUE(database.UpdateRow("t", &row, {number, text, bytes, empty}, to));
    ASSERT_TRUE(WaitForId(*server, ID_DATABASE_UPDATE_ROW, &got));
    BitStream in(reinterpret_cast<const unsigned char*>(got.bytes.data()), static_cast<unsigned int>(got.bytes.size()));
    uint8_t id = 0, version[3] = {}, mode = 0, count = 0, type = 0;
    std::string name;
    // The bits start as the opposite of what the first checks expect, so a read that left them
    // alone would show.
    bool password = true, hasRow = false, isEmpty = true;
    int32_t rowID = 0, length = 0;
    double value = 0;
    // The password bit moves everything after it off the byte grid: mode starts one bit in, and
    // the row ID and the count two bits in. The && stops at the first field that fails.
    ASSERT_TRUE(in.Read(id) && in.ReadBytes(version, 3) && in.ReadString(name) && in.ReadBit(password) &&
                in.Read(mode) && in.ReadBit(hasRow) && in.Read(rowID) && in.Read(count));
    EXPECT_EQ(name, "t");
    EXPECT_FALSE(password);
    EXPECT_EQ(mode, 1);
    EXPECT_TRUE(hasRow);
    EXPECT_EQ(rowID, 7);
    EXPECT_EQ(count, 4);
    ASSERT_TRUE(in.ReadString(name) && in.Read(type) && in.ReadBit(isEmpty) && in.Read(value));
    EXPECT_EQ(name, "Port");
    EXPECT_EQ(value, 1.0);
    // name is read twice: the column's name "Name" first, then the cell's text over it, so the
    // check below sees the value and not the column.
    ASSERT_TRUE(in.ReadString(name) && in.Read(type) && in.ReadBit(isEmpty) && in.ReadString(name));
    EXPECT_EQ(name, "a");
    // A binary cell carries a 32-bit length in front of its bytes.
    ASSERT_TRUE(in.ReadString(name) && in.Read(type) && in.ReadBit(isEmpty) && in.Read(length));
    EXPECT_EQ(length, 1);
    // Binary bytes start at a byte boundary.
    in.AlignReadToByteBoundary();
    uint8_t byte = 0;
    ASSERT_TRUE(in.Read(byte));
    EXPECT_EQ(byte, 0xAB);
    // An empty cell ends with its set bit, with no value after it. The cell before it left isEmpty
    // false, so true here comes from the wire.
    ASSERT_TRUE(in.ReadString(name) && in.Read(type) && in.ReadBit(isEmpty));
    EXPECT_TRUE(isEmpty);

    ASSERT_TRUE(database.RemoveRow("t", 7, to));
    ASSERT_TRUE(WaitForId(*server, ID_DATABASE_REMOVE_ROW, &got));
    // 77, the name, the password bit (0) and the row ID, which then stands
    // seven bits off the byte grid.
    BitStream removal(reinterpret_cast<const unsigned char*>(got.bytes.data()), static_cast<unsigned int>(got.bytes.size()));
    // Unlike the row update, this message has no version bytes between identifier and name. With
    // the name "t" that makes 8 + 16 + 8 + 1 = 33 bits before the row ID.
    ASSERT_TRUE(removal.Read(id) && removal.ReadString(name) && removal.ReadBit(password) && removal.Read(rowID));
    EXPECT_EQ(id, ID_DATABASE_REMOVE_ROW);
    EXPECT_EQ(name, "t");
    EXPECT_FALSE(password);
    EXPECT_EQ(rowID, 7);
    client->DetachPlugin(&database);
    EXPECT_FALSE(database.QueryTable("skiers", to));
}

TEST(DatabaseClientTest, RepliesDecodeWithinTheirLimits)
{
    DatabaseTable table;
    table.columns = {{"Name", DATABASE_STRING}, {"Port", DATABASE_NUMERIC}, {"IP", DATABASE_BINARY}};
    DatabaseTable::Row row;
    row.rowID = 3;
    // A row has one cell slot per column, whether or not the cell is there. Slot 1 is left as it
    // is, so that "Port" must come back as not present instead of moving "IP" forward.
    row.cells.resize(3);
    row.cells[0].present = true;
    row.cells[0].empty = false;
    row.cells[0].text = "host";
    row.cells[2].present = true;
    row.cells[2].empty = false;
    // The closing zero byte shows that binary cells go by their length and not by a terminator.
    row.cells[2].binary = {'1', '2', 0};
    table.rows = {row};
    BitStream encoded;
    EncodeDatabaseTable(table, encoded);
    DatabaseTable decoded;
    BitStream again(encoded.GetData(), encoded.GetNumberOfBytesUsed());
    ASSERT_TRUE(DecodeDatabaseTable(again, decoded));
    ASSERT_EQ(decoded.rows.size(), 1u);
    EXPECT_EQ(decoded.rows[0].rowID, 3u);
    EXPECT_EQ(decoded.rows[0].cells[0].text, "host");
    EXPECT_FALSE(decoded.rows[0].cells[1].present);
    EXPECT_EQ(decoded.rows[0].cells[2].binary, (std::vector<unsigned char>{'1', '2', 0}));

    struct Case
    {
        const char* name;
        std::function<void(BitStream&)> write;
    };
    // Each entry writes a reply that the decoder must refuse. The first three need no more than
    // the counts: 500 columns, for example, are announced by a stream that ends right after that
    // number. The last one uses the encoded table from above, so that table must stay alive until
    // the loop ends.
    const Case bad[] = {
        {"too many columns", [](BitStream& s) { s.Write<uint32_t>(10001); }},
        {"columns beyond the bytes", [](BitStream& s) { s.Write<uint32_t>(500); }},
        {"too many rows", [](BitStream& s) { s.Write<uint32_t>(0); s.Write<uint32_t>(100001); }},
        {"cell of no column",
         [](BitStream& s)
         {
             // One numeric column "a", then one row with ID 0 and one cell. The cell names column
             // index 1, while the only column has index 0.
             s.Write<uint32_t>(1);
             s.WriteString("a");
             s.Write<uint8_t>(DATABASE_NUMERIC);
             s.Write<uint32_t>(1);
             s.Write<uint32_t>(0);
             s.Write<uint32_t>(1);
             s.Write<uint32_t>(1);
             s.Write0();
             s.Write<double>(1.0);
         }},
        {"binary too long",
         [](BitStream& s)
         {
             // The same layout with a valid column index 0 and a binary column. The fault is in
             // the announced length of 10000001, which has only eight bytes behind it.
             s.Write<uint32_t>(1);
             s.WriteString("b");
             s.Write<uint8_t>(DATABASE_BINARY);
             s.Write<uint32_t>(1);
             s.Write<uint32_t>(0);
             s.Write<uint32_t>(1);
             s.Write<uint32_t>(0);
             s.Write0();
             s.Write<int32_t>(10000001);
             s.Write<uint64_t>(0);
         }},
        {"cut short", [&](BitStream& s) { s.WriteBytes(encoded.GetData(), encoded.GetNumberOfBytesUsed() - 1); }},
    };
    for (const Case& c : bad)
    {
        BitStream stream;
        c.write(stream);
        BitStream in(stream.GetData(), stream.GetNumberOfBytesUsed());
        DatabaseTable out;
        EXPECT_FALSE(DecodeDatabaseTable(in, out)) << c.name;
        // A refused reply must leave nothing behind, even where the decoder had read good columns
        // before it met the bad cell.
        EXPECT_TRUE(out.columns.empty() && out.rows.empty()) << c.name;
    }
}
} // namespace
