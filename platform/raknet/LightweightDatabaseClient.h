#pragma once
// The table client plug-in: queries, row updates and row removals sent to a
// table server, and the decoder of its query reply (78). Numbers travel as
// 64-bit floats, strings in the bit stream's string form, binary cells as a
// 32-bit length, padding to the next byte and the bytes.
#include "platform/raknet/BitStream.h"
#include "platform/raknet/RakPeer.h"
#include <cstdint>
#include <string>
#include <vector>

namespace RakNet
{
enum DatabaseCellType : unsigned char
{
    DATABASE_NUMERIC = 0,
    DATABASE_STRING = 1,
    DATABASE_BINARY = 2,
};

struct DatabaseCell
{
    std::string columnName;
    unsigned char type = DATABASE_NUMERIC;
    bool present = false; // in a decoded row: the reply carried the cell
    bool empty = true;
    double number = 0.0;
    std::string text;
    std::vector<unsigned char> binary;
};

struct DatabaseTable
{
    struct Column
    {
        std::string name;
        unsigned char type = DATABASE_NUMERIC;
    };
    struct Row
    {
        uint32_t rowID = 0;
        std::vector<DatabaseCell> cells; // one per column
    };
    std::vector<Column> columns;
    std::vector<Row> rows;
};

// Decodes a query reply after its identifier; false (and a cleared table)
// for anything malformed or beyond the limits.
bool DecodeDatabaseTable(BitStream& in, DatabaseTable& table);
// Writes a table in the reply's form (the table server's side).
void EncodeDatabaseTable(const DatabaseTable& table, BitStream& out);

class LightweightDatabaseClient : public PluginInterface2
{
public:
    static const unsigned int kMaximumTableName = 32;
    static const unsigned int kMaximumColumnName = 64;
    static const unsigned int kMaximumStringCell = 65535;

    void SetProtocolVersion(unsigned char a, unsigned char b, unsigned char c)
    {
        m_Version[0] = a;
        m_Version[1] = b;
        m_Version[2] = c;
    }
    // A query of every row of the table, without columns, filters or row IDs.
    bool QueryTable(const std::string& table, const SystemAddress& server, bool broadcast = false);
    // Mode 1 update of a row (a new row without a row ID).
    bool UpdateRow(const std::string& table, const int32_t* rowID, const std::vector<DatabaseCell>& cells,
                   const SystemAddress& server, bool broadcast = false);
    bool RemoveRow(const std::string& table, int32_t rowID, const SystemAddress& server, bool broadcast = false);

private:
    bool Send(const BitStream& stream, const SystemAddress& server, bool broadcast);
    unsigned char m_Version[3] = {2, 0, 0};
};
} // namespace RakNet
