#pragma once
// Writes and reads the values of a network view's state. In delta form
// (with a new-state vector) each value is compared with the same value of
// the old state and costs one bit when unchanged; every value is recorded
// in the new state in a fixed-size form (bool and uint8 1 byte, int32 and
// float 4, view ID 12), so that it can be the base of the next delta. In
// plain form values are written as they are.
#include "core/math/Quaternion.h"
#include "core/math/Vector3.h"
#include "net/legacy/NetworkViewID.h"
#include "platform/raknet/BitStream.h"
#include <cstdint>
#include <vector>

class StatePacker
{
public:
    StatePacker(RakNet::BitStream& stream, std::vector<char>* newState, const char* oldState, int oldSize,
                bool reading);
    StatePacker(RakNet::BitStream& stream, bool reading);

    void Serialize(bool& value);
    void Serialize(uint8_t& value);
    void Serialize(int32_t& value);
    void Serialize(float& value, float tolerance);
    void Serialize(Vector3f& value, float tolerance);
    void Serialize(Quaternionf& value, float tolerance);
    void Serialize(NetworkViewID& value);
    // Reading only: length bytes straight from the stream.
    bool SerializeBytes(char* data, int length);

    bool IsReading() const { return m_Reading; }
    bool IsWriting() const { return !m_Reading; }
    bool HasChanged() const { return m_Changed; }
    bool IsOk() const { return m_Ok; }
    RakNet::BitStream& GetStream() { return m_Stream; }

private:
    template<class T>
    T ReadOld();
    template<class T>
    void Record(const T& value);
    // Delta form: one bit, then the value when the bit is 1.
    template<class T>
    void SerializeChangeable(T& value, bool same);
    // Without state buffers: the value as it is. True when done so.
    template<class T>
    bool SerializePlain(T& value);
    // A value sent in the delta form whenever it differs from the old one.
    template<class T>
    void SerializeExact(T& value);

    RakNet::BitStream& m_Stream;
    int m_ReadPosition = 0;
    const char* m_OldState = nullptr;
    int m_OldSize = 0;
    std::vector<char>* m_NewState = nullptr;
    int m_WritePosition = 0;
    bool m_Changed = false;
    bool m_Reading = false;
    bool m_Ok = true;
};
