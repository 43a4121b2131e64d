/*
 * Checks the path file reader against its raw input, then exercises the spline code with whatever
 * nodes came out. The read must either reproduce the bytes or throw for a partial node; the spline
 * stage may throw managed exceptions, and its points are not compared with anything.
 */
#include "SplineFileFuzzEntry.h"
#include "game/frontend/Spline.h"
#include "tests/support/FuzzProcess.h"
#include <cstdlib>
#include <cstring>

namespace splinefilefuzz
{
void Require(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace splinefilefuzz

void SplineFileFuzzInitialize() { InitializeFuzzManagedRuntime(); }

int SplineFileFuzzOne(const uint8_t* data, size_t size)
{
    using namespace splinefilefuzz;
    using namespace Game;
    SplineFileFuzzInitialize();
    if (size < 1)
        return 0;
    const uint8_t selector = data[0];
    const size_t length = size - 1;
    auto* bytes = mrt::ArrayNewOf<uint8_t>(mrt::GetClass<uint8_t>(), int64_t(length));
    if (length != 0)
        std::memcpy(bytes->Items(), data + 1, length);
    Vector3List* nodes = nullptr;
    try
    {
        nodes = Spline::NodesFromBytes(bytes);
    }
    catch (const mrt::ManagedException&)
    {
        // An exception is allowed only for a partial node, such as 25 bytes; a length of 0 must
        // give an empty list.
        Require(length % 12 != 0);
        return 0;
    }
    Require(nodes != nullptr && length % 12 == 0 && size_t(nodes->size) == length / 12);
    // Bytes are compared, not floats, because a NaN coordinate would differ from itself.
    for (int32_t i = 0; i < nodes->size; ++i)
        Require(std::memcmp(&nodes->items->Items()[i], data + 1 + 12 * size_t(i), 12) == 0);
    if ((selector & 1) == 0 || nodes->size < 2)
        return 0;
    try
    {
        Spline* spline = Spline::New(nodes, (selector & 2) != 0);
        if ((selector & 4) != 0)
            spline->ClosePath();
        spline->BuildPath();
        for (float fraction : {0.0f, 0.25f, 0.5f, 1.0f})
        {
            spline->GetPointOnPath(fraction);
            spline->GetPoint(fraction);
        }
        spline->LastNode();
    }
    catch (const mrt::ManagedException&)
    {
    }
    return 0;
}
