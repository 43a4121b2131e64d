/*
 * Turns a view ID into text for log messages and into a compact bit form that another peer can
 * read back. Write puts flag bits first and then the fields in the narrowest form that holds them;
 * Read uses those flags to choose the field widths, so the two must change together.
 */
#include "net/legacy/NetworkViewID.h"
#include "platform/raknet/BitStream.h"
#include <cstdio>

std::string NetworkViewID::ToString() const
{
    char text[64];
    if (kind == kScene)
        std::snprintf(text, sizeof(text), "SceneID: %u Level Prefix: %u", id, levelPrefix);
    else
        std::snprintf(text, sizeof(text), "AllocatedID: %u", id);
    return text;
}

void NetworkViewID::Write(RakNet::BitStream& stream) const
{
    if (kind == kScene)
    {
        // Both fields must fit for the short form, 2 + 4 + 10 = 16 bits. Scene ID 5 under prefix
        // 20 therefore takes the long one, 3 + 15 + 14 = 32 bits.
        if (id < 1024 && levelPrefix <= 15)
        {
            stream.Write0();
            stream.Write0();
            stream.WriteNarrow(levelPrefix, 4);
            stream.WriteNarrow(id, 10);
        }
        else if (id <= 16383 && levelPrefix <= 32767)
        {
            stream.Write1();
            stream.Write0();
            stream.Write0();
            stream.WriteNarrow(levelPrefix, 15);
            stream.WriteNarrow(id, 14);
        }
    }
    else if (id <= 16383)
    {
        stream.Write0();
        stream.Write1();
        stream.WriteNarrow(id, 14);
    }
    else if (id <= 536870911u)
    {
        stream.Write1();
        stream.Write0();
        stream.Write1();
        stream.WriteNarrow(id, 29);
    }
}

bool NetworkViewID::Read(RakNet::BitStream& stream)
{
    *this = NetworkViewID();
    // No form is shorter than 16 bits, so after this test the flags and the short fields can be
    // read without further checks.
    if (stream.GetNumberOfUnreadBits() < 16)
        return false;
    bool wide = false;
    stream.ReadBit(wide);
    bool allocated = false;
    if (wide)
    {
        bool sixtyFour = false;
        stream.ReadBit(sixtyFour);
        if (sixtyFour)
        {
            // Two of the 64 bits are consumed by now; the kind bit and the 61 skipped ones make up
            // the other 62.
            if (stream.GetNumberOfUnreadBits() < 62)
                return false;
            stream.ReadBit(allocated);
            kind = allocated ? kAllocated : kScene;
            stream.IgnoreBits(61);
            return true;
        }
        if (stream.GetNumberOfUnreadBits() < 30)
            return false;
        stream.ReadBit(allocated);
        if (allocated)
        {
            kind = kAllocated;
            return stream.ReadNarrow(id, 29);
        }
        kind = kScene;
        return stream.ReadNarrow(levelPrefix, 15) && stream.ReadNarrow(id, 14);
    }
    stream.ReadBit(allocated);
    if (allocated)
    {
        kind = kAllocated;
        return stream.ReadNarrow(id, 14);
    }
    kind = kScene;
    return stream.ReadNarrow(levelPrefix, 4) && stream.ReadNarrow(id, 10);
}
