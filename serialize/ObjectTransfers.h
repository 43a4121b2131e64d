#pragma once
#include "scene/Object.h"
#include "serialize/PPtrRemapVisitor.h"
#include "serialize/SafeReadVisitor.h"
#include "serialize/StreamReadVisitor.h"
#include "serialize/StreamWriteVisitor.h"
#include "serialize/TypeTreeGenerateVisitor.h"

// The object entry points of the six back ends for a class T: the write,
// read, remap and swapped read run T::Transfer; the type tree opens "Base"
// typed with the class name at the object's address; the safe read begins
// "Base" accepting any stored type.
namespace objecttransfer
{
template<class T, class Visitor>
void Plain(T& object, Visitor& transfer)
{
    object.T::template Transfer<Visitor>(transfer);
}

template<class T>
void GenerateTypeTree(T& object, TypeTreeGenerateVisitor& transfer)
{
    transfer.BeginTransfer("Base", T::GetClassStringStatic(), &object, 0);
    object.T::template Transfer<TypeTreeGenerateVisitor>(transfer);
    transfer.EndTransfer();
}

template<class T>
void SafeRead(T& object, SafeReadVisitor& transfer)
{
    ConversionFunction converter = nullptr;
    const int result = transfer.BeginTransfer("Base", T::GetClassStringStatic(), &converter, true);
    if (result == 0)
        return;
    if (result < 0)
    {
        if (converter != nullptr)
            converter(&object, transfer);
    }
    else
        object.T::template Transfer<SafeReadVisitor>(transfer);
    transfer.EndTransfer();
}
} // namespace objecttransfer

// In a class declaration.
#define QUARN_DECLARE_OBJECT_TRANSFERS                                                 \
    void VirtualTransferWrite(StreamWriteVisitor& transfer) override;                  \
    void VirtualTransferRead(StreamReadVisitor& transfer) override;                    \
    void VirtualTransferRemap(PPtrRemapVisitor& transfer) override;                    \
    void VirtualTransferGenerateTypeTree(TypeTreeGenerateVisitor& transfer) override;  \
    void VirtualTransferSwappedRead(SwappedStreamReadVisitor& transfer) override;      \
    void VirtualTransferSafeRead(SafeReadVisitor& transfer) override;

// In the class's source file.
#define QUARN_IMPLEMENT_OBJECT_TRANSFERS(Class)                                                                            \
    void Class::VirtualTransferWrite(StreamWriteVisitor& transfer) { objecttransfer::Plain(*this, transfer); }             \
    void Class::VirtualTransferRead(StreamReadVisitor& transfer) { objecttransfer::Plain(*this, transfer); }               \
    void Class::VirtualTransferRemap(PPtrRemapVisitor& transfer) { objecttransfer::Plain(*this, transfer); }               \
    void Class::VirtualTransferGenerateTypeTree(TypeTreeGenerateVisitor& transfer) { objecttransfer::GenerateTypeTree(*this, transfer); } \
    void Class::VirtualTransferSwappedRead(SwappedStreamReadVisitor& transfer) { objecttransfer::Plain(*this, transfer); } \
    void Class::VirtualTransferSafeRead(SafeReadVisitor& transfer) { objecttransfer::SafeRead(*this, transfer); }
