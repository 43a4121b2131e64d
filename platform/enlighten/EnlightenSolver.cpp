// The solver: environment projection, the three phases of a solve pass, and
// the delivery of finished solutions into host memory.
#include "platform/enlighten/EnlightenUpdateManager.h"
#include "platform/enlighten/EnlightenWorker.h"
#include <cmath>
#include <cstring>

namespace Enlighten
{
namespace
{
const float kPi = 3.14159265358979f;
// Largest channel value RGBM can carry: a texel stands for RGB x M x 5, and brighter channels are
// cut to that.
const float kRgbmRange = 5.0f;

// Takes u and v in [-1, 1] across the face. The result is not of unit length, its largest
// component being 1 or -1, so callers normalise it. Face 0 with u 0.5 and v 0 gives (1, 0, -0.5).
// Changing one face here means changing the inverse below too, since environment lookups go
// through that.
void CubeTexelDirection(int face, float u, float v, float out[3])
{
    switch (face)
    {
    case 0: out[0] = 1; out[1] = -v; out[2] = -u; break;
    case 1: out[0] = -1; out[1] = -v; out[2] = u; break;
    case 2: out[0] = u; out[1] = 1; out[2] = v; break;
    case 3: out[0] = u; out[1] = -1; out[2] = -v; break;
    case 4: out[0] = u; out[1] = -v; out[2] = 1; break;
    default: out[0] = -u; out[1] = -v; out[2] = -1; break;
    }
}

// The face and texel coordinates a direction falls on (inverse of the above).
void DirectionToCubeTexel(const float d[3], int resolution, int* face, int* x, int* y)
{
    float ax = std::fabs(d[0]), ay = std::fabs(d[1]), az = std::fabs(d[2]);
    float u, v, m;
    // The component of largest size picks the face; on a tie x wins over y, and y over z.
    if (ax >= ay && ax >= az)
    {
        m = ax;
        if (d[0] > 0) { *face = 0; u = -d[2]; v = -d[1]; }
        else { *face = 1; u = d[2]; v = -d[1]; }
    }
    else if (ay >= az)
    {
        m = ay;
        if (d[1] > 0) { *face = 2; u = d[0]; v = d[2]; }
        else { *face = 3; u = d[0]; v = -d[2]; }
    }
    else
    {
        m = az;
        if (d[2] > 0) { *face = 4; u = d[0]; v = -d[1]; }
        else { *face = 5; u = -d[0]; v = -d[1]; }
    }
    // Dividing by the largest component puts the direction back on the face plane, where u and v
    // lie in [-1, 1].
    u /= m;
    v /= m;
    // With resolution 4, u = 0.5 gives 3, and u = 1 gives 4, which is one too many; the clamp
    // below brings it back to 3.
    int tx = static_cast<int>((u + 1.0f) * 0.5f * resolution);
    int ty = static_cast<int>((v + 1.0f) * 0.5f * resolution);
    *x = tx < 0 ? 0 : (tx >= resolution ? resolution - 1 : tx);
    *y = ty < 0 ? 0 : (ty >= resolution ? resolution - 1 : ty);
}

// Real spherical harmonics up to order 2 (9 values).
void EvaluateSH9(const float d[3], float out[9])
{
    // The direction must have unit length: the order-2 terms are written for that case. The order
    // matters as well, since SolveSystem takes entries 1, 2 and 3 as the y, z and x terms.
    const float x = d[0], y = d[1], z = d[2];
    out[0] = 0.282095f;
    out[1] = 0.488603f * y;
    out[2] = 0.488603f * z;
    out[3] = 0.488603f * x;
    out[4] = 1.092548f * x * y;
    out[5] = 1.092548f * y * z;
    out[6] = 0.315392f * (3.0f * z * z - 1.0f);
    out[7] = 1.092548f * x * z;
    out[8] = 0.546274f * (x * x - y * y);
}

void Normalise(float v[3])
{
    // A zero vector is left as it is instead of being divided by 0; SolveSystem relies on this for
    // texels that no light reaches.
    float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0.0f)
        for (int i = 0; i < 3; ++i)
            v[i] /= length;
}

// Rec. 709 weights for linear colour. SolveSystem repeats them for the environment's direction, so
// both places must agree.
float Luminance(const float c[3]) { return 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2]; }

