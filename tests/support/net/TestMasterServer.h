/*
 * Answers database packets on loopback from two separate stores: tables that a test sets with
 * SetReply, and lists of what peers sent. Handle looks at the first byte of a packet and either
 * records an update, serves a set table or records a removal. The stores never meet: an update
 * adds no row to what a query answers, and a removal takes none away. A test therefore builds its
 * replies with HostTable and HostRow, sets them before the query comes, and afterwards reads the
 * recorded lists as copies.
 */
#pragma once
// The master server of the tests: a table service on loopback. A row update
// without a row ID makes a new row and answers its identifier (200); a
// query answers the table (78) with the server's columns (system address,
// three of its own, the host's eight cells, then the GUID), or 79 for an
// unknown table; a removal drops the row. Tests can send a redirect (201)
// or a message (202) and read the updates it saw.
#include "platform/raknet/LightweightDatabaseClient.h"
#include "tests/support/net/LoopbackService.h"
#include <map>
#include <string>
#include <vector>

namespace nettest
{
class TestMasterServer : public LoopbackService
{
public:
    // One update as read from the wire. rowID means something only when hasRowID is true; for a
    // new row it stays 0, since the identifier answered to the sender is not written back here.
    struct Update
    {
        std::string table;
        bool hasRowID = false;
        int32_t rowID = 0;
        std::vector<RakNet::DatabaseCell> cells;
        RakNet::SystemAddress from;
    };

    TestMasterServer() { Run(); }
    // Stop is called here because the lists, the map and this class's Handle still exist at this
    // point; by the time the base destructor runs they are gone.
    ~TestMasterServer() override { Stop(); }

    std::vector<Update> Updates()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The copy is made before the lock is released, so the caller's list does not change as
        // more updates arrive.
        return m_Updates;
    }
    size_t QueryCount()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Queries;
    }
    std::vector<int32_t> Removed()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Removed;
    }
    std::vector<RakNet::SystemAddress> Connections() { return Peer().GetConnectionList(); }
    // Rows served for a table as they are, in place of the updates.
    void SetReply(const std::string& table, const RakNet::DatabaseTable& reply)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // A second call for the same table replaces the first reply whole.
        m_Replies[table] = reply;
    }
    void SendRedirect(const RakNet::SystemAddress& to, const RakNet::SystemAddress& master,
                      const RakNet::SystemAddress& facilitator)
    {
        RakNet::BitStream out;
        out.Write<uint8_t>(201);
        out.WriteAddress(master);
        out.WriteAddress(facilitator);
        SendTo(to, out);
    }
    void SendText(const RakNet::SystemAddress& to, const std::string& text)
    {
        RakNet::BitStream out;
        out.Write<uint8_t>(202);
        // The text goes as a 32-bit length and then its bytes, with no terminating zero.
        out.Write<int32_t>(static_cast<int32_t>(text.size()));
        out.WriteBytes(text.data(), static_cast<unsigned int>(text.size()));
        SendTo(to, out);
    }

    // The table of the reply: the host's cells at columns 4 to 11, the GUID at 12.
    static RakNet::DatabaseTable HostTable()
    {
        RakNet::DatabaseTable table;
        const char* names[] = {"System address", "Row owner", "Last ping", "Created", "NAT", "Game name",
                               "Connected players", "Player limit", "Password protected", "IP address", "Port",
                               "Comment", "GUID"};
        // Matched to the names by position, so both arrays and the loop's 13 must change together.
        // HostRow shows the meaning: 0 is filled as number, 1 as text, 2 as binary.
        const unsigned char types[] = {2, 1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 1, 1};
        for (int i = 0; i < 13; ++i)
            table.columns.push_back({names[i], types[i]});
        return table;
    }
    static RakNet::DatabaseTable::Row HostRow(uint32_t rowID, const std::string& name, const std::vector<unsigned char>& ip,
                                               double port, const std::string& guid)
    {
        RakNet::DatabaseTable::Row row;
        row.rowID = rowID;
        const RakNet::DatabaseTable columns = HostTable();
        row.cells.resize(columns.columns.size());
        for (size_t i = 0; i < row.cells.size(); ++i)
            row.cells[i].type = columns.columns[i].type;
        // Marks a cell as holding a value and hands it back to be filled. Columns 0 to 3 never
        // pass through here, so they carry only their type.
        const auto set = [&](size_t i) -> RakNet::DatabaseCell&
        {
            row.cells[i].present = true;
            row.cells[i].empty = false;
            return row.cells[i];
        };
        set(4).number = 1;
        set(5).text = name;
        set(6).number = 3.9;
        set(7).number = 8;
        set(8).number = 0;
        set(9).binary = ip;
        set(10).number = port;
        set(11).text = "comment";
        set(12).text = guid;
        return row;
    }

