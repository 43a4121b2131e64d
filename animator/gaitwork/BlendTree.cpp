/*
 * Turns parameter values into a list of weighted clips and one blended duration. EvaluateBlendTree
 * walks the nodes in index order: a blend node reads its parameters, gets its children's weights
 * from the method for its blend type and passes them on multiplied by its own weight, while a clip
 * node with a positive weight becomes an output leaf. The per-child arrays of the workspace are
 * reused for each node, so their contents must be consumed before the next node is handled. Input,
 * output and workspace are created beforehand and go back to the allocator they came from.
 */
#include "animator/gaitwork/BlendTree.h"
#include "animator/gaitwork/Angles.h"
#include "animator/gaitwork/MuscleClip.h"
#include <algorithm>
#include <cmath>
#include <new>

namespace gaitwork
{
namespace
{

// Returns raw memory without running constructors, so the callers fill each element. A count of 0
// gives null, which the destroy functions check for.
template<class T>
T* NewArray(uint32_t count, memory::Allocator& alloc)
{
    if (count == 0)
        return nullptr;
    return static_cast<T*>(alloc.Allocate(sizeof(T) * count, 4));
}

// Weight of child i of a 1D node at x (already clamped to the thresholds).
// Where several children share a threshold that x sits on, the whole weight
// goes to the first of them.
float Weight1D(const float* t, uint32_t n, uint32_t i, float x)
{
    // Thresholds must ascend. With 0, 1 and 3 at x = 1.5, child 0 gets 0, child 1 gets (1.5 - 3) /
    // (1 - 3) = 0.75 and child 2 gets (1.5 - 1) / (3 - 1) = 0.25.
    if (x >= t[i])
    {
        if (x == t[i] && i > 0 && t[i - 1] == t[i])
            return 0.0f;
        if (i + 1 == n)
            return 1.0f;
        if (x > t[i + 1])
            return 0.0f;
        // Here x equals both thresholds and this is the first child of the group. Returning now
        // avoids 0 / 0 in the ramp below.
        if (t[i] == t[i + 1])
            return 1.0f;
        return (x - t[i + 1]) / (t[i] - t[i + 1]);
    }
    if (i == 0)
        return 1.0f;
    if (t[i - 1] > x)
        return 0.0f;
    // The threshold below is at most x and this one is above it, so the divisor is positive.
    return (x - t[i - 1]) / (t[i] - t[i - 1]);
}

void Weights1D(const Blend1dDataConstant& data, uint32_t n, float* weights, float x)
{
    const float* t = data.m_ChildThresholdArray.Get();
    // Children without a threshold are not written and keep the weight the caller set.
    n = std::min(n, data.m_ChildCount);
    if (n == 0 || t == nullptr)
        return;
    // Beyond either end the outermost threshold counts: with 0, 1 and 3, an x of 5 becomes 3 and
    // the last child gets the whole weight.
    x = std::min(std::max(x, t[0]), t[n - 1]);
    for (uint32_t i = 0; i < n; ++i)
        weights[i] = Weight1D(t, n, i, x);
}

// Finds the child closest in direction on each side of the sample and blends those two with the
// child at the origin, as weights within a triangle.
void WeightsSimpleDirectional(const Blend2dDataConstant& data, uint32_t n, float* weights, float x, float y)
{
    const float* p = data.m_ChildPositionArray.Get();
    for (uint32_t i = 0; i < n; ++i)
        weights[i] = 0.0f;
    if (n == 0 || p == nullptr)
        return;
    if (n == 1)
    {
        weights[0] = 1.0f;
        return;
    }
    // A sample at the origin has no direction. A child placed there takes everything; otherwise
    // all children share equally.
    if (x == 0.0f && y == 0.0f)
    {
        for (uint32_t i = 0; i < n; ++i)
            if (p[2 * i] == 0.0f && p[2 * i + 1] == 0.0f)
            {
                weights[i] = 1.0f;
                return;
            }
        for (uint32_t i = 0; i < n; ++i)
            weights[i] = 1.0f / float(n);
        return;
    }
    int32_t centre = -1, left = -1, right = -1;
    float bestLeft = -100000.0f, bestRight = -100000.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        const float px = p[2 * i], py = p[2 * i + 1];
        if (px == 0.0f && py == 0.0f)
        {
            // A second child at the origin ends the search with all weights at 0, so the node
            // passes nothing on.
            if (centre >= 0)
            {
                for (uint32_t k = 0; k < n; ++k)
                    weights[k] = 0.0f;
                return;
            }
            centre = int32_t(i);
            continue;
        }
        const float length = std::sqrt(px * px + py * py);
        const float ux = px / length, uy = py / length;
        // The sample's length is the same for each child, so the largest projection on a child's
        // unit direction marks the smallest angle.
        const float o = ux * x + uy * y;
        // The sign of the cross product picks the side. A child exactly in line with the sample,
        // or opposite to it, counts as right.
        if (ux * y - uy * x > 0.0f)
        {
            if (o > bestLeft)
            {
                bestLeft = o;
                left = int32_t(i);
            }
        }
        else if (o > bestRight)
        {
            bestRight = o;
            right = int32_t(i);
        }
    }
    float g = 1.0f;
    const bool pair = left >= 0 && right >= 0;
    const float det = pair ? p[2 * left] * p[2 * right + 1] - p[2 * left + 1] * p[2 * right] : 0.0f;
    // Two candidates on one line through the origin span no triangle: the
    // weight stays with the centre (or is shared) instead of dividing by 0.
    if (pair && det != 0.0f)
    {
        const float lx = p[2 * left], ly = p[2 * left + 1];
        const float rx = p[2 * right], ry = p[2 * right + 1];
        // Solves sample = a * left + b * right. With left (1, 0), right (0, 1) and the sample
        // (0.25, 0.5), det is 1, a is 0.25, b is 0.5 and 0.25 remains for the centre.
        float a = (ry * x - rx * y) / det;
        float b = (lx * y - ly * x) / det;
        g = 1.0f - a - b;
        // The sample lies beyond the line between the two children. Here a + b is above 1, so the
        // division is sound: 1 and 1 become 0.5 each.
        if (g < 0.0f)
        {
            g = 0.0f;
            const float sum = a + b;
            a /= sum;
            b /= sum;
        }
        else if (g > 1.0f)
        {
            g = 1.0f;
            a = b = 0.0f;
        }
        weights[left] = a;
        weights[right] = b;
    }
    // Without a centre child the remainder is shared by all children, including the two chosen
    // ones. In the example above, with just those two, they end at 0.375 and 0.625, which still
    // add up to 1.
    if (centre >= 0)
        weights[centre] = g;
    else
        for (uint32_t i = 0; i < n; ++i)
            weights[i] += g / float(n);
}

bool AtOrigin(const float* p, uint32_t i)
{
    return p[2 * i] == 0.0f && p[2 * i + 1] == 0.0f;
}

// Compares the sample with each child by angle and magnitude, then lets the child's neighbours cut
// its weight down. The results are normalised to a sum of 1.
void WeightsFreeformDirectional(const Blend2dDataConstant& data, uint32_t n, float* weights, BlendAngleMagnitude* pairs,
                                float x, float y)
{
    const float* p = data.m_ChildPositionArray.Get();
    const float* magnitudes = data.m_ChildMagnitudeArray.Get();
    const float* pairVectors = data.m_ChildPairVectorArray.Get();
    const float* pairInverse = data.m_ChildPairAvgMagInvArray.Get();
    const BlendNeighbourList* neighbours = data.m_ChildNeighborListArray.Get();
    if (n == 0 || p == nullptr)
        return;
    const bool origin = x == 0.0f && y == 0.0f;
    const float r = std::sqrt(x * x + y * y);
    for (uint32_t i = 0; i < n; ++i)
    {
        pairs[i].m_Magnitude = r - (magnitudes != nullptr ? magnitudes[i] : 0.0f);
        float angle = 0.0f;
        // The angle stays 0 when the sample or the child is at the origin: it has no meaning
        // there, and the cosine would divide by 0.
        if (!origin && !AtOrigin(p, i))
        {
            const float px = p[2 * i], py = p[2 * i + 1];
            const float c = (px * x + py * y) / (r * std::sqrt(px * px + py * py));
            // Rounding can push the cosine just past 1 or -1, where acos gives NaN. The sign is
            // then set by the side the sample lies on.
            angle = std::acos(std::min(std::max(c, -1.0f), 1.0f));
            if (px * y - py * x < 0.0f)
                angle = -angle;
        }
        pairs[i].m_Angle = angle;
    }
    float sum = 0.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        const float k = std::trunc(std::fabs(pairs[i].m_Angle));
        float v = 1.0f - k / kPi;
        const uint32_t count = neighbours != nullptr ? neighbours[i].m_Count : 0;
        const uint32_t* list = count != 0 ? neighbours[i].m_NeighbourArray.Get() : nullptr;
        for (uint32_t l = 0; l < count && pairVectors != nullptr && pairInverse != nullptr; ++l)
        {
            const uint32_t j = list[l];
            if (j >= n)
                continue;
            // The pair tables are square with a stride of n: for n = 4, child 1 against child 2 is
            // entry 9. So n must equal the count the tables were laid out for.
            const uint32_t e = i + j * n;
            const float ex = pairVectors[2 * e], ey = pairVectors[2 * e + 1];
            // A pair with a child at the origin has no angle of its own, so the sample's angle to
            // the other child stands in for it. If the pair has no angle between its children, or
            // the sample is at the origin, the angular part does not depend on the sample.
            float a = ex, b = pairs[i].m_Angle;
            if (AtOrigin(p, i))
                a = pairs[j].m_Angle;
            else if (AtOrigin(p, j))
                a = pairs[i].m_Angle;
            else if (ex == 0.0f || origin)
                b = ex;
            // Projects the sample's offset from child i on the pair vector. The result is 1 at the
            // child and falls to 0 where the offset equals that vector.
            const float h = 1.0f - (a * b + ey * (pairInverse[e] * pairs[i].m_Magnitude)) / (a * a + ey * ey);
            if (h <= 0.0f)
            {
                v = 0.0f;
                break;
            }
            // The most restrictive neighbour decides, which is why the loop can stop as soon as
            // one gives 0.
            v = std::min(v, h);
        }
        weights[i] = v;
        sum += v;
    }
    for (uint32_t i = 0; i < n; ++i)
        weights[i] = sum > 0.0f ? weights[i] / sum : 1.0f / float(n);
}

