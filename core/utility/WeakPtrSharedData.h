#pragma once
#include "core/utility/ThreadSharedObject.h"

// The shared block behind weak pointers: the owner of an object and every
// weak pointer to it hold a reference; each derived class adds the pointer to
// the target that the owner sets and clears when the target goes away. The
// class is abstract: only the derived shared-data classes are made.
class WeakPtrSharedData : public ThreadSharedObject
{
public:
    explicit WeakPtrSharedData(MemLabelIdentifier label) : ThreadSharedObject(label) {}
    virtual ~WeakPtrSharedData() = 0;
};

inline WeakPtrSharedData::~WeakPtrSharedData() {}
