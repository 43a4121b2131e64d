#pragma once
#include <cstddef>
#include <cstdint>

namespace gaitwork
{
// Names of states, parameters, curves and bound attributes are known by the
// CRC-32 of their bytes (the core's CRC-32: reflected polynomial, register
// starting at all ones, complemented at the end). The empty name hashes to 0.
uint32_t NameHash(const char* bytes, size_t count);
// Over the bytes up to the terminator; null hashes like the empty name.
uint32_t NameHash(const char* name);

// Transform paths are hashed one component at a time in a running CRC
// register that is never complemented; 0xFFFFFFFF stands for the empty path.
constexpr uint32_t kEmptyPathRegister = 0xFFFFFFFFu;

// Continues a path by one component: "/" and then the name, or the name alone
// when the register stands for the empty path. A register that reaches
// 0xFFFFFFFF after a non-empty path is taken as the empty path too: stored
// path hashes were made this way.
uint32_t AppendPathHash(uint32_t previous, const char* name);

// The identifier of a path is the complement of its register; it equals the
// name hash of the whole path text.
inline uint32_t PathIdentifier(uint32_t pathRegister) { return ~pathRegister; }
} // namespace gaitwork