void EncodeRgbm(const float c[3], uint8_t out[4])
{
    float largest = std::fmax(std::fmax(c[0], c[1]), std::fmax(c[2], 0.0f)) / kRgbmRange;
    // Black or wholly negative colours end here, before m could become 0 and be divided by.
    if (!(largest > 0.0f))
    {
        std::memset(out, 0, 4);
        return;
    }
    if (largest > 1.0f)
        largest = 1.0f;
    // M is rounded up, never down, so that no channel needs more than 1 after the division. For
    // (2.5, 1, 0) the largest is 0.5, M becomes 128/255, and the bytes are 254, 102, 0, 128.
    float m = std::ceil(largest * 255.0f) / 255.0f;
    for (int i = 0; i < 3; ++i)
    {
        float v = c[i] / (kRgbmRange * m);
        v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
        out[i] = static_cast<uint8_t>(std::lround(v * 255.0f));
    }
    out[3] = static_cast<uint8_t>(std::lround(m * 255.0f));
}

void EncodeTexel(int32_t format, const float c[3], uint8_t out[4])
{
    // Every format other than RGBM falls through to plain bytes, which cut colours at 1 instead of
    // 5.
    if (format == kTextureFormatRgbm8)
    {
        EncodeRgbm(c, out);
        return;
    }
    for (int i = 0; i < 3; ++i)
    {
        float v = c[i] < 0.0f ? 0.0f : (c[i] > 1.0f ? 1.0f : c[i]);
        out[i] = static_cast<uint8_t>(std::lround(v * 255.0f));
    }
    out[3] = 255;
}

// Direct irradiance of one light at a point with a normal (null normal: the
// light's irradiance on a surface facing it). Writes the direction towards
// the light.
float LightAt(const LightRecord& record, const float p[3], const float* n, float toLight[3])
{
    const InputLight& light = record.m_Light;
    // The result is a factor without colour; callers multiply it by the light's colour. Several
    // early returns leave toLight unwritten, so it may be read only when the result is above 0.
    if (light.m_Enabled == 0)
        return 0.0f;
    float attenuation = 1.0f;
    if (light.m_Type == kInputLightDirectional)
    {
        // m_Direction is the way the light travels, so the direction towards the light is its
        // opposite. Distance and range play no part for this type.
        for (int i = 0; i < 3; ++i)
            toLight[i] = -light.m_Direction[i];
        Normalise(toLight);
    }
    else if (light.m_Type == kInputLightPoint || light.m_Type == kInputLightSpot)
    {
        for (int i = 0; i < 3; ++i)
            toLight[i] = light.m_Position[i] - p[i];
        float distance = std::sqrt(toLight[0] * toLight[0] + toLight[1] * toLight[1] + toLight[2] * toLight[2]);
        // Written as a negated test so that a range of 0, below 0 or NaN gives no light, and the
        // division by the range further down has a positive divisor.
        if (!(light.m_Range > 0.0f) || distance >= light.m_Range)
            return 0.0f;
        Normalise(toLight);
        // The table is looked up by the share of the range covered, from 0 at the light to just
        // under 1. Without a table the light keeps full strength up to its range.
        if (record.m_HasTable)
            attenuation = record.m_Table.Evaluate(distance / light.m_Range);
        if (light.m_Type == kInputLightSpot)
        {
            float axis[3] = {light.m_Direction[0], light.m_Direction[1], light.m_Direction[2]};
            Normalise(axis);
            // The axis points away from the light and toLight points back to it, hence the minus
            // sign: a point on the axis gives 1.
            float cosAngle = -(axis[0] * toLight[0] + axis[1] * toLight[1] + axis[2] * toLight[2]);
            // Cone angles are full angles in radians, so half of each is measured from the axis.
            // The wider the cone, the smaller its cosine.
            float outer = std::cos(0.5f * light.m_ConeAngle);
            float inner = std::cos(0.5f * light.m_InnerConeAngle);
            if (cosAngle <= outer)
                return 0.0f;
            // Smooth fade between the two cones. With outer 0.707 and inner 0.866, a cosine of
            // 0.787 gives t of about 0.5 and halves the light. An inner cone not narrower than the
            // outer one skips this, which gives a hard edge and avoids dividing by 0.
            if (inner > outer && cosAngle < inner)
            {
                float t = (cosAngle - outer) / (inner - outer);
                attenuation *= t * t * (3.0f - 2.0f * t);
            }
        }
    }
    else
    {
        return 0.0f;
    }
    // Probes pass no normal and get the attenuation alone. For a surface turned away from the
    // light the cosine is negative and the answer is 0.
    float cosine = n != nullptr ? n[0] * toLight[0] + n[1] * toLight[1] + n[2] * toLight[2] : 1.0f;
    return cosine > 0.0f ? cosine * attenuation : 0.0f;
}

