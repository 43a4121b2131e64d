#pragma once

// The six transfer back ends, as the object interface names them.
class StreamWriteVisitor;
template<bool kSwap>
class StreamReadVisitorT;
typedef StreamReadVisitorT<false> StreamReadVisitor;
typedef StreamReadVisitorT<true> SwappedStreamReadVisitor;
class PPtrRemapVisitor;
class TypeTreeGenerateVisitor;
class SafeReadVisitor;
