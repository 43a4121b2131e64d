#pragma once
// The arguments of a remote procedure call as read from its bit stream, by
// the kinds of the receiving script method's parameters. Reading is separate
// from the managed side so that outside data meets only plain code: every
// array count is checked against the bits that remain before anything is
// allocated.
#include "core/math/Quaternion.h"
#include "core/math/Vector3.h"
#include "net/legacy/NetworkViewID.h"
#include "platform/raknet/BitStream.h"
#include <cstdint>
#include <string>
#include <vector>

enum class RPCParameterKind : uint8_t
{
    kBool,
    kInt,
    kFloat,
    kString,
    kNetworkPlayer,
    kViewID,
    kVector3,
    kQuaternion,
    // Nothing read: filled from the message itself.
    kMessageInfo,
    // int32 element count, then count x element size bytes.
    kArray,
    // Any other type: the call does not match.
    kUnsupported,
};

struct RPCParameter
{
    RPCParameterKind kind = RPCParameterKind::kUnsupported;
    // Arrays: the size of one element in its native layout.
    int elementSize = 0;
};

struct RPCArgument
{
    RPCParameterKind kind = RPCParameterKind::kUnsupported;
    bool boolValue = false;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    Vector3f vector{0, 0, 0};
    Quaternionf rotation{0, 0, 0, 1};
    NetworkViewID viewID;
    // Strings as UTF-8.
    std::string text;
    // Arrays: the element count and the elements' bytes.
    int32_t count = 0;
    std::vector<char> bytes;
};

// The longest string argument, in characters.
const unsigned int kRPCMaxStringLength = 4096;

// Reads one argument per parameter, in order. False when a parameter does
// not match or a read fails (arguments read so far are kept).
bool ReadRPCArguments(RakNet::BitStream& stream, const std::vector<RPCParameter>& parameters,
                      std::vector<RPCArgument>& arguments);