// Tasks of one phase, shared by every thread of the group.
class PhaseTasks : public ITaskWorker
{
public:
    // Must be filled before the phase starts, because the threads read it without a lock.
    std::vector<std::function<void()>> m_Tasks;
    std::atomic<size_t> m_Next{0};

    int32_t RunNextTask(int32_t) override
    {
        // The atomic step hands each index to one thread only. The counter runs on past the end as
        // threads find nothing left, and it is never set back, so a PhaseTasks object serves a
        // single phase.
        size_t index = m_Next.fetch_add(1);
        if (index >= m_Tasks.size())
            return 0;
        m_Tasks[index]();
        return 1;
    }
};

void RunPhase(const UpdateManagerProperties& properties, PhaseTasks& tasks, const wchar_t* name)
{
    IThreadGroup* group = properties.m_ThreadGroup;
    int32_t threads = group != nullptr ? group->GetNumThreads() : 0;
    // Without a group, or with a group of no threads, the whole phase runs here on the calling
    // thread.
    if (threads <= 0)
    {
        IThreadGroup::WorkItem item{&tasks, properties.m_Limiter, 0};
        RunWorkItem(item);
        return;
    }
    std::vector<IThreadGroup::WorkItem> items(static_cast<size_t>(threads));
    for (int32_t i = 0; i < threads; ++i)
        items[i] = IThreadGroup::WorkItem{&tasks, properties.m_Limiter, i};
    // The items and the tasks they point to live on the callers' stacks, so this must not return
    // before every thread is done with them.
    group->ProcessTasks(items.data(), name);
}

const EnvironmentRecord* FindEnvironment(const WorkerState& s, const Geo::GeoGuid& guid)
{
    // Null means no environment is stored under this GUID; the solvers then leave out its share
    // instead of failing.
    auto it = s.m_Environments.find(guid);
    return it != s.m_Environments.end() ? &it->second : nullptr;
}

// Radiance of the environment along a direction (nearest texel).
void SampleEnvironment(const EnvironmentRecord& env, const float d[3], float out[3])
{
    int face, x, y;
    DirectionToCubeTexel(d, env.m_Resolution, &face, &x, &y);
    // The buffer holds four floats per texel, row after row and face after face. At resolution 4,
    // face 1, y 2, x 3 starts at (16 + 8 + 3) x 4 = 108. The fourth float is not used.
    const float* texel = &env.m_Buffer[(static_cast<size_t>(face) * env.m_Resolution * env.m_Resolution +
                                        static_cast<size_t>(y) * env.m_Resolution + x) * 4];
    for (int c = 0; c < 3; ++c)
        out[c] = texel[c];
}

