#include "render/mesh/MeshRenderer.h"

QUARN_IMPLEMENT_OBJECT_TRANSFERS(MeshRenderer)
