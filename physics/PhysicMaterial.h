#pragma once
#include "scene/Object.h"

// The physic material class is not registered in this build: no object of it
// can be loaded or made, so a reference to one (the physics manager's default
// material) always resolves to nothing and the defaults "without a material"
// apply. The declaration gives references their stored type name.
class PhysicMaterial : public Object
{
public:
    typedef Object Super;
    enum { kClassID = 134 };
    static const char* GetClassStringStatic() { return "PhysicMaterial"; }
};