// Joins the direct light that LightSystem left in the state with the environment's. Output 0
// receives the colour as RGBM, output 1 the dominant direction in three bytes and the direct share
// in the fourth.
void SolveSystem(const WorkerState& s, BaseSystem& system, float scale)
{
    SystemState& st = *system.GetSolverState();
    const EnvironmentRecord* env = FindEnvironment(s, system.GetEnvironmentGuid());
    const size_t texels = static_cast<size_t>(st.m_Width) * st.m_Height;
    // Zeroed first because texels without a chart are skipped below and must stay 0 in both
    // outputs.
    st.m_Solved[0].assign(texels * 4, 0);
    st.m_Solved[1].assign(texels * 4, 0);
    const float* samples = static_cast<const float*>(st.m_Core->m_Blocks[0].m_Data);
    // Order-0 and order-1 convolution weights of the cosine lobe over pi.
    const float band[3] = {1.0f, 2.0f / 3.0f, 0.25f};
    for (size_t t = 0; t < texels; ++t)
    {
        float n[3] = {samples[6 * t + 3], samples[6 * t + 4], samples[6 * t + 5]};
        if (n[0] == 0.0f && n[1] == 0.0f && n[2] == 0.0f)
            continue;
        Normalise(n);
        float c[3] = {st.m_Direct[3 * t], st.m_Direct[3 * t + 1], st.m_Direct[3 * t + 2]};
        float direction[3] = {st.m_DirectDirection[4 * t], st.m_DirectDirection[4 * t + 1],
                              st.m_DirectDirection[4 * t + 2]};
        float directWeight = st.m_DirectDirection[4 * t + 3];
        float envWeight = 0.0f;
        if (env != nullptr)
        {
            float y[9];
            EvaluateSH9(n, y);
            float e[3] = {0, 0, 0};
            for (int k = 0; k < 9; ++k)
            {
                // Picks the weight by order: k 0 is order 0, 1 to 3 order 1, and 4 to 8 order 2. A
                // constant radiance of 2 has a first coefficient of about 7.09, and 7.09 x 1 x
                // 0.282095 gives 2 again.
                float w = band[k == 0 ? 0 : (k < 4 ? 1 : 2)] * y[k];
                for (int ch = 0; ch < 3; ++ch)
                    e[ch] += w * env->m_SH[k][ch];
            }
            // Nine terms can swing below 0 on the side away from a strong source; such values must
            // not take direct light away.
            for (int ch = 0; ch < 3; ++ch)
                c[ch] += e[ch] > 0.0f ? e[ch] : 0.0f;
            // The environment's own dominant direction: its order-1 terms.
            float lum[3] = {0.2126f, 0.7152f, 0.0722f};
            float l1[3] = {0, 0, 0};
            for (int ch = 0; ch < 3; ++ch)
            {
                // Coefficients 3, 1 and 2 belong to x, y and z, in the order EvaluateSH9 writes
                // them.
                l1[0] += lum[ch] * env->m_SH[3][ch];
                l1[1] += lum[ch] * env->m_SH[1][ch];
                l1[2] += lum[ch] * env->m_SH[2][ch];
            }
            for (int i = 0; i < 3; ++i)
                direction[i] += l1[i];
            envWeight = Luminance(e);
        }
        // Only the colour is scaled. The weights were taken before, so the output scale changes
        // neither the direction nor the direct share.
        for (int ch = 0; ch < 3; ++ch)
            c[ch] *= scale;
        EncodeRgbm(c, &st.m_Solved[0][4 * t]);
        Normalise(direction);
        // Maps -1 to 1 onto the bytes 0 to 255. A component of 0 becomes 128, so a texel with a
        // chart but no light stores 128 three times.
        for (int i = 0; i < 3; ++i)
            st.m_Solved[1][4 * t + i] = static_cast<uint8_t>(std::lround((direction[i] * 0.5f + 0.5f) * 255.0f));
        // Direct weight 3 against environment weight 1 gives 0.75, stored as 191. When neither
        // gives light the share is 0 and nothing is divided.
        float share = directWeight + envWeight > 0.0f ? directWeight / (directWeight + envWeight) : 0.0f;
        st.m_Solved[1][4 * t + 3] = static_cast<uint8_t>(std::lround(share * 255.0f));
    }
}

// Writes only to its own system's state and reads the lights, so systems can be lit in parallel.
// SolveSystem needs both arrays filled here.
void LightSystem(const std::vector<const LightRecord*>& lights, BaseSystem& system)
{
    SystemState& st = *system.GetSolverState();
    const size_t texels = static_cast<size_t>(st.m_Width) * st.m_Height;
    st.m_Direct.assign(texels * 3, 0.0f);
    st.m_DirectDirection.assign(texels * 4, 0.0f);
    const float* samples = static_cast<const float*>(st.m_Core->m_Blocks[0].m_Data);
    for (size_t t = 0; t < texels; ++t)
    {
        const float* p = samples + 6 * t;
        float n[3] = {p[3], p[4], p[5]};
        // A texel without a chart keeps zeroes and receives no emission either.
        if (n[0] == 0.0f && n[1] == 0.0f && n[2] == 0.0f)
            continue;
        Normalise(n);
        float* out = &st.m_Direct[3 * t];
        float* dir = &st.m_DirectDirection[4 * t];
        for (const LightRecord* light : lights)
        {
            float toLight[3];
            float amount = LightAt(*light, p, n, toLight);
            if (amount <= 0.0f)
                continue;
            float added[3];
            for (int ch = 0; ch < 3; ++ch)
            {
                added[ch] = light->m_Light.m_Colour[ch] * amount;
                out[ch] += added[ch];
            }
            // Each light pulls the direction by the luminance it adds here. Weights of 3 towards x
            // and 1 towards y sum to (3, 1, 0), while the fourth value keeps the total of 4 for
            // the direct share.
            float weight = Luminance(added);
            for (int i = 0; i < 3; ++i)
                dir[i] += toLight[i] * weight;
            dir[3] += weight;
        }
        // Emission joins the colour but not the direction, as it has no single source.
        if (st.m_AlbedoWidth > 0 && st.m_AlbedoHeight > 0 && !st.m_Emission.empty())
        {
            // Nearest albedo texel for this output texel. Multiplying before dividing keeps the
            // integer result useful: column 5 of 8 on an albedo width of 4 is 5 x 4 / 8 = 2,
            // always below the albedo width.
            size_t x = (t % st.m_Width) * st.m_AlbedoWidth / st.m_Width;
            size_t y = (t / st.m_Width) * st.m_AlbedoHeight / st.m_Height;
            const float* e = &st.m_Emission[(y * st.m_AlbedoWidth + x) * 3];
            for (int ch = 0; ch < 3; ++ch)
                out[ch] += e[ch];
        }
    }
}