// The same neighbour scheme in plain x and y. It needs no special case for the origin, because
// offsets are used instead of angles.
void WeightsFreeformCartesian(const Blend2dDataConstant& data, uint32_t n, float* weights, BlendAngleMagnitude* pairs,
                              float x, float y)
{
    const float* p = data.m_ChildPositionArray.Get();
    const float* pairVectors = data.m_ChildPairVectorArray.Get();
    const float* pairInverse = data.m_ChildPairAvgMagInvArray.Get();
    const BlendNeighbourList* neighbours = data.m_ChildNeighborListArray.Get();
    if (n == 0 || p == nullptr)
        return;
    for (uint32_t i = 0; i < n; ++i)
    {
        // The shared pair record is reused here: its angle field holds the x offset and its
        // magnitude field the y offset.
        pairs[i].m_Angle = x - p[2 * i];
        pairs[i].m_Magnitude = y - p[2 * i + 1];
    }
    float sum = 0.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        float v = 1.0f;
        const uint32_t count = neighbours != nullptr ? neighbours[i].m_Count : 0;
        const uint32_t* list = count != 0 ? neighbours[i].m_NeighbourArray.Get() : nullptr;
        for (uint32_t l = 0; l < count && pairVectors != nullptr && pairInverse != nullptr; ++l)
        {
            const uint32_t j = list[l];
            if (j == i || j >= n)
                continue;
            const uint32_t e = i + j * n;
            const float dot = pairs[i].m_Angle * pairVectors[2 * e] + pairs[i].m_Magnitude * pairVectors[2 * e + 1];
            // For a pair vector (2, 0) with inverse 0.25, an offset of (0.5, 0) gives a dot
            // product of 1 and h = 0.75.
            const float h = 1.0f - pairInverse[e] * dot;
            if (h < 0.0f)
            {
                v = 0.0f;
                break;
            }
            v = std::min(v, h);
        }
        weights[i] = v;
        sum += v;
    }
    // With every weight at 0 the children share the weight, as the
    // directional method does.
    for (uint32_t i = 0; i < n; ++i)
        weights[i] = sum > 0.0f ? weights[i] / sum : 1.0f / float(n);
}
} // namespace

