/*
 * Records which mesh channel feeds which program input as a shader declares it, and turns the
 * record into run-time assignments. Bind fills the table and both masks, Merge lays a second
 * record over the first, and ToChannelAssigns reads the result out. A source can be marked as used
 * without having a target.
 */
#include "render/shaders/lumaform/ChannelBindings.h"
#include "core/utility/StringUtility.h"
#include "render/shaders/lumaform/LumaformParseState.h"
#include "render/shaders/lumaform/ShaderErrors.h"

ChannelBindings::ChannelBindings() : targetMask(0), sourceMask(0)
{
    for (int32_t& source : sources)
        source = -1;
}

bool IsValidChannelBinding(int source, int target, ShaderErrors* errors)
{
    if (target == -1)
        return true;
    // Generic attributes take any source.
    if (target >= 12 && target < kShaderInputCount)
        return true;
    // Normal and colour change places between the two numberings, so source 1 goes to target 2 and
    // source 2 to target 1.
    if ((source == 0 && target == 0) || (source == 1 && target == 2) || (source == 2 && target == 1))
        return true;
    if (source >= 3 && source <= 7 && target >= 3 && target <= 11)
        return true;
    if (errors != nullptr)
        errors->AddShaderError(FormatString("Invalid channel binding (%d to %d)", source, target), GetLumaformParseState().line, false);
    return false;
}

bool ChannelBindings::Bind(int source, int target, bool validate, ShaderErrors* errors)
{
    if (validate && !IsValidChannelBinding(source, target, errors))
        return false;
    // Sources and targets outside the tables (a name no channel has gives -1)
    // set no bit and store nothing.
    if (target >= 0 && target < kShaderInputCount)
    {
        sources[target] = source;
        targetMask |= 1u << target;
    }
    if (source >= 0 && source < 32)
        sourceMask |= 1u << source;
    return true;
}

void ChannelBindings::Merge(const ChannelBindings& other)
{
    for (int target = 0; target < kShaderInputCount; ++target)
    {
        if ((other.targetMask & (1u << target)) == 0)
            continue;
        sources[target] = other.sources[target];
        targetMask |= 1u << target;
        // Source bits are added but not cleared: if target 3 moves from source 3 to source 4, both
        // bits stay set in sourceMask.
        if (other.sources[target] >= 0 && other.sources[target] < 32)
            sourceMask |= 1u << other.sources[target];
    }
}

ChannelAssigns ChannelBindings::ToChannelAssigns() const
{
    ChannelAssigns assigns;
    for (int target = 0; target < kShaderInputCount; ++target)
        if (sources[target] != -1)
            assigns.Bind(sources[target], target);
    // Sources marked used without a target of their own.
    for (int source = 0; source < 32; ++source)
        if ((sourceMask >> source) & 1)
            assigns.Bind(source, -1);
    return assigns;
}