// Order-0 and order-1 radiance coefficients of a probe: the environment's,
// and each light as a narrow lobe whose cosine-convolved value facing the
// light is the light's irradiance.
void SolveProbeSet(const WorkerState& s, const std::vector<const LightRecord*>& lights, BaseProbeSet& probeSet,
                   ProbeSetState& st, float scale)
{
    const EnvironmentRecord* env = FindEnvironment(s, probeSet.GetEnvironmentGuid());
    // Twelve floats per probe: four coefficients for red, then four for green and four for blue.
    // The environment stores them the other way round, by coefficient and then channel.
    st.m_Solved.assign(static_cast<size_t>(st.m_ProbeCount) * 12, 0.0f);
    const float* positions = static_cast<const float*>(st.m_Core->m_Blocks[0].m_Data);
    for (int32_t probe = 0; probe < st.m_ProbeCount; ++probe)
    {
        float* out = &st.m_Solved[static_cast<size_t>(probe) * 12];
        if (env != nullptr)
            for (int ch = 0; ch < 3; ++ch)
                for (int k = 0; k < 4; ++k)
                    out[4 * ch + k] = env->m_SH[k][ch];
        for (const LightRecord* light : lights)
        {
            float toLight[3];
            // The null normal leaves out the cosine, since a probe is a point without a surface.
            float amount = LightAt(*light, positions + 3 * probe, nullptr, toLight);
            if (amount <= 0.0f)
                continue;
            float y[9];
            EvaluateSH9(toLight, y);
            for (int ch = 0; ch < 3; ++ch)
                for (int k = 0; k < 4; ++k)
                    out[4 * ch + k] += light->m_Light.m_Colour[ch] * amount * kPi * y[k];
        }
        for (int i = 0; i < 12; ++i)
            out[i] *= scale;
    }
}

// Faces one after the other, each with its mip levels; mip m of a face has
// max(1, resolution >> m) texels along each side.
size_t CubeMapFaceBytes(int32_t resolution, int32_t mips)
{
    // Resolution 4 with 3 mips takes (16 + 4 + 1) x 4 = 84 bytes. SolveCubeMap packs and
    // DeliverSolutions unpacks by this size, with no padding between rows or levels.
    size_t bytes = 0;
    for (int32_t m = 0; m < mips; ++m)
    {
        size_t side = static_cast<size_t>(std::max(1, resolution >> m));
        bytes += side * side * 4;
    }
    return bytes;
}