BlendTreeInput* CreateBlendTreeInput(memory::Allocator& alloc)
{
    return new (alloc.Allocate(sizeof(BlendTreeInput), alignof(BlendTreeInput))) BlendTreeInput();
}

// Only the block itself is freed; the parameters and values it points to are left alone.
void DestroyBlendTreeInput(BlendTreeInput* input, memory::Allocator& alloc)
{
    if (input != nullptr)
        alloc.Deallocate(input);
}

BlendTreeOutput* CreateBlendTreeOutput(uint32_t leafCount, memory::Allocator& alloc)
{
    BlendTreeOutput* output = new (alloc.Allocate(sizeof(BlendTreeOutput), alignof(BlendTreeOutput))) BlendTreeOutput();
    output->m_LeafCount = leafCount;
    output->m_Leaves = NewArray<BlendTreeLeaf>(leafCount, alloc);
    // Clip ID 0 is just a start value: EvaluateBlendTree marks all leaves with kNoClip before it
    // writes any.
    for (uint32_t i = 0; i < leafCount; ++i)
        output->m_Leaves[i] = BlendTreeLeaf{0.0f, 0u, 1.0f, 0u, 0.0f};
    return output;
}

void DestroyBlendTreeOutput(BlendTreeOutput* output, memory::Allocator& alloc)
{
    if (output == nullptr)
        return;
    if (output->m_Leaves != nullptr)
        alloc.Deallocate(output->m_Leaves);
    alloc.Deallocate(output);
}

