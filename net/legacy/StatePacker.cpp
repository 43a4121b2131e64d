/*
 * Moves values between variables and a bit stream, with one Serialize call per value for both
 * directions. In delta form ReadOld takes the base value from the old state, SerializeChangeable
 * sends or reads the change, and Record appends the result to the new state. Old values are found
 * by position alone, so writer and reader must make the same calls in the same order and start
 * from the same old state. A failed read clears m_Ok for good, so callers can check IsOk after a
 * run of values.
 */
#include "net/legacy/StatePacker.h"
#include <cmath>
#include <cstring>

namespace
{
// The fixed-size records of the state buffers.
struct ViewIDRecord
{
    int32_t levelPrefix;
    int32_t id;
    int32_t kind;
};

// The record exists only in the state buffers; in the stream an ID goes through its own Write and
// Read.
ViewIDRecord ToRecord(const NetworkViewID& id)
{
    return ViewIDRecord{static_cast<int32_t>(id.levelPrefix), static_cast<int32_t>(id.id),
                        static_cast<int32_t>(id.kind)};
}

NetworkViewID FromRecord(const ViewIDRecord& record)
{
    return NetworkViewID{static_cast<uint32_t>(record.levelPrefix), static_cast<uint32_t>(record.id),
                         static_cast<uint32_t>(record.kind)};
}

template<class T>
bool WriteValue(RakNet::BitStream& stream, const T& value)
{
    stream.Write(value);
    return true;
}
// This overload is preferred to the template for view IDs, so they are not written as raw memory.
bool WriteValue(RakNet::BitStream& stream, const NetworkViewID& value)
{
    value.Write(stream);
    return true;
}
template<class T>
bool ReadValue(RakNet::BitStream& stream, T& value)
{
    return stream.Read(value);
}
bool ReadValue(RakNet::BitStream& stream, NetworkViewID& value)
{
    return value.Read(stream);
}
} // namespace

StatePacker::StatePacker(RakNet::BitStream& stream, std::vector<char>* newState, const char* oldState, int oldSize,
                         bool reading)
    : m_Stream(stream), m_OldState(oldState), m_OldSize(oldState == nullptr ? 0 : oldSize), m_NewState(newState),
      m_Reading(reading)
{
    // The new state is rebuilt from nothing. oldState must not point into this vector, because the
    // appended values would overwrite or move the bytes still to be compared.
    if (m_NewState != nullptr)
        m_NewState->clear();
}

StatePacker::StatePacker(RakNet::BitStream& stream, bool reading) : m_Stream(stream), m_Reading(reading) {}

template<class T>
T StatePacker::ReadOld()
{
    T value{};
    // Past the end of the old state, or without one, the base is a zero value. A first delta
    // therefore still spends only one bit on an int32 of 0.
    if (m_OldState != nullptr && m_ReadPosition >= 0 &&
        static_cast<size_t>(m_ReadPosition) + sizeof(T) <= static_cast<size_t>(m_OldSize))
        std::memcpy(&value, m_OldState + m_ReadPosition, sizeof(T));
    // The position moves on even when nothing was read, which keeps later values aligned with
    // their places in the old state.
    m_ReadPosition += static_cast<int>(sizeof(T));
    return value;
}

template<class T>
void StatePacker::Record(const T& value)
{
    if (m_NewState == nullptr)
        return;
    const char* bytes = reinterpret_cast<const char*>(&value);
    m_NewState->insert(m_NewState->end(), bytes, bytes + sizeof(T));
    m_WritePosition += static_cast<int>(sizeof(T));
}

template<class T>
void StatePacker::SerializeChangeable(T& value, bool same)
{
    // value holds the new value when writing and the old one when reading.
    if (!m_Reading)
    {
        if (same)
            m_Stream.Write0();
        else
        {
            m_Stream.Write1();
            WriteValue(m_Stream, value);
            m_Changed = true;
        }
        return;
    }
    bool present = false;
    if (!m_Stream.ReadBit(present))
    {
        m_Ok = false;
        return;
    }
    if (!present)
        return;
    // Read into a copy, so that a failed read leaves the old value in place.
    T read = value;
    if (ReadValue(m_Stream, read))
    {
        value = read;
        m_Changed = true;
    }
    else
        m_Ok = false;
}