void SolveCubeMap(const WorkerState& s, BaseCubeMap& cubeMap, CubeMapState& st, float scale)
{
    const EnvironmentRecord* env = FindEnvironment(s, cubeMap.GetEnvironmentGuid());
    const int32_t resolution = st.m_Resolution;
    const size_t faceBytes = CubeMapFaceBytes(resolution, st.m_MipCount);
    st.m_Solved.assign(faceBytes * 6, 0);
    // Linear colours of the current mip and the next. Averaging happens on these floats, because
    // encoded RGBM bytes carry a multiplier per texel and cannot be averaged directly.
    std::vector<float> level, next;
    for (int face = 0; face < 6; ++face)
    {
        uint8_t* out = &st.m_Solved[face * faceBytes];
        // Black is the starting value, so without an environment all levels are still encoded, as
        // black.
        level.assign(static_cast<size_t>(resolution) * resolution * 3, 0.0f);
        if (env != nullptr)
            for (int y = 0; y < resolution; ++y)
                for (int x = 0; x < resolution; ++x)
                {
                    float d[3];
                    // Samples the texel's centre: at resolution 4, x 0 to 3 become -0.75, -0.25,
                    // 0.25 and 0.75.
                    CubeTexelDirection(face, (x + 0.5f) * 2.0f / resolution - 1.0f,
                                       (y + 0.5f) * 2.0f / resolution - 1.0f, d);
                    Normalise(d);
                    float* c = &level[(static_cast<size_t>(y) * resolution + x) * 3];
                    SampleEnvironment(*env, d, c);
                    for (int ch = 0; ch < 3; ++ch)
                        c[ch] *= scale;
                }
        int32_t side = resolution;
        for (int32_t m = 0; m < st.m_MipCount; ++m)
        {
            for (size_t t = 0; t < static_cast<size_t>(side) * side; ++t)
                EncodeTexel(st.m_Format, &level[3 * t], out + 4 * t);
            out += static_cast<size_t>(side) * side * 4;
            int32_t half = std::max(1, side / 2);
            next.assign(static_cast<size_t>(half) * half * 3, 0.0f);
            for (int32_t y = 0; y < half; ++y)
                for (int32_t x = 0; x < half; ++x)
                    for (int ch = 0; ch < 3; ++ch)
                    {
                        float sum = 0.0f;
                        int count = 0;
                        for (int dy = 0; dy < 2; ++dy)
                            for (int dx = 0; dx < 2; ++dx)
                            {
                                int32_t sx = 2 * x + dx, sy = 2 * y + dy;
                                // Once the side is 1 the next level is 1 as well, and only one of
                                // the four texels exists. The first is always inside, so count is
                                // at least 1.
                                if (sx < side && sy < side)
                                {
                                    sum += level[(static_cast<size_t>(sy) * side + sx) * 3 + ch];
                                    ++count;
                                }
                            }
                        next[(static_cast<size_t>(y) * half + x) * 3 + ch] = sum / count;
                    }
            level.swap(next);
            side = half;
        }
    }
}

// Spends one solve of an object's allowance. 0 refuses, a positive count goes down by one, and a
// negative one never runs out: a counter of 2 allows two solves and then none until it is set
// again.
bool TakeSolve(int32_t& counter)
{
    if (counter == 0)
        return false;
    if (counter > 0)
        --counter;
    return true;
}
} // namespace

void ProjectEnvironment(EnvironmentRecord& env)
{
    std::memset(env.m_SH, 0, sizeof env.m_SH);
    const int32_t n = env.m_Resolution;
    // Each face has the same weights, so one table serves all six and each entry counts six times
    // in the total.
    double total = 0.0;
    std::vector<float> weights(static_cast<size_t>(n) * n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            float u = (x + 0.5f) * 2.0f / n - 1.0f, v = (y + 0.5f) * 2.0f / n - 1.0f;
            // Texels near a face's edge cover less of the sphere than those at its centre. The
            // weight falls from 1 in the middle towards 1 / 3^1.5, about 0.19, at a corner.
            float w = 1.0f / std::pow(u * u + v * v + 1.0f, 1.5f);
            weights[static_cast<size_t>(y) * n + x] = w;
            total += 6.0 * w;
        }
    // Solid angles scaled so that they sum to exactly 4 pi.
    const double norm = 4.0 * kPi / total;
    // Summed in doubles, as many small shares are added and floats would lose part of them.
    double sh[9][3] = {};
    for (int face = 0; face < 6; ++face)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
            {
                float d[3];
                CubeTexelDirection(face, (x + 0.5f) * 2.0f / n - 1.0f, (y + 0.5f) * 2.0f / n - 1.0f, d);
                Normalise(d);
                float basis[9];
                EvaluateSH9(d, basis);
                const float* texel = &env.m_Buffer[((static_cast<size_t>(face) * n + y) * n + x) * 4];
                double w = weights[static_cast<size_t>(y) * n + x] * norm;
                for (int k = 0; k < 9; ++k)
                    for (int ch = 0; ch < 3; ++ch)
                        sh[k][ch] += texel[ch] * basis[k] * w;
            }
    // Convert to the irradiance-over-pi basis used by SolveSystem: with the
    // band weights there, a constant radiance c gives c for any normal.
    for (int k = 0; k < 9; ++k)
        for (int ch = 0; ch < 3; ++ch)
            env.m_SH[k][ch] = static_cast<float>(sh[k][ch]);
}

