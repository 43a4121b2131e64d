// Vertex transform, skinning and curve evaluation throughput. Each vector
// routine is measured next to a plain scalar loop doing the same work in the
// same run; compare the items_per_second (vertices or evaluations per second).
#include "core/math/AnimationCurve.h"
#include "core/math/SkinVertices.h"
#include "core/math/TransformVertices.h"
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace
{
const int kVertexCount = 10000;
const int kBoneCount = 64;

// One generator state serves the whole program, so the numbers a benchmark gets depend on which
// benchmarks ran before it. Their range does not change.
uint32_t s_Seed = 1;
// A linear congruential step that relies on unsigned wrap-around. The upper 24 bits, which a float
// holds exactly, are divided by 2^23 and shifted down, giving values from -1 up to just below 1.
// From seed 1 the state becomes 1015568748, the shifted value 3967065, and the result about
// -0.527.
float NextFloat()
{
    s_Seed = s_Seed * 1664525u + 1013904223u;
    return float(s_Seed >> 8) / float(1u << 23) - 1.0f;
}

Matrix4x4f TestMatrix()
{
    Matrix4x4f m;
    // The quaternion is normalized because its parts are not of unit length: their squares add up
    // to 0.95.
    m.SetTRS(Vector3f(1, 2, 3), Normalize(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f)), Vector3f(1.5f, 1.5f, 1.5f));
    return m;
}

// Scales the generator's output to the range from -10 to 10.
std::vector<float> RandomFloats(size_t count)
{
    std::vector<float> v(count);
    for (float& f : v)
        f = NextFloat() * 10.0f;
    return v;
}

std::vector<Matrix4x4f> Bones()
{
    std::vector<Matrix4x4f> bones(kBoneCount);
    // The fixed w of 2 keeps the quaternion's length at 2 or more, so Normalize never meets a zero
    // length whatever the random parts are.
    for (Matrix4x4f& b : bones)
        b.SetTRS(Vector3f(NextFloat(), NextFloat(), NextFloat()), Normalize(Quaternionf(NextFloat(), NextFloat(), NextFloat(), 2)),
                 Vector3f(1, 1, 1));
    return bones;
}

// ---- Transform table: position, normal, tangent and 8 copied bytes (stride 48) ----

const int kTableStride = 48; // position 0, normal 12, tangent 24, uv 40
// The output has the same size but another order, as the scalar loop writes it: position at 0,
// normal at 12, the 8 copied bytes at 24, tangent at 32 with its fourth component at 44.
const int kTableOutStride = 48;