// One count sizes both the per-node and the per-child arrays. It should cover the node count and
// the largest child count, since the evaluation ignores whatever lies beyond it.
BlendTreeWorkspace* CreateBlendTreeWorkspace(uint32_t count, memory::Allocator& alloc)
{
    BlendTreeWorkspace* workspace =
        new (alloc.Allocate(sizeof(BlendTreeWorkspace), alignof(BlendTreeWorkspace))) BlendTreeWorkspace();
    workspace->m_Count = count;
    workspace->m_NodeWeights = NewArray<float>(count, alloc);
    workspace->m_ChildWeights = NewArray<float>(count, alloc);
    workspace->m_ChildInts = NewArray<int32_t>(count, alloc);
    workspace->m_ChildPairs = NewArray<BlendAngleMagnitude>(count, alloc);
    for (uint32_t i = 0; i < count; ++i)
    {
        workspace->m_NodeWeights[i] = 0.0f;
        workspace->m_ChildWeights[i] = 0.0f;
        workspace->m_ChildInts[i] = 0;
        workspace->m_ChildPairs[i] = BlendAngleMagnitude{0.0f, 0.0f};
    }
    return workspace;
}

void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, memory::Allocator& alloc)
{
    if (workspace == nullptr)
        return;
    for (void* p : {static_cast<void*>(workspace->m_NodeWeights), static_cast<void*>(workspace->m_ChildWeights),
                    static_cast<void*>(workspace->m_ChildInts), static_cast<void*>(workspace->m_ChildPairs)})
        if (p != nullptr)
            alloc.Deallocate(p);
    alloc.Deallocate(workspace);
}