// Works in three steps: choose the changed objects under the lock, solve them without it, then
// publish the results under the lock again. The long middle part writes only to m_Solved and the
// other working arrays, so DeliverSolutions can go on copying m_Ready meanwhile.
void WorkerState::Solve()
{
    std::vector<BaseSystem*> systems;
    std::vector<std::pair<BaseProbeSet*, ProbeSetState*>> probeSets;
    std::vector<std::pair<BaseCubeMap*, CubeMapState*>> cubeMaps;
    std::vector<const LightRecord*> lights;
    float scale = 1.0f;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Log.push_back("UpdateCommand");
        ++m_SolveCount;
        // Before any worker properties arrive nothing is frozen, all three kinds are solved and
        // the scale is 1.
        const bool frozen = m_HasWorkerProperties && m_WorkerProperties.m_FreezeOutputs != 0;
        const bool doSystems = !m_HasWorkerProperties || m_WorkerProperties.m_UpdateSystems != 0;
        const bool doProbes = !m_HasWorkerProperties || m_WorkerProperties.m_UpdateProbeSets != 0;
        const bool doCubes = !m_HasWorkerProperties || m_WorkerProperties.m_UpdateCubeMaps != 0;
        if (m_HasWorkerProperties)
            scale = m_WorkerProperties.m_IndirectOutputScale;
        // While frozen, neither the changed marks nor the counters are touched, so pending changes
        // are solved after the freeze ends.
        if (!frozen)
        {
            // TakeSolve has to come last in the condition, because it spends a solve: an unchanged
            // object or a kind switched off must not use one up.
            for (auto& e : m_Systems)
                if (doSystems && (e.second->m_Flags & kObjectChanged) != 0 && TakeSolve(e.second->m_State->m_UpdateCounter))
                {
                    e.second->m_Flags &= ~kObjectChanged;
                    systems.push_back(e.second);
                }
            for (auto& e : m_ProbeSets)
                if (doProbes && e.second->m_State->m_Changed && TakeSolve(e.second->m_State->m_UpdateCounter))
                {
                    e.second->m_State->m_Changed = false;
                    probeSets.emplace_back(e.second, e.second->m_State);
                }
            for (auto& e : m_CubeMaps)
                if (doCubes && e.second->m_State->m_Changed && TakeSolve(e.second->m_State->m_UpdateCounter))
                {
                    e.second->m_State->m_Changed = false;
                    cubeMaps.emplace_back(e.second, e.second->m_State);
                }
        }
        // Nothing to solve (no objects, or none changed): the phases would
        // only wake every worker thread to find no task.
        if (systems.empty() && probeSets.empty() && cubeMaps.empty())
            return;
        // Pointers into the map's entries, valid as long as no light is added or removed before
        // the phases end. Disabled lights are included and give 0 in LightAt.
        for (auto& e : m_Lights)
            lights.push_back(&e.second);
    }
    // Everything read below is changed only by commands, which run on this
    // thread, so the phases need no lock.
    PhaseTasks input;
    // The tasks hold the light list by reference, which works because RunPhase waits for them
    // before this function goes on.
    for (BaseSystem* system : systems)
        input.m_Tasks.push_back([&lights, system] { LightSystem(lights, *system); });
    RunPhase(m_Properties, input, L"Enlighten Input Lighting");

    PhaseTasks solvers;
    // Must be a later phase than the input lighting: SolveSystem reads the direct light of the
    // same system, and tasks within one phase run in no fixed order.
    for (BaseSystem* system : systems)
        solvers.m_Tasks.push_back([this, system, scale] { SolveSystem(*this, *system, scale); });
    for (auto& c : cubeMaps)
        solvers.m_Tasks.push_back([this, c, scale] { SolveCubeMap(*this, *c.first, *c.second, scale); });
    RunPhase(m_Properties, solvers, L"Enlighten Solvers");

    PhaseTasks interpolation;
    // Probes use the lights and the environment directly and need nothing from the two phases
    // before.
    for (auto& p : probeSets)
        interpolation.m_Tasks.push_back([this, &lights, p, scale] { SolveProbeSet(*this, lights, *p.first, *p.second, scale); });
    RunPhase(m_Properties, interpolation, L"Enlighten Dynamic Object Interpolation");

    std::lock_guard<std::mutex> guard(m_Lock);
    for (BaseSystem* system : systems)
    {
        SystemState& st = *system->m_State;
        // Swapping keeps the time under the lock short and hands the old buffer back for the next
        // solve. A solution not yet delivered is replaced by the newer one.
        st.m_Ready[0].swap(st.m_Solved[0]);
        st.m_Ready[1].swap(st.m_Solved[1]);
        st.m_HasReady = true;
    }
    for (auto& p : probeSets)
    {
        p.second->m_Ready.swap(p.second->m_Solved);
        p.second->m_HasReady = true;
    }
    for (auto& c : cubeMaps)
    {
        c.second->m_Ready.swap(c.second->m_Solved);
        c.second->m_HasReady = true;
    }
    m_SolvedObjects += systems.size() + probeSets.size() + cubeMaps.size();
}

