/*
 * Builds the requests to a table server and translates whole tables to and from the bit form of
 * its reply. Each request is put together in a local BitStream and handed to Send, which passes it
 * to the peer; the bool returned speaks of the sending, not of the server's answer. Decoding is a
 * separate step on a stream the caller supplies, placed after the identifier. Encoder and decoder
 * must change together, since the layout is held only by the order of their calls.
 */
#include "platform/raknet/LightweightDatabaseClient.h"

namespace RakNet
{
namespace
{
// Upper bounds the decoder puts on counts and lengths it reads, before it sizes anything by them.
const uint32_t kMaximumColumns = 10000;
const uint32_t kMaximumRows = 100000;
const int32_t kMaximumBinary = 10000000;

// The type is a parameter because the encoder goes by the column's type and UpdateRow by the
// cell's own. Whatever is neither numeric nor string is written as binary.
void WriteValue(BitStream& out, const DatabaseCell& cell, unsigned char type)
{
    if (type == DATABASE_NUMERIC)
        out.Write<double>(cell.number);
    else if (type == DATABASE_STRING)
        out.WriteString(cell.text, LightweightDatabaseClient::kMaximumStringCell);
    else
    {
        out.Write<int32_t>(static_cast<int32_t>(cell.binary.size()));
        // The padding depends on the position in the stream, so ReadValue must align at this same
        // point, after the length and before the bytes.
        out.AlignWriteToByteBoundary();
        out.WriteBytes(cell.binary.data(), static_cast<unsigned int>(cell.binary.size()));
    }
}

bool ReadValue(BitStream& in, DatabaseCell& cell, unsigned char type)
{
    if (type == DATABASE_NUMERIC)
        return in.Read(cell.number);
    if (type == DATABASE_STRING)
        return in.ReadString(cell.text, LightweightDatabaseClient::kMaximumStringCell);
    int32_t length = 0;
    if (!in.Read(length) || length < 0 || length > kMaximumBinary)
        return false;
    in.AlignReadToByteBoundary();
    // Tested after aligning, which may itself use up to 7 bits, and before the buffer is sized to
    // the claimed length.
    if (in.GetNumberOfUnreadBits() / 8 < static_cast<uint32_t>(length))
        return false;
    cell.binary.resize(static_cast<size_t>(length));
    return in.ReadBytes(cell.binary.data(), static_cast<unsigned int>(length));
}
} // namespace

bool DecodeDatabaseTable(BitStream& in, DatabaseTable& table)
{
    table = DatabaseTable();
    uint32_t columnCount = 0;
    // Each column needs at least its name's length and its type.
    if (!in.Read(columnCount) || columnCount > kMaximumColumns ||
        static_cast<uint64_t>(columnCount) * 24 > in.GetNumberOfUnreadBits())
        return false;
    // A column takes 16 bits of name length and 8 of type, hence the 24 above: 100 columns need at
    // least 2400 unread bits. The product is 64-bit so that it cannot wrap.
    table.columns.resize(columnCount);
    for (DatabaseTable::Column& column : table.columns)
        if (!in.ReadString(column.name, LightweightDatabaseClient::kMaximumTableName) || !in.Read(column.type) ||
            column.type > DATABASE_BINARY)
        {
            table = DatabaseTable();
            return false;
        }
    uint32_t rowCount = 0;
    // A row takes at least 64 bits, 32 for its ID and 32 for its count of present cells.
    if (!in.Read(rowCount) || rowCount > kMaximumRows || static_cast<uint64_t>(rowCount) * 64 > in.GetNumberOfUnreadBits())
    {
        table = DatabaseTable();
        return false;
    }
    table.rows.resize(rowCount);
    for (DatabaseTable::Row& row : table.rows)
    {
        uint32_t present = 0;
        // A present cell takes at least 33 bits, a 32-bit column index and the empty flag. There
        // can be no more of them than columns.
        if (!in.Read(row.rowID) || !in.Read(present) || present > columnCount ||
            static_cast<uint64_t>(present) * 33 > in.GetNumberOfUnreadBits())
        {
            table = DatabaseTable();
            return false;
        }
        row.cells.resize(columnCount);
        // Every cell gets its name and type, even those the reply leaves out. With three columns
        // and cells sent for 0 and 2, cell 1 is still named and typed but keeps present false.
        for (uint32_t c = 0; c < columnCount; ++c)
        {
            row.cells[c].columnName = table.columns[c].name;
            row.cells[c].type = table.columns[c].type;
        }
        for (uint32_t i = 0; i < present; ++i)
        {
            uint32_t index = 0;
            bool empty = true;
            if (!in.Read(index) || index >= columnCount || !in.ReadBit(empty))
            {
                table = DatabaseTable();
                return false;
            }
            // The index places the cell, so cells may come in any order. Present and empty differ:
            // an empty cell was sent, but without a value.
            DatabaseCell& cell = row.cells[index];
            cell.present = true;
            cell.empty = empty;
            if (!empty && !ReadValue(in, cell, cell.type))
            {
                table = DatabaseTable();
                return false;
            }
        }
    }
    return true;
}

void EncodeDatabaseTable(const DatabaseTable& table, BitStream& out)
{
    out.Write<uint32_t>(static_cast<uint32_t>(table.columns.size()));
    for (const DatabaseTable::Column& column : table.columns)
    {
        out.WriteString(column.name, LightweightDatabaseClient::kMaximumTableName);
        out.Write<uint8_t>(column.type);
    }
    out.Write<uint32_t>(static_cast<uint32_t>(table.rows.size()));
    for (const DatabaseTable::Row& row : table.rows)
    {
        out.Write<uint32_t>(row.rowID);
        // The count goes ahead of the cells because the decoder loops by it; absent cells are left
        // out and take no room.
        uint32_t present = 0;
        for (const DatabaseCell& cell : row.cells)
            present += cell.present ? 1 : 0;
        out.Write<uint32_t>(present);
        for (size_t i = 0; i < row.cells.size() && i < table.columns.size(); ++i)
        {
            const DatabaseCell& cell = row.cells[i];
            if (!cell.present)
                continue;
            out.Write<uint32_t>(static_cast<uint32_t>(i));
            out.WriteBit(cell.empty);
            if (!cell.empty)
                WriteValue(out, cell, table.columns[i].type);
        }
    }
}

// Returns false without sending when there is no peer. All requests share ordering channel 0, so
// those to one server are handled in the order they were sent.
bool LightweightDatabaseClient::Send(const BitStream& stream, const SystemAddress& server, bool broadcast)
{
    RakPeerInterface* peer = GetRakPeerInterface();
    return peer != nullptr && peer->Send(&stream, HIGH_PRIORITY, RELIABLE_ORDERED, 0, server, broadcast);
}

bool LightweightDatabaseClient::QueryTable(const std::string& table, const SystemAddress& server, bool broadcast)
{
    BitStream out;
    out.Write<uint8_t>(ID_DATABASE_QUERY_REQUEST);
    out.WriteBytes(m_Version, 3);
    // Names over 32 bytes are cut, so the request then carries the shortened name. The single
    // password bit after it shifts all later fields off the byte boundary.
    out.WriteString(table, kMaximumTableName);
    out.Write0(); // no password
    out.Write<uint8_t>(0); // columns
    out.Write<uint8_t>(0); // filters
    out.Write<uint8_t>(0); // row IDs
    return Send(out, server, broadcast);
}

bool LightweightDatabaseClient::UpdateRow(const std::string& table, const int32_t* rowID,
                                          const std::vector<DatabaseCell>& cells, const SystemAddress& server,
                                          bool broadcast)
{
    // The count travels in one byte, where 256 cells would be sent as 0.
    if (cells.size() > 255)
        return false;
    BitStream out;
    out.Write<uint8_t>(ID_DATABASE_UPDATE_ROW);
    out.WriteBytes(m_Version, 3);
    out.WriteString(table, kMaximumTableName);
    out.Write0(); // no password
    out.Write<uint8_t>(1); // update mode
    // The flag tells the reader whether 32 bits of row ID follow; a null rowID sends the flag
    // alone.
    out.WriteBit(rowID != nullptr);
    if (rowID != nullptr)
        out.Write<int32_t>(*rowID);
    out.Write<uint8_t>(static_cast<uint8_t>(cells.size()));
    for (const DatabaseCell& cell : cells)
    {
        // Cells are matched by name here, not by column index as in the reply, so each carries its
        // own name and type.
        out.WriteString(cell.columnName, kMaximumColumnName);
        out.Write<uint8_t>(cell.type);
        out.WriteBit(cell.empty);
        if (!cell.empty)
            WriteValue(out, cell, cell.type);
    }
    return Send(out, server, broadcast);
}

// Unlike the other two requests, this one has no version bytes: the table name follows the
// identifier directly.
bool LightweightDatabaseClient::RemoveRow(const std::string& table, int32_t rowID, const SystemAddress& server,
                                          bool broadcast)
{
    BitStream out;
    out.Write<uint8_t>(ID_DATABASE_REMOVE_ROW);
    out.WriteString(table, kMaximumTableName);
    out.Write0(); // no password
    out.Write<int32_t>(rowID);
    return Send(out, server, broadcast);
}
} // namespace RakNet