void BM_TransformVerticesTable(benchmark::State& state)
{
    // A stride of 48 bytes is 12 floats, so this makes 120,000 floats for the 10,000 vertices.
    // Using floats as storage also gives the byte pointer below float alignment.
    const std::vector<float> input = RandomFloats(size_t(kVertexCount) * kTableStride / 4);
    std::vector<uint8_t> output(size_t(kVertexCount) * kTableOutStride);
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(input.data());
    const Matrix4x4f m = TestMatrix();
    // The table index is looked up once, ahead of the loop, so the measurement covers the routine
    // and an indirect call but not the selection.
    const int entry = GetTransformVerticesTableIndex(8, true, true, true);
    for (auto _ : state)
    {
        // The end pointer lies 480,000 bytes after the start. The copied bytes and the tangents
        // are passed as pointers into the first vertex, at offsets 40 and 24, and advance with the
        // same stride.
        TransformVerticesTable[entry](begin, begin + kVertexCount * kTableStride, begin + 40, m, output.data(), kTableStride, begin + 24);
        // Handing out the pointer and then clobbering memory makes the compiler treat the output
        // as read. Without the pair it could drop the stores as unused, above all in the scalar
        // loops.
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}
BENCHMARK(BM_TransformVerticesTable);

void BM_TransformVerticesScalarLoop(benchmark::State& state)
{
    const std::vector<float> input = RandomFloats(size_t(kVertexCount) * kTableStride / 4);
    std::vector<uint8_t> output(size_t(kVertexCount) * kTableOutStride);
    const Matrix4x4f m = TestMatrix();
    for (auto _ : state)
    {
        const float* in = input.data();
        uint8_t* out = output.data();
        for (int i = 0; i < kVertexCount; ++i, in += kTableStride / 4, out += kTableOutStride)
        {
            const Vector3f p = m.MultiplyPoint3(Vector3f(in[0], in[1], in[2]));
            const Vector3f n = m.MultiplyVector3(Vector3f(in[3], in[4], in[5]));
            const Vector3f t = m.MultiplyVector3(Vector3f(in[6], in[7], in[8]));
            std::memcpy(out, &p, 12);
            std::memcpy(out + 12, &n, 12);
            // Input floats 10 and 11 are the 8 bytes at offset 40 and move to offset 24. Float 9,
            // the tangent's fourth component, is carried over untransformed to offset 44.
            std::memcpy(out + 24, in + 10, 8);
            std::memcpy(out + 32, &t, 12);
            std::memcpy(out + 44, in + 9, 4);
        }
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}
BENCHMARK(BM_TransformVerticesScalarLoop);

void BM_TransformVerticesTablePositions(benchmark::State& state)
{
    const std::vector<float> input = RandomFloats(size_t(kVertexCount) * 3);
    std::vector<uint8_t> output(size_t(kVertexCount) * 12);
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(input.data());
    const Matrix4x4f m = TestMatrix();
    for (auto _ : state)
    {
        // Entry 0 is used for bare positions: input and output are both 12 bytes per vertex, so
        // the output buffer has room for nothing else, and no tangent pointer is given.
        TransformVerticesTable[0](begin, begin + kVertexCount * 12, begin, m, output.data(), 12, nullptr);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}
BENCHMARK(BM_TransformVerticesTablePositions);

void BM_TransformPositionsScalarLoop(benchmark::State& state)
{
    const std::vector<float> input = RandomFloats(size_t(kVertexCount) * 3);
    std::vector<float> output(size_t(kVertexCount) * 3);
    const Matrix4x4f m = TestMatrix();
    for (auto _ : state)
    {
        for (int i = 0; i < kVertexCount; ++i)
        {
            const Vector3f p = m.MultiplyPoint3(Vector3f(input[3 * i], input[3 * i + 1], input[3 * i + 2]));
            output[3 * i] = p.x;
            output[3 * i + 1] = p.y;
            output[3 * i + 2] = p.z;
        }
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}
BENCHMARK(BM_TransformPositionsScalarLoop);

// ---- Sprites ----

void BM_TransformSpriteVerticesNormalTangent(benchmark::State& state)
{
    const std::vector<float> input = RandomFloats(size_t(kVertexCount) * 5);
    // A sprite vertex grows from 20 bytes to 52: position 12, normal 12, colour 4, texture
    // coordinates 8 and tangent 16. Changing the format means changing the stride and the copies
    // in the scalar loop as well.
    std::vector<uint8_t> output(size_t(kVertexCount) * 52);
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(input.data());
    const Matrix4x4f m = TestMatrix();
    for (auto _ : state)
    {
        TransformSpriteVerticesNormalTangent(begin, begin + kVertexCount * 20, m, output.data(), 0xFF8040C0u);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}
BENCHMARK(BM_TransformSpriteVerticesNormalTangent);

void BM_TransformSpriteScalarLoop(benchmark::State& state)
{
    const std::vector<float> input = RandomFloats(size_t(kVertexCount) * 5);
    std::vector<uint8_t> output(size_t(kVertexCount) * 52);
    const Matrix4x4f m = TestMatrix();
    const uint32_t color = 0xFF8040C0u;
    for (auto _ : state)
    {
        const float* in = input.data();
        uint8_t* out = output.data();
        for (int i = 0; i < kVertexCount; ++i, in += 5, out += 52)
        {
            const Vector3f p = m.MultiplyPoint3(Vector3f(in[0], in[1], in[2]));
            // Normal and tangent come from the matrix alone, so they are the same for each vertex.
            // The tangent takes the first three matrix elements as they stand, without
            // normalizing, and a fixed fourth component of -1.
            const Vector3f n = -m.GetAxisZ();
            const float t[4] = {m[0], m[1], m[2], -1.0f};
            std::memcpy(out, &p, 12);
            std::memcpy(out + 12, &n, 12);
            std::memcpy(out + 24, &color, 4);
            std::memcpy(out + 28, in + 3, 8);
            std::memcpy(out + 36, t, 16);
        }
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}
BENCHMARK(BM_TransformSpriteScalarLoop);

// ---- Skinning, position-normal-tangent format (40-byte vertices) ----

struct SkinData
{
    // Members are initialised in declaration order, so the bones draw from the shared generator
    // before the vertices do. The constructor body then adds the influences, which use no random
    // numbers.
    std::vector<Matrix4x4f> bones = Bones();
    std::vector<float> input = RandomFloats(size_t(kVertexCount) * 10);
    std::vector<float> output = std::vector<float>(size_t(kVertexCount) * 10);
    std::vector<uint32_t> one;
    std::vector<TwoBoneInfluence> two;
    std::vector<BoneInfluence> four;

    SkinData()
    {
        for (int i = 0; i < kVertexCount; ++i)
        {
            one.push_back(uint32_t(i % kBoneCount));
            // The weights add up to 1. The second index never equals the first, since they differ
            // by 6i + 3, which is odd, and the bone count is even. Vertex 10 gets bones 10 and 9
            // (73 modulo 64).
            two.push_back({0.6f, 0.4f, i % kBoneCount, (i * 7 + 3) % kBoneCount});
            // Here a bone may occur more than once: vertex 0 gets 0, 1, 0, 0, while vertex 10 gets
            // 10, 11, 50 and 46. The modulo keeps each index below the bone count.
            four.push_back({{0.4f, 0.3f, 0.2f, 0.1f}, {i % kBoneCount, (i + 1) % kBoneCount, (i * 5) % kBoneCount, (i * 11) % kBoneCount}});
        }
    }
    const uint8_t* begin() const { return reinterpret_cast<const uint8_t*>(input.data()); }
    const uint8_t* end() const { return begin() + kVertexCount * 40; }
    uint8_t* out() { return reinterpret_cast<uint8_t*>(output.data()); }
};

void BM_SkinVertices(benchmark::State& state)
{
    SkinData d;
    // The argument is 1, 2 or 4, as registered below, and any other value would take the four-bone
    // path. The choice is made once per 10,000 vertices, so its cost hardly shows.
    const int bonesPerVertex = int(state.range(0));
    for (auto _ : state)
    {
        if (bonesPerVertex == 1)
            SkinVertices1Bone(kSkinPositionNormalTangent, d.bones.data(), d.begin(), d.end(), d.one.data(), d.out());
        else if (bonesPerVertex == 2)
            SkinVertices2Bones(kSkinPositionNormalTangent, d.bones.data(), d.begin(), d.end(), d.two.data(), d.out());
        else
            SkinVertices4Bones(kSkinPositionNormalTangent, d.bones.data(), d.begin(), d.end(), d.four.data(), d.out());
        benchmark::DoNotOptimize(d.output.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}
BENCHMARK(BM_SkinVertices)->Arg(1)->Arg(2)->Arg(4);

void BM_SkinScalarLoop(benchmark::State& state)
{
    SkinData d;
    const int bonesPerVertex = int(state.range(0));
    for (auto _ : state)
    {
        for (int i = 0; i < kVertexCount; ++i)
        {
            // Just the first bonesPerVertex entries are sure to be filled, and the blend below
            // reads no more than that. The arrays hold four, so the argument must not exceed 4.
            int index[4];
            float weight[4];
            if (bonesPerVertex == 1)
            {
                index[0] = int(d.one[i]);
                weight[0] = 1.0f;
            }
            else if (bonesPerVertex == 2)
            {
                index[0] = d.two[i].index0;
                index[1] = d.two[i].index1;
                weight[0] = d.two[i].weight0;
                weight[1] = d.two[i].weight1;
            }
            else
            {
                for (int k = 0; k < 4; ++k)
                {
                    index[k] = d.four[i].boneIndex[k];
                    weight[k] = d.four[i].weight[k];
                }
            }
            Matrix4x4f b;
            // Blends the matrices element by element and then transforms once, which gives the
            // same result as blending the transformed points, up to rounding. With weights 0.6 and
            // 0.4, elements 1 and 2 blend to 1.4. A single bone also goes through this sum, with
            // weight 1.
            for (int e = 0; e < 16; ++e)
            {
                float s = 0.0f;
                for (int k = 0; k < bonesPerVertex; ++k)
                    s += weight[k] * d.bones[index[k]][e];
                b[e] = s;
            }
            const float* in = &d.input[size_t(i) * 10];
            float* out = &d.output[size_t(i) * 10];
            const Vector3f p = b.MultiplyPoint3(Vector3f(in[0], in[1], in[2]));
            const Vector3f n = b.MultiplyVector3(Vector3f(in[3], in[4], in[5]));
            const Vector3f t = b.MultiplyVector3(Vector3f(in[6], in[7], in[8]));
            out[0] = p.x; out[1] = p.y; out[2] = p.z;
            out[3] = n.x; out[4] = n.y; out[5] = n.z;
            out[6] = t.x; out[7] = t.y; out[8] = t.z;
            // The tangent's fourth component is copied, not transformed, which completes the ten
            // floats of the vertex.
            out[9] = in[9];
        }
        benchmark::DoNotOptimize(d.output.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}
BENCHMARK(BM_SkinScalarLoop)->Arg(1)->Arg(2)->Arg(4);

// ---- Bone matrices: (base·a[i])·b[i] ----

void BM_MultiplyBaseByMatrixPairs4x4(benchmark::State& state)
{
    std::vector<Matrix4x4f> a = Bones(), b = Bones(), out(kBoneCount);
    const Matrix4x4f base = TestMatrix();
    for (auto _ : state)
    {
        MultiplyBaseByMatrixPairs4x4(&base, a.data(), b.data(), out.data(), kBoneCount);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBoneCount);
}
BENCHMARK(BM_MultiplyBaseByMatrixPairs4x4);

void BM_MatrixPairsScalarLoop(benchmark::State& state)
{
    std::vector<Matrix4x4f> a = Bones(), b = Bones(), out(kBoneCount);
    const Matrix4x4f base = TestMatrix();
    for (auto _ : state)
    {
        for (int n = 0; n < kBoneCount; ++n)
        {
            Matrix4x4f ba, r;
            // The first product must be complete before the second starts, because each element of
            // r reads a whole row of ba. Element (0, 3) of ba, for example, is row 0 of base times
            // column 3 of a[n].
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i)
                    ba.Get(i, j) = base.Get(i, 0) * a[n].Get(0, j) + base.Get(i, 1) * a[n].Get(1, j) +
                                   base.Get(i, 2) * a[n].Get(2, j) + base.Get(i, 3) * a[n].Get(3, j);
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i)
                    r.Get(i, j) = ba.Get(i, 0) * b[n].Get(0, j) + ba.Get(i, 1) * b[n].Get(1, j) +
                                  ba.Get(i, 2) * b[n].Get(2, j) + ba.Get(i, 3) * b[n].Get(3, j);
            out[n] = r;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBoneCount);
}
BENCHMARK(BM_MatrixPairsScalarLoop);

// ---- Curve evaluation ----

AnimationCurve BenchCurve(int keyCount, int wrap)
{
    GetMemoryManager(); // assigns the memory label identifiers
    AnimationCurve c;
    for (int i = 0; i < keyCount; ++i)
    {
        // Keys sit at times 0, 1, 2 and so on, so a curve of 8 keys spans 0 to 7. The step sizes
        // in the benchmarks below rely on this.
        Keyframe k(float(i), NextFloat());
        k.inSlope = k.outSlope = NextFloat();
        c.AddKey(k);
    }
    // The wrap modes are written straight into the fields, so the cache is invalidated afterwards
    // to keep the first evaluation from using anything computed before the change.
    c.m_PreInfinity = c.m_PostInfinity = wrap;
    c.InvalidateCache();
    return c;
}

const int kEvaluations = 10000;

// Times sweeping forward through the curve, as a particle system's or audio source's do.
void BM_CurveEvaluateSweep(benchmark::State& state)
{
    AnimationCurve c = BenchCurve(8, int(state.range(0)));
    // The step is 0.0021, so times run from -1 to about 20 over keys that span 0 to 7. The first
    // 477 evaluations fall before the first key and those from 3,810 on after the last, which is
    // where the wrap modes differ.
    const float step = 3.0f * 7.0f / kEvaluations; // three passes over the keys
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < kEvaluations; ++i)
            sum += c.Evaluate(float(i) * step - 1.0f);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kEvaluations);
}
BENCHMARK(BM_CurveEvaluateSweep)->Arg(kCurveWrapClamp)->Arg(kCurveWrapRepeat)->Arg(kCurveWrapPingPong);

// Scattered times over a larger curve: mostly cache misses.
void BM_CurveEvaluateScattered(benchmark::State& state)
{
    AnimationCurve c = BenchCurve(int(state.range(0)), kCurveWrapClamp);
    std::vector<float> times(kEvaluations);
    // Maps the generator's range onto the span of the keys: with 64 keys, 0 becomes 31.5. The
    // times are drawn before the loop, so the generator is not measured.
    for (float& t : times)
        t = (NextFloat() * 0.5f + 0.5f) * float(state.range(0) - 1);
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (float t : times)
            sum += c.Evaluate(t);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kEvaluations);
}
BENCHMARK(BM_CurveEvaluateScattered)->Arg(8)->Arg(64);

void BM_CurveEvaluateWithoutCache(benchmark::State& state)
{
    AnimationCurve c = BenchCurve(8, kCurveWrapClamp);
    // Times go from 0 to 6.9993 and stay within the keys, so wrapping plays no part. This is one
    // pass rather than the three of the sweep, which matters when comparing the two.
    const float step = 7.0f / kEvaluations;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < kEvaluations; ++i)
            sum += c.EvaluateWithoutCache(float(i) * step);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kEvaluations);
}
BENCHMARK(BM_CurveEvaluateWithoutCache);
} // namespace

BENCHMARK_MAIN();
