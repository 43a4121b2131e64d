/*
 * Turns the bits of a remote call into typed arguments, one per parameter and in parameter order.
 * Most kinds go through a StatePacker in plain form, while strings are read straight from the same
 * stream, so both move one shared read position. The first mismatch or failed read ends the whole
 * call with false.
 */
#include "net/legacy/RPCArguments.h"
#include "net/legacy/StatePacker.h"

bool ReadRPCArguments(RakNet::BitStream& stream, const std::vector<RPCParameter>& parameters,
                      std::vector<RPCArgument>& arguments)
{
    StatePacker packer(stream, true);
    arguments.clear();
    arguments.reserve(parameters.size());
    for (const RPCParameter& parameter : parameters)
    {
        if (parameter.kind == RPCParameterKind::kUnsupported)
            return false;
        // The argument is added before it is read, so after a failed read the last element may be
        // only partly filled.
        arguments.emplace_back();
        RPCArgument& argument = arguments.back();
        argument.kind = parameter.kind;
        switch (parameter.kind)
        {
        case RPCParameterKind::kBool: packer.Serialize(argument.boolValue); break;
        case RPCParameterKind::kInt:
        case RPCParameterKind::kNetworkPlayer: packer.Serialize(argument.intValue); break;
        // The tolerance has no effect here, because a packer without a new state reads values as
        // they are.
        case RPCParameterKind::kFloat: packer.Serialize(argument.floatValue, 0.0f); break;
        case RPCParameterKind::kString:
            if (!stream.ReadString(argument.text, kRPCMaxStringLength))
                return false;
            break;
        case RPCParameterKind::kViewID: packer.Serialize(argument.viewID); break;
        case RPCParameterKind::kVector3: packer.Serialize(argument.vector, 0.0f); break;
        case RPCParameterKind::kQuaternion: packer.Serialize(argument.rotation, 0.0f); break;
        case RPCParameterKind::kMessageInfo: break;
        case RPCParameterKind::kArray:
        {
            packer.Serialize(argument.count);
            if (!packer.IsOk() || argument.count < 0 || parameter.elementSize <= 0)
                return false;
            // Widened before multiplying: 1073741824 elements of 4 bytes make 4294967296, which
            // would wrap to 0 in 32 bits.
            const uint64_t size = static_cast<uint64_t>(argument.count) * static_cast<uint64_t>(parameter.elementSize);
            if (size * 8 > stream.GetNumberOfUnreadBits())
                return false;
            argument.bytes.resize(static_cast<size_t>(size));
            // An empty array is valid and reads no bytes after its count.
            if (size > 0 && !packer.SerializeBytes(argument.bytes.data(), static_cast<int>(size)))
                return false;
            break;
        }
        case RPCParameterKind::kUnsupported: return false;
        }
        if (!packer.IsOk())
            return false;
    }
    return true;
}