protected:
    void Handle(RakNet::Packet& packet) override
    {
        RakNet::BitStream in(packet.data, packet.length);
        uint8_t id = 0;
        in.Read(id);
        if (id == RakNet::ID_DATABASE_UPDATE_ROW)
            HandleUpdate(in, packet.systemAddress);
        else if (id == RakNet::ID_DATABASE_QUERY_REQUEST)
        {
            // Counted before the lookup, so queries for unknown tables count too.
            ++m_Queries;
            std::string table;
            in.IgnoreBytes(3);
            in.ReadString(table, 32);
            RakNet::BitStream out;
            auto found = m_Replies.find(table);
            if (found == m_Replies.end())
            {
                out.Write<uint8_t>(RakNet::ID_DATABASE_UNKNOWN_TABLE);
                SendTo(packet.systemAddress, out);
                return;
            }
            out.Write<uint8_t>(RakNet::ID_DATABASE_QUERY_REPLY);
            // Nothing after the table name is read from the query, so the reply is the whole set
            // table whatever else was asked.
            RakNet::EncodeDatabaseTable(found->second, out);
            SendTo(packet.systemAddress, out);
        }
        else if (id == RakNet::ID_DATABASE_REMOVE_ROW)
        {
            std::string table;
            bool password = false;
            int32_t row = 0;
            if (in.ReadString(table, 32) && in.ReadBit(password) && in.Read(row))
                m_Removed.push_back(row);
        }
    }

private:
    // Reads one update, with the identifier byte already taken by Handle. Fields must be read in
    // wire order, as each starts where the last ended. A return on the way drops the whole update:
    // nothing is recorded, no identifier is used up and no 200 is sent.
    void HandleUpdate(RakNet::BitStream& in, const RakNet::SystemAddress& from)
    {
        Update update;
        update.from = from;
        bool password = false;
        uint8_t mode = 0, count = 0;
        in.IgnoreBytes(3);
        if (!in.ReadString(update.table, 32) || !in.ReadBit(password) || !in.Read(mode) || !in.ReadBit(update.hasRowID))
            return;
        if (update.hasRowID && !in.Read(update.rowID))
            return;
        if (!in.Read(count))
            return;
        for (uint8_t i = 0; i < count; ++i)
        {
            RakNet::DatabaseCell cell;
            if (!in.ReadString(cell.columnName, 64) || !in.Read(cell.type) || !in.ReadBit(cell.empty))
                return;
            // An empty cell has no value on the wire; reading one would eat into the next cell.
            if (!cell.empty)
            {
                if (cell.type == RakNet::DATABASE_NUMERIC)
                    in.Read(cell.number);
                else if (cell.type == RakNet::DATABASE_STRING)
                    in.ReadString(cell.text, 65535);
                else
                {
                    int32_t length = 0;
                    in.Read(length);
                    in.AlignReadToByteBoundary();
                    // Checked before the resize, so a length the packet cannot hold allocates
                    // nothing: with 72 unread bits, 9 bytes pass and 10 end the update. The
                    // negative test comes first because the cast would turn -1 into a huge number.
                    if (length < 0 || static_cast<uint32_t>(length) > in.GetNumberOfUnreadBits() / 8)
                        return;
                    cell.binary.resize(static_cast<size_t>(length));
                    in.ReadBytes(cell.binary.data(), static_cast<unsigned int>(length));
                }
            }
            update.cells.push_back(cell);
        }
        if (!update.hasRowID)
        {
            RakNet::BitStream out;
            out.Write<uint8_t>(200);
            out.Write<uint32_t>(m_NextRow++);
            SendTo(from, out);
        }
        m_Updates.push_back(update);
    }

    std::vector<Update> m_Updates;
    std::vector<int32_t> m_Removed;
    std::map<std::string, RakNet::DatabaseTable> m_Replies;
    size_t m_Queries = 0;
    // The first new row is answered with 7, the next with 8; updates that bring their own row ID
    // do not advance it.
    uint32_t m_NextRow = 7;
};
} // namespace nettest