void CpuUpdateManagerCommon::DeliverSolutions()
{
    WorkerState& s = m_Worker.GetState();
    // The same lock that Solve takes to publish, so a buffer cannot be swapped away in the middle
    // of a copy.
    std::lock_guard<std::mutex> guard(s.m_Lock);
    for (auto& e : s.m_Systems)
    {
        SystemState& st = *e.second->m_State;
        if (!st.m_HasReady)
            continue;
        // Cleared before the targets are looked at: a solution that finds no usable target is
        // dropped, and the object waits for its next solve.
        st.m_HasReady = false;
        CpuSystem* system = static_cast<CpuSystem*>(e.second);
        const size_t rowBytes = static_cast<size_t>(st.m_Width) * 4;
        bool any = false;
        for (int32_t output = 0; output < 2; ++output)
        {
            uint8_t* target = static_cast<uint8_t*>(system->GetOutputPointer(output));
            int32_t pitch = system->GetOutputPitch(output);
            // Each output is checked alone, so one without memory does not hold back the other.
            // The pitch must hold a full row, or the rows would overwrite each other.
            if (target == nullptr || pitch < 0 || static_cast<size_t>(pitch) < rowBytes ||
                st.m_Ready[output].size() < rowBytes * st.m_Height)
                continue;
            // Copied row by row because the host's rows may be wider: at width 10 a row has 40
            // bytes, while the pitch may be 64.
            for (int32_t y = 0; y < st.m_Height; ++y)
                std::memcpy(target + static_cast<size_t>(y) * pitch, &st.m_Ready[output][y * rowBytes], rowBytes);
            system->SetOutputUpdated(output, 1);
            any = true;
        }
        // One commit covers both outputs, and none is made when nothing was copied.
        if (any)
            system->CommitOutputs();
    }
    for (auto& e : s.m_ProbeSets)
    {
        ProbeSetState& st = *e.second->m_State;
        if (!st.m_HasReady)
            continue;
        st.m_HasReady = false;
        // The host's buffer must have room for 12 floats per probe; its size is not known here.
        if (e.second->m_Output != nullptr && !st.m_Ready.empty())
            std::memcpy(e.second->m_Output, st.m_Ready.data(), st.m_Ready.size() * sizeof(float));
    }
    for (auto& e : s.m_CubeMaps)
    {
        CubeMapState& st = *e.second->m_State;
        if (!st.m_HasReady)
            continue;
        st.m_HasReady = false;
        IGpuTexture* texture = e.second->GetGpuTexture();
        IGpuTextureUpdater* updater = texture != nullptr ? texture->GetTextureUpdater() : nullptr;
        if (updater == nullptr)
            continue;
        updater->OnUpdateBegin();
        const size_t faceBytes = CubeMapFaceBytes(st.m_Resolution, st.m_MipCount);
        const int32_t pitch = updater->GetRowPitch();
        for (int face = 0; face < 6; ++face)
        {
            uint8_t* target = static_cast<uint8_t*>(updater->GetFaceData(face));
            if (target == nullptr)
                continue;
            const uint8_t* source = &st.m_Ready[face * faceBytes];
            int32_t side = st.m_Resolution;
            for (int32_t m = 0; m < st.m_MipCount; ++m)
            {
                const size_t rowBytes = static_cast<size_t>(side) * 4;
                // The host's pitch halves with each mip, 256 then 128 then 64, but never counts as
                // less than a packed row. A pitch of 0 or below therefore means tightly packed
                // rows.
                const size_t targetPitch = std::max<size_t>(rowBytes, static_cast<size_t>(std::max(0, pitch >> m)));
                for (int32_t y = 0; y < side; ++y)
                    std::memcpy(target + y * targetPitch, source + y * rowBytes, rowBytes);
                // Target and source advance by different amounts, since only the target may have
                // padding at the end of its rows.
                target += targetPitch * side;
                source += rowBytes * side;
                side = std::max(1, side / 2);
            }
        }
        // Commit comes after all six faces are written, so that the upload sees the complete cube,
        // and before the end of the update is announced.
        updater->Commit();
        updater->OnUpdateEnd();
    }
}
} // namespace Enlighten