// Reads a parameter of any supported type as a float. On failure it returns false and leaves value
// untouched, so callers set their fallback first.
bool ReadBlendParameter(const ValueArrayConstant* parameters, const ValueArray* values, uint32_t id, float& value)
{
    const int32_t found = FindValueIndexByID(parameters, id);
    if (found < 0 || values == nullptr)
        return false;
    // The ID leads to a record, and the record's index is a position within the array of its own
    // type, hence the separate bound check per type.
    const ValueConstant& record = parameters->m_ValueArray.Get()[found];
    switch (record.m_Type)
    {
    case kFloatType:
        if (record.m_Index >= values->m_FloatCount)
            return false;
        value = values->m_FloatValues.Get()[record.m_Index];
        return true;
    case kIntType:
        if (record.m_Index >= values->m_IntCount)
            return false;
        value = float(values->m_IntValues.Get()[record.m_Index]);
        return true;
    // Booleans and triggers read as 1 or 0. Reading a trigger does not reset it here.
    case kBoolType:
    case kTriggerType:
        if (record.m_Index >= values->m_BoolCount)
            return false;
        value = values->m_BoolValues.Get()[record.m_Index] ? 1.0f : 0.0f;
        return true;
    default:
        return false;
    }
}

// Writes only the entries that its data covers, and none for a direct or unknown blend type. The
// caller must therefore zero childWeights beforehand.
void ComputeBlendChildWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* childWeights,
                              float x, float y)
{
    const uint32_t n = std::min(node.m_ChildCount, workspace.m_Count);
    switch (node.m_BlendType)
    {
    case kBlend1D:
        if (const Blend1dDataConstant* data = node.m_Blend1dData.Get())
            Weights1D(*data, n, childWeights, x);
        break;
    case kBlend2DSimpleDirectional:
        if (const Blend2dDataConstant* data = node.m_Blend2dData.Get())
            WeightsSimpleDirectional(*data, std::min(n, data->m_ChildPositionCount), childWeights, x, y);
        break;
    case kBlend2DFreeformDirectional:
        if (const Blend2dDataConstant* data = node.m_Blend2dData.Get())
            WeightsFreeformDirectional(*data, std::min(n, data->m_ChildPositionCount), childWeights,
                                       workspace.m_ChildPairs, x, y);
        break;
    case kBlend2DFreeformCartesian:
        if (const Blend2dDataConstant* data = node.m_Blend2dData.Get())
            WeightsFreeformCartesian(*data, std::min(n, data->m_ChildPositionCount), childWeights,
                                     workspace.m_ChildPairs, x, y);
        break;
    default:
        break;
    }
}