template<class T>
bool StatePacker::SerializePlain(T& value)
{
    // The missing new state alone selects plain form, even if an old state was given.
    if (m_NewState != nullptr)
        return false;
    // The read stands first in the condition so that it still runs after an earlier failure; m_Ok
    // cannot turn true again.
    if (m_Reading)
        m_Ok = ReadValue(m_Stream, value) && m_Ok;
    else
    {
        WriteValue(m_Stream, value);
        m_Changed = true;
    }
    return true;
}

template<class T>
void StatePacker::SerializeExact(T& value)
{
    if (SerializePlain(value))
        return;
    T old = ReadOld<T>();
    if (m_Reading)
    {
        // When reading, the second argument is not looked at, as the bit in the stream decides.
        SerializeChangeable(old, true);
        value = old;
    }
    else
        SerializeChangeable(value, value == old);
    Record(value);
}

void StatePacker::Serialize(bool& value)
{
    if (m_NewState == nullptr)
    {
        if (m_Reading)
            m_Ok = m_Stream.ReadBit(value) && m_Ok;
        else
        {
            m_Stream.WriteBit(value);
            m_Changed = true;
        }
        return;
    }
    // A bool needs no change flag: its own bit costs as much, so it is written every time and the
    // old value serves to detect a change and to stand in for a failed read.
    const bool old = ReadOld<char>() != 0;
    if (m_Reading)
    {
        bool read = old;
        if (!m_Stream.ReadBit(read))
        {
            m_Ok = false;
            read = old;
        }
        m_Changed = m_Changed || read != old;
        value = read;
    }
    else
    {
        m_Stream.WriteBit(value);
        m_Changed = m_Changed || value != old;
    }
    Record<char>(value ? 1 : 0);
}

void StatePacker::Serialize(uint8_t& value) { SerializeExact(value); }

void StatePacker::Serialize(int32_t& value) { SerializeExact(value); }

void StatePacker::Serialize(float& value, float tolerance)
{
    if (SerializePlain(value))
        return;
    float old = ReadOld<float>();
    if (m_Reading)
    {
        SerializeChangeable(old, true);
        value = old;
        Record(value);
        return;
    }
    // Within the tolerance the old value stays the base, so a slow drift
    // adds up until it is sent.
    const bool same = std::fabs(value - old) <= tolerance;
    // With a tolerance of 0.1 and a base of 1.0, a value of 1.06 costs one bit and 1.0 is recorded
    // again; a following 1.12 differs by 0.12 and is sent. Recording the sent value, not the
    // current one, keeps the writer's base equal to the reader's. A NaN difference fails the
    // comparison and is sent.
    float sent = same ? old : value;
    SerializeChangeable(sent, same);
    Record(sent);
}

void StatePacker::Serialize(Vector3f& value, float tolerance)
{
    // Each component has its own flag and base, so a move along one axis sends three bits and one
    // float.
    Serialize(value.x, tolerance);
    Serialize(value.y, tolerance);
    Serialize(value.z, tolerance);
}

void StatePacker::Serialize(Quaternionf& value, float tolerance)
{
    Serialize(value.x, tolerance);
    Serialize(value.y, tolerance);
    Serialize(value.z, tolerance);
    Serialize(value.w, tolerance);
}

void StatePacker::Serialize(NetworkViewID& value)
{
    if (SerializePlain(value))
        return;
    NetworkViewID old = FromRecord(ReadOld<ViewIDRecord>());
    if (m_Reading)
    {
        SerializeChangeable(old, true);
        value = old;
    }
    else
        SerializeChangeable(value, value == old);
    Record(ToRecord(value));
}

bool StatePacker::SerializeBytes(char* data, int length)
{
    // Raw bytes have no delta form and are never recorded in the new state. A call while writing
    // or with a negative length returns false but leaves m_Ok as it was.
    if (!m_Reading || length < 0)
        return false;
    if (!m_Stream.ReadBytes(data, static_cast<unsigned int>(length)))
    {
        m_Ok = false;
        return false;
    }
    return true;
}
