#include "render/mesh/MeshFilter.h"
#include "serialize/SafeReadVisitor.h"

QUARN_IMPLEMENT_OBJECT_TRANSFERS(MeshFilter)

void MeshFilter::InitializeClass()
{
    RegisterAllowNameConversion("MeshFilter", "m_LodMesh", "m_Mesh");
}
