#include "core/math/ColorSpace.h"

namespace
{
ActiveColorSpaceSource g_ActiveColorSpaceSource = nullptr;
}

int GetActiveColorSpace()
{
    return g_ActiveColorSpaceSource != nullptr ? g_ActiveColorSpaceSource() : -1;
}

void SetActiveColorSpaceSource(ActiveColorSpaceSource source)
{
    g_ActiveColorSpaceSource = source;
}