// Needs each parent stored before its children, because a node's weight must be final when the
// loop reaches it.
void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeOutput& output,
                       BlendTreeWorkspace& workspace, const ClipMuscleConstant* const* clips, uint32_t firstLeaf)
{
    // Only the clip ID is reset, so a leaf that reads kNoClip may still hold old values in its
    // other fields.
    for (uint32_t i = 0; i < output.m_LeafCount; ++i)
        output.m_Leaves[i].m_ClipID = kNoClip;
    float duration = 0.0f;
    float weightSum = 0.0f;
    uint32_t written = 0, seen = 0;
    const uint32_t nodeCount = std::min(tree.m_NodeCount, workspace.m_Count);
    for (uint32_t k = 0; k < nodeCount; ++k)
        workspace.m_NodeWeights[k] = 0.0f;
    if (nodeCount != 0)
        workspace.m_NodeWeights[0] = 1.0f;
    const OffsetPtr<BlendTreeNodeConstant>* nodes = tree.m_NodeArray.Get();
    for (uint32_t k = 0; k < nodeCount; ++k)
    {
        const BlendTreeNodeConstant* node = nodes[k].Get();
        if (node == nullptr)
            continue;
        const float w = workspace.m_NodeWeights[k];
        if (node->m_ClipID != kNoClip)
        {
            if (w > 0.0f && written < output.m_LeafCount)
            {
                // The clip is looked up by the leaf's position in the tree, not by its output
                // slot. If the second of three leaves has weight 0, the outputs 0 and 1 use clips
                // 0 and 2 from firstLeaf on.
                const ClipMuscleConstant* clip = clips != nullptr ? clips[firstLeaf + seen] : nullptr;
                const float length = clip != nullptr ? clip->m_StopTime - clip->m_StartTime : 0.0f;
                // The leaf stores the reciprocal of the node's duration factor, or 1 for a factor
                // of 0. A clip of length 2 with factor 0.5 stores 2 and adds 1 times its weight to
                // the duration.
                output.m_Leaves[written] = BlendTreeLeaf{w, node->m_ClipID,
                                                         node->m_Duration != 0.0f ? 1.0f / node->m_Duration : 1.0f,
                                                         node->m_Mirror ? 1u : 0u, node->m_CycleOffset};
                duration += std::fabs(length * node->m_Duration) * w;
                weightSum += w;
                ++written;
            }
            // Counted for unweighted leaves too, which keeps the clip lookup aligned.
            ++seen;
            continue;
        }
        const uint32_t childCount = std::min(node->m_ChildCount, workspace.m_Count);
        if (childCount == 0)
            continue;
        float* childWeights = workspace.m_ChildWeights;
        // The array still holds the previous blend node's weights.
        for (uint32_t c = 0; c < childCount; ++c)
            childWeights[c] = 0.0f;
        if (node->m_BlendType == kBlendDirect)
        {
            const BlendDirectDataConstant* data = node->m_BlendDirectData.Get();
            const uint32_t* ids = data != nullptr ? data->m_ChildBlendEventIDArray.Get() : nullptr;
            float total = 0.0f;
            for (uint32_t c = 0; c < childCount && ids != nullptr && c < data->m_ChildCount; ++c)
            {
                float value = 0.0f;
                if (!ReadBlendParameter(input.m_Parameters, input.m_Values, ids[c], value))
                    value = 0.0f;
                childWeights[c] = std::max(value, 0.0f);
                total += value;
            }
            // Weights are scaled down but not up: 1 and 3 become 0.25 and 0.75, while 0.2 and 0.3
            // stay as they are.
            if (data != nullptr && data->m_NormalizedBlendValues && total > 1.0f)
                for (uint32_t c = 0; c < childCount; ++c)
                    childWeights[c] /= total;
        }
        else
        {
            // A parameter that is not found reads 0.
            float x = 0.0f, y = 0.0f;
            ReadBlendParameter(input.m_Parameters, input.m_Values, node->m_BlendEventID, x);
            if (node->m_BlendType != kBlend1D)
                ReadBlendParameter(input.m_Parameters, input.m_Values, node->m_BlendEventYID, y);
            ComputeBlendChildWeights(*node, workspace, childWeights, x, y);
        }
        const uint32_t* children = node->m_ChildIndices.Get();
        for (uint32_t c = 0; c < childCount && children != nullptr; ++c)
            if (children[c] < nodeCount && children[c] > k)
                workspace.m_NodeWeights[children[c]] = childWeights[c] * w;
    }
    if (weightSum != 0.0f)
    {
        // Makes the duration a true average when the weights fall short of 1: two leaves of length
        // 2 with weights 0.2 and 0.3 sum to 1, and 1 / 0.5 gives 2 again.
        if (weightSum < 1.0f)
            duration /= weightSum;
    }
    else
        duration = 1.0f;
    // Without a single weighted leaf this is 1.
    output.m_Duration = duration;
}
} // namespace gaitwork
