/*
 * Stores each transform's rotation, position and scale relative to its parent, and works out world
 * values by walking the parent links. Ordinary setters write a local value and call
 * NotifyTransformChanged, which drops the cached matrices of the whole subtree and sends the
 * messages; deferred setters only collect change bits in m_HasChanged until FlushPendingChanges.
 * World setters convert into the parent's space first and then store local values. The walks exist
 * in a 4-wide and a scalar form that must keep the same order of operations. The last part finds
 * transforms by slash-separated paths of names.
 */
#include "scene/Transform.h"
#include "core/log/LogOutput.h"
#include "core/math/Rotation.h"
#include "scene/ClassRegistry.h"
#include "scene/LoadedLinks.h"
#include "scene/MessageHandler.h"
#include "scene/ObjectRegistry.h"
#include "scene/RectTransform.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using Quarn::GameObject;

namespace
{
// Squared distance under which the deferred setters keep the stored value.
const float kDeferredEpsilonSq = 1e-5f * 1e-5f;
// Degrees to radians and back, as the float constants the setters use.
const float kDegToRad = 0.017453294f;
const float kRadToDeg = 57.295776f;
// Deepest chain composed without the deep path.
const int kMaxChainLength = 31;
// Deepest nesting of path searches.
const int kMaxPathNesting = 2000;

// Counts the FindTransformByPath calls now on the stack. It is shared with FindGameObjectByPath
// because the two call each other, and a limit held by one of them alone would not bound the pair.
int s_PathNesting = 0;

// Turns the quaternion into matrix entries and applies them, which is a pure rotation only for a
// unit quaternion. For 90 degrees about z, z and w are about 0.7071, so zz and wz are 1 and (1, 0,
// 0) becomes (0, 1, 0). WorldStep repeats these sums in this order; regrouping a term here would
// make the two forms differ in the last bits.
Vector3f RotateVector(const Quaternionf& q, const Vector3f& v)
{
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    return Vector3f((1.0f - (yy + zz)) * v.x + (xy - wz) * v.y + (xz + wy) * v.z,
                    (xy + wz) * v.x + (1.0f - (xx + zz)) * v.y + (yz - wx) * v.z,
                    (xz - wy) * v.x + (yz + wx) * v.y + (1.0f - (xx + yy)) * v.z);
}

#if defined(__SSE2__)
// The world-position walk on 4-wide registers. A transform's rotation,
// position and scale are 10 consecutive floats (x y z w, px py pz, sx sy sz),
// so one unaligned load from w gives (w, px, py, pz) and one from pz gives
// (pz, sx, sy, sz): the walk keeps x, y, z in lanes 1 to 3 and leaves lane 0
// unused, which saves the per-component loads and the shuffles that packed
// them. Every lane does the operations of the scalar step for its component,
// p = position + ((m0·v.x + m1·v.y) + m2·v.z) with v = scale ∘ p, in the same
// order and without fused operations, so the result is the scalar walk's bit
// for bit.
#define QUARN_SHUFFLE(a, b, i0, i1, i2, i3) _mm_shuffle_ps((a), (b), _MM_SHUFFLE(i3, i2, i1, i0))

// (w, px, py, pz) and (pz, sx, sy, sz) of one transform's local values.
inline __m128 LoadPositionLanes(const Quaternionf& rotation) { return _mm_loadu_ps(&rotation.w); }
// Takes the position, not the scale, because the load starts at its z and runs on into the three
// scale floats. It depends on the scale following the position in memory without a gap.
inline __m128 LoadScaleLanes(const Vector3f& position) { return _mm_loadu_ps(&position.z); }

inline __m128 VectorLanes(const Vector3f& v) { return _mm_setr_ps(0.0f, v.x, v.y, v.z); }

// Drops lane 0, which holds leftovers such as w or pz after the loads above, so no step has to
// clear it.
inline Vector3f StoreLanes(__m128 v)
{
    float out[4];
    _mm_storeu_ps(out, v);
    return Vector3f(out[1], out[2], out[3]);
}

// The columns of R(q) as the walk's rotation step builds them, in lanes 1 to 3:
// (1-(yy+zz), xy+wz, xz-wy), (xy-wz, 1-(xx+zz), yz+wx), (xz+wy, yz-wx, 1-(xx+yy)).
inline void RotationColumns(const Quaternionf& rotation, __m128& column0, __m128& column1, __m128& column2)
{
    const __m128 q = _mm_loadu_ps(&rotation.x); // x y z w
    const __m128 q2 = _mm_add_ps(q, q);          // x2 y2 z2 w2 (doubling is exact)
    const __m128 squares = _mm_mul_ps(q, q2);    // xx yy zz ww
    // The diagonal 1 - (yy + zz), 1 - (yy + zz), 1 - (xx + yy), 1 - (xx + zz).
    const __m128 diagonal = _mm_sub_ps(_mm_set1_ps(1.0f), _mm_add_ps(QUARN_SHUFFLE(squares, squares, 1, 1, 0, 0),
                                                                       QUARN_SHUFFLE(squares, squares, 2, 2, 1, 2)));
    // xy xz xy yz, and the w products that go with them: wz wy wz wx.
    const __m128 products = _mm_mul_ps(QUARN_SHUFFLE(q, q, 0, 0, 0, 1), QUARN_SHUFFLE(q2, q2, 1, 2, 1, 2));
    const __m128 wProducts = _mm_mul_ps(QUARN_SHUFFLE(q, q, 3, 3, 3, 3), QUARN_SHUFFLE(q2, q2, 2, 1, 2, 0));
    // Sums and differences in the mix the columns need (a - b is a + (-b) exactly):
    // xy+wz xz-wy xy-wz yz+wx, and xy+wz xz+wy xy+wz yz-wx.
    const __m128 signs1 = _mm_castsi128_ps(_mm_setr_epi32(0, int(0x80000000u), int(0x80000000u), 0));
    const __m128 signs2 = _mm_castsi128_ps(_mm_setr_epi32(0, 0, 0, int(0x80000000u)));
    // Flipping the sign bit negates a lane exactly, so a single addition yields the sums and the
    // differences together.
    const __m128 mixed1 = _mm_add_ps(products, _mm_xor_ps(wProducts, signs1));
    const __m128 mixed2 = _mm_add_ps(products, _mm_xor_ps(wProducts, signs2));
    // Lanes 0 and 1 of the diagonal both hold 1-(yy+zz), so lane 1 lands in place and lane 0 is
    // filler. The unpack for the second column interleaves the upper halves, which puts xy-wz,
    // 1-(xx+zz) and yz+wx in lanes 1 to 3. The third column needs an inner shuffle first, because
    // its last two values come from different registers.
    column0 = QUARN_SHUFFLE(diagonal, mixed1, 0, 1, 0, 1);
    column1 = _mm_unpackhi_ps(diagonal, mixed1);
    column2 = QUARN_SHUFFLE(mixed2, QUARN_SHUFFLE(mixed2, diagonal, 3, 3, 2, 2), 1, 1, 1, 2);
}

// c0·v.x + c1·v.y + c2·v.z in the scalar order, v in lanes 1 to 3.
inline __m128 CombineColumns(__m128 c0, __m128 c1, __m128 c2, __m128 v)
{
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, QUARN_SHUFFLE(v, v, 1, 1, 1, 1)), _mm_mul_ps(c1, QUARN_SHUFFLE(v, v, 2, 2, 2, 2))),
                      _mm_mul_ps(c2, QUARN_SHUFFLE(v, v, 3, 3, 3, 3)));
}

// One step, position + R(q)·(scale ∘ p), for the transform whose rotation
// starts the 10 floats; p and the result hold x, y, z in lanes 1 to 3.
inline __m128 WorldStep(const Quaternionf& rotation, const Vector3f& position, __m128 p)
{
    __m128 column0, column1, column2;
    RotationColumns(rotation, column0, column1, column2);
    const __m128 v = _mm_mul_ps(LoadScaleLanes(position), p);
    return _mm_add_ps(LoadPositionLanes(rotation), CombineColumns(column0, column1, column2, v));
}

// One step of the inverse walk: R(q)ᵀ·(p - position), then each component
// times 1/scale (0 for a scale within 1e-5 of zero) unless the transform has
// no scale. The rows of R(q) are the columns of the conjugate's matrix with
// the very same sums (xy - (-wz) is xy + wz exactly), so this is
// RotateVector(Conjugate(q), ·) bit for bit.
inline __m128 InverseStep(const Transform& t, __m128 p)
{
    // With a zero first row, the transpose puts the x parts of the three columns in lanes 1 to 3
    // of row1, the y parts in row2 and the z parts in row3. Those are the columns of the
    // transposed matrix, ready for CombineColumns. The unused lane 0 values all end up in row0,
    // which is not read again.
    __m128 row0 = _mm_setzero_ps(), row1, row2, row3;
    RotationColumns(t.GetLocalRotation(), row1, row2, row3);
    _MM_TRANSPOSE4_PS(row0, row1, row2, row3);
    const __m128 d = _mm_sub_ps(p, LoadPositionLanes(t.GetLocalRotation()));
    __m128 v = CombineColumns(row1, row2, row3, d);
    if (t.GetScaleType() != Transform::kNoScaleTransform)
    {
        const __m128 s = LoadScaleLanes(t.GetLocalPosition());
        const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), s);
        // The division runs on every lane and may give infinity for a zero scale; the mask then
        // turns that lane into 0. This matches InverseOrZero, including 0 for a not-a-number
        // scale, whose comparison is false.
        const __m128 inverse = _mm_and_ps(_mm_cmpgt_ps(magnitude, _mm_set1_ps(1e-5f)), _mm_div_ps(_mm_set1_ps(1.0f), s));
        v = _mm_mul_ps(v, inverse);
    }
    return v;
}

// The inverse walk from the root down to t, a bounded run of ancestors at a
// time.
__m128 InverseWalk(const Transform* t, __m128 p)
{
    // World-to-local has to undo the root first and t last, but the links only lead upwards, so
    // the ancestors are collected and then applied in reverse. For a chain of 150 the runs hold
    // 64, 64 and 22 transforms; the recursion reaches the 22 nearest the root first, and the stack
    // grows by one call per 64 levels.
    const int kRun = 64;
    const Transform* run[kRun];
    int count = 0;
    for (; t != nullptr && count < kRun; t = t->GetParent())
        run[count++] = t;
    // t now points at the first ancestor that did not fit, and its whole chain must be undone
    // before this run.
    if (t != nullptr)
        p = InverseWalk(t, p);
    for (int i = count - 1; i >= 0; --i)
        p = InverseStep(*run[i], p);
    return p;
}

// The columns of QuaternionToMatrix(q)·S(s) in lanes 1 to 3, each element as
// that function computes it: 1 - 2·(a·a + b·b) on the diagonal, 2·(a·b ± c·d)
// elsewhere.
inline void RotationAndScaleColumns(const Quaternionf& rotation, const Vector3f& position, __m128 (&c)[3])
{
    // Only the position is passed besides the rotation, because LoadScaleLanes finds the scale
    // behind it. The position's own values do not enter the result.
    const __m128 q = _mm_loadu_ps(&rotation.x); // x y z w
    const __m128 two = _mm_set1_ps(2.0f);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 negate0 = _mm_castsi128_ps(_mm_setr_epi32(0, 0, 0, int(0x80000000u)));
    const __m128 negate1 = _mm_castsi128_ps(_mm_setr_epi32(0, int(0x80000000u), 0, 0));
    const __m128 negate2 = _mm_castsi128_ps(_mm_setr_epi32(0, 0, int(0x80000000u), 0));
    // Lanes 1-3: column 0 is yy+zz, xy+wz, xz-wy; column 1 xy-wz, xx+zz, yz+wx;
    // column 2 xz+wy, yz-wx, xx+yy (the subtracted product has a negated factor).
    const __m128 sum0 = _mm_add_ps(_mm_mul_ps(QUARN_SHUFFLE(q, q, 0, 1, 0, 0), QUARN_SHUFFLE(q, q, 0, 1, 1, 2)),
                                   _mm_mul_ps(_mm_xor_ps(QUARN_SHUFFLE(q, q, 0, 2, 3, 3), negate0), QUARN_SHUFFLE(q, q, 0, 2, 2, 1)));
    const __m128 sum1 = _mm_add_ps(_mm_mul_ps(QUARN_SHUFFLE(q, q, 0, 0, 0, 1), QUARN_SHUFFLE(q, q, 0, 1, 0, 2)),
                                   _mm_mul_ps(_mm_xor_ps(QUARN_SHUFFLE(q, q, 0, 3, 2, 3), negate1), QUARN_SHUFFLE(q, q, 0, 2, 2, 0)));
    const __m128 sum2 = _mm_add_ps(_mm_mul_ps(QUARN_SHUFFLE(q, q, 0, 0, 1, 0), QUARN_SHUFFLE(q, q, 0, 2, 2, 0)),
                                   _mm_mul_ps(_mm_xor_ps(QUARN_SHUFFLE(q, q, 0, 3, 3, 1), negate2), QUARN_SHUFFLE(q, q, 0, 1, 0, 1)));
    const __m128 twice0 = _mm_mul_ps(two, sum0);
    const __m128 twice1 = _mm_mul_ps(two, sum1);
    const __m128 twice2 = _mm_mul_ps(two, sum2);
    // The diagonal lane of each column takes 1 - 2·(...).
    const __m128 diagonal0 = _mm_castsi128_ps(_mm_setr_epi32(0, -1, 0, 0));
    const __m128 diagonal1 = _mm_castsi128_ps(_mm_setr_epi32(0, 0, -1, 0));
    const __m128 diagonal2 = _mm_castsi128_ps(_mm_setr_epi32(0, 0, 0, -1));
    // A per-lane choice: where the mask has all bits set the lane takes 1 minus the doubled sum,
    // elsewhere the doubled sum itself. For 90 degrees about z the first column becomes 1 - 2·0.5
    // = 0, then 2·0.5 = 1, then 0.
    const __m128 m0 = _mm_or_ps(_mm_and_ps(diagonal0, _mm_sub_ps(one, twice0)), _mm_andnot_ps(diagonal0, twice0));
    const __m128 m1 = _mm_or_ps(_mm_and_ps(diagonal1, _mm_sub_ps(one, twice1)), _mm_andnot_ps(diagonal1, twice1));
    const __m128 m2 = _mm_or_ps(_mm_and_ps(diagonal2, _mm_sub_ps(one, twice2)), _mm_andnot_ps(diagonal2, twice2));
    const __m128 s = LoadScaleLanes(position);
    c[0] = _mm_mul_ps(m0, QUARN_SHUFFLE(s, s, 1, 1, 1, 1));
    c[1] = _mm_mul_ps(m1, QUARN_SHUFFLE(s, s, 2, 2, 2, 2));
    c[2] = _mm_mul_ps(m2, QUARN_SHUFFLE(s, s, 3, 3, 3, 3));
}

// The Hamilton product a * b with a's four floats at rotation, in the
// operator's order: ((a.w·b.x + a.x·b.w) + a.y·b.z) - a.z·b.y and so on, the
// w lane's subtractions as additions of negated products.
inline __m128 RotationProduct(const Quaternionf& rotation, __m128 b)
{
    // Multiplying as ancestor times accumulated rotation is what makes the walks compose from the
    // child up; swapping the operands gives a different rotation. The fourth term is subtracted in
    // every lane, so only the second and third need the negated w factor.
    const __m128 a = _mm_loadu_ps(&rotation.x);
    const __m128 negateW = _mm_castsi128_ps(_mm_setr_epi32(0, 0, 0, int(0x80000000u)));
    const __m128 t1 = _mm_mul_ps(QUARN_SHUFFLE(a, a, 3, 3, 3, 3), b);
    const __m128 t2 = _mm_mul_ps(_mm_xor_ps(QUARN_SHUFFLE(a, a, 0, 1, 2, 0), negateW), QUARN_SHUFFLE(b, b, 3, 3, 3, 0));
    const __m128 t3 = _mm_mul_ps(_mm_xor_ps(QUARN_SHUFFLE(a, a, 1, 2, 0, 1), negateW), QUARN_SHUFFLE(b, b, 2, 0, 1, 1));
    const __m128 t4 = _mm_mul_ps(QUARN_SHUFFLE(a, a, 2, 0, 1, 2), QUARN_SHUFFLE(b, b, 1, 2, 0, 2));
    return _mm_sub_ps(_mm_add_ps(_mm_add_ps(t1, t2), t3), t4);
}

inline Quaternionf StoreRotation(__m128 r)
{
    Quaternionf out;
    _mm_storeu_ps(&out.x, r);
    return out;
}
#undef QUARN_SHUFFLE
#endif

// Length below 1e-5 gives the identity.
Quaternionf NormalizeSafe(const Quaternionf& q)
{
    // A not-a-number length fails this comparison and would pass through the division, so
    // CheckConsistency replaces such components with 0 before it calls this.
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (length < 1e-5f)
        return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    return q / length;
}

// GetWorldRotationAndScale's 4-wide form and the diagonal in SetWorldRotationAndScale add the
// three products in this same order.
Matrix3x3f Multiply3x3(const Matrix3x3f& a, const Matrix3x3f& b)
{
    Matrix3x3f out;
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            out.Get(row, column) = a.Get(row, 0) * b.Get(0, column) + a.Get(row, 1) * b.Get(1, column) +
                                   a.Get(row, 2) * b.Get(2, column);
    return out;
}

#if !defined(__SSE2__)
// R(q)·S(s) as 3x3.
Matrix3x3f RotationAndScale(const Quaternionf& q, const Vector3f& s)
{
    Matrix3x3f m;
    QuaternionToMatrix(q, m);
    for (int row = 0; row < 3; ++row)
    {
        m.Get(row, 0) *= s.x;
        m.Get(row, 1) *= s.y;
        m.Get(row, 2) *= s.z;
    }
    return m;
}
#endif

// A scale this close to zero cannot be undone, so the inverse walks flatten that axis to 0 instead
// of producing huge or infinite coordinates.
float InverseOrZero(float s)
{
    return std::fabs(s) > 1e-5f ? 1.0f / s : 0.0f;
}

// Infinite or not-a-number values (all exponent bits set) become 0.
float FiniteOrZero(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return (bits & 0x7F800000u) == 0x7F800000u ? 0.0f : value;
}

// The transform's own game object hears the message before its children do. The child count is
// read again on each pass, since a receiver may change the list.
void DeliverToSubtree(Transform& transform, const MessageIdentifier& message)
{
    if (GameObject* gameObject = transform.GetGameObjectPtr())
        gameObject->DeliverMessage(message);
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        DeliverToSubtree(transform.GetChild(i), message);
}

void ReportWithID(const char* message, int instanceID)
{
    LogOutput(message, 0, "", 0, 1, instanceID, 0);
}
} // namespace

// All change bits start set, so the first notification or flush reports position, rotation and
// scale whatever mask it was given. The child list begins in the inline storage, and the matrix
// cache begins as not valid.
Transform::Transform(MemLabelIdentifier label, ObjectCreationMode mode)
    : Quarn::Component(label, mode), m_LocalRotation(0.0f, 0.0f, 0.0f, 1.0f), m_LocalPosition(0.0f, 0.0f, 0.0f),
      m_LocalScale(1.0f, 1.0f, 1.0f), m_Father(nullptr), m_CachedTransformType(0), m_CachedTransformMatrixValid(false),
      m_HasChanged(kPositionRotationAndScaleChanged), m_InternalTransformType(0), m_HasTransformChangedInterest(false),
      m_Children(m_InlineChildren, kInlineChildren, label)
{
    m_Children.clear();
    m_CachedTransformMatrix.SetIdentity();
}

Transform::~Transform()
{
}

// A transform that a damaged file left without its game object is destroyed
// on its own: without this its parent's list and its children's parent would
// point at freed memory.
void Transform::DetachAllLinks()
{
    if (m_Father != nullptr)
    {
        // The last child is the cheap case and saves the search of the list; RemoveChild handles
        // the others.
        if (!m_Father->m_Children.empty() && m_Father->m_Children.back() == this)
            m_Father->m_Children.pop_back();
        else
            m_Father->RemoveChild(this);
        m_Father = nullptr;
    }
    // Only children that name this transform as their parent are cut loose. One that is listed
    // here but belongs to another parent keeps its link. The caches go because they were composed
    // through this transform.
    for (Transform* child : m_Children)
        if (child != nullptr && child->m_Father == this)
        {
            child->m_Father = nullptr;
            child->InvalidateMatrixCaches();
        }
    m_Children.clear();
}

void Transform::SetLinksFromRead(const std::vector<PPtr<Transform>>& children, PPtr<Transform> father, uint32_t transferFlags)
{
    // Links are taken as stored, without checking that parent and child agree on them, since the
    // other side may not have been read yet. CheckConsistency brings the two sides into line
    // later.
    m_Children.clear();
    m_Children.reserve(children.size());
    for (const PPtr<Transform>& child : children)
    {
        // A reference that gives no object, or an object that is not a transform, is reported and
        // left out, so the list gets no null from here. The transform itself is left out without a
        // report.
        Object* object = ResolvePointerReferenceForRead(child.GetInstanceID(), transferFlags);
        if (object == nullptr || !object->IsDerivedFromClassID(ClassID::Transform))
        {
            ReportWithID("CheckConsistency: Transform child can't be loaded", GetInstanceID());
            continue;
        }
        if (object != this)
            m_Children.push_back(static_cast<Transform*>(object));
    }
    // A transform read as its own parent keeps that link until the load's
    // repair breaks it and says so.
    Object* object = ResolvePointerReferenceForRead(father.GetInstanceID(), transferFlags);
    m_Father = object != nullptr && object->IsDerivedFromClassID(ClassID::Transform) ? static_cast<Transform*>(object)
                                                                                     : nullptr;
}

void Transform::AfterLoad(int loadMode)
{
    Super::AfterLoad(loadMode);
    // Any other load mode leaves caches, scale type and listeners as they are.
    if (loadMode != 0)
        return;
    InvalidateMatrixCaches();
    UpdateScaleType();
    NotifyTransformChanged(kAfterLoadChange);
}

void Transform::ResetToDefaults()
{
    // Only the local values are reset; parent and children stay linked. Without a game object just
    // this transform's cache is dropped, and neither messages nor the children are reached.
    m_LocalRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    m_LocalPosition = Vector3f(0.0f, 0.0f, 0.0f);
    m_LocalScale = Vector3f(1.0f, 1.0f, 1.0f);
    UpdateScaleType();
    m_CachedTransformMatrixValid = false;
    if (GetGameObjectPtr() != nullptr)
        NotifyTransformChanged(kPositionRotationAndScaleChanged);
}

uint32_t Transform::GetHandledMessageMask()
{
    GameObject* gameObject = GetGameObjectPtr();
    // The 8 is the same bit OnMessageMaskChanged tests, and the two must change together. Its
    // result lets NotifyTransformChanged skip the message when nothing on the game object handles
    // it.
    return gameObject != nullptr && gameObject->HandlesMessage(kTransformChanged) ? 8u : 0u;
}

void Transform::OnMessageMaskChanged(uint32_t mask)
{
    m_HasTransformChangedInterest = (mask & 8u) != 0;
}

void Transform::CheckConsistency()
{
    // The order of the repairs matters: finite components before normalising, the cycle broken
    // before the parent's list is mended, and the child list last.
    Super::CheckConsistency();

    float* values[10] = {&m_LocalRotation.x, &m_LocalRotation.y, &m_LocalRotation.z, &m_LocalRotation.w,
                         &m_LocalPosition.x, &m_LocalPosition.y, &m_LocalPosition.z,
                         &m_LocalScale.x,    &m_LocalScale.y,    &m_LocalScale.z};
    for (float* value : values)
        *value = FiniteOrZero(*value);
    // If all four rotation components were replaced with 0, the length is 0 and the result is the
    // identity.
    m_LocalRotation = NormalizeSafe(m_LocalRotation);
    UpdateScaleType();

    BreakParentCycle(*this);
    // When the two sides disagree, the child's own parent link decides: a parent that does not
    // list this child gets it appended here, and a child that names another parent is dropped from
    // the list below.
    if (m_Father != nullptr && m_Father->FindChild(this) == m_Father->m_Children.end())
        m_Father->m_Children.push_back(this);

    // The index moves on only when an entry is kept, because an erase shifts the next entry into
    // the same place.
    for (size_t i = 0; i < m_Children.size();)
    {
        Transform* child = m_Children[i];
        if (child == nullptr)
        {
            ReportWithID("CheckConsistency: Transform child can't be loaded", GetInstanceID());
            m_Children.erase(m_Children.begin() + i);
            continue;
        }
        if (child->m_Father != this)
        {
            m_Children.erase(m_Children.begin() + i);
            ReportWithID("CheckConsistency: Transform child has another parent", child->GetInstanceID());
            continue;
        }
        bool removed = false;
        // The first mention keeps its place and later ones go: A, B, A, A becomes A, B with one
        // report for A.
        for (size_t j = i + 1; j < m_Children.size();)
        {
            if (m_Children[j] == child)
            {
                m_Children.erase(m_Children.begin() + j);
                removed = true;
            }
            else
                ++j;
        }
        if (removed)
            ReportWithID("CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from parent",
                         child->GetInstanceID());
        ++i;
    }
}

// --- hierarchy ---

Transform::TransformComList::iterator Transform::FindChild(const Transform* child)
{
    return std::find(m_Children.begin(), m_Children.end(), child);
}

// The order of the remaining siblings is kept, and an unlisted child changes nothing. The child's
// m_Father is left to the caller.
void Transform::RemoveChild(const Transform* child)
{
    TransformComList::iterator it = FindChild(child);
    if (it != m_Children.end())
        m_Children.erase(it);
}

// Moves the transform under another parent, or to the top for null, while keeping its world
// position and rotation and, as far as three scale factors can express it, its world scale.
// Returns true when it is already there. On false nothing has changed: the checks all come before
// the first message and the first write.
bool Transform::SetParent(Transform* newParent)
{
    if (newParent == m_Father)
        return true;
    GameObject* gameObject = GetGameObjectPtr();
    GameObject* newParentObject = newParent != nullptr ? newParent->GetGameObjectPtr() : nullptr;
    GameObject* oldParentObject = m_Father != nullptr ? m_Father->GetGameObjectPtr() : nullptr;
    if ((gameObject != nullptr && gameObject->IsBeingDestroyed()) ||
        (newParentObject != nullptr && newParentObject->IsBeingDestroyed()))
        return false;
    if ((oldParentObject != nullptr && oldParentObject->IsActivating()) ||
        (newParentObject != nullptr && newParentObject->IsActivating()))
    {
        ReportWithID("Cannot change GameObject hierarchy while activating or deactivating the parent.", GetInstanceID());
        return false;
    }
    // Walks up from the new parent; meeting this transform means the new parent is the transform
    // itself or lies below it, and linking would close a loop that the upward walks never leave.
    for (Transform* walk = newParent; walk != nullptr; walk = walk->m_Father)
        if (walk == this)
            return false;

    // Sent while the old links still stand, so receivers see the old hierarchy.
    DeliverToSubtree(*this, kBeforeTransformParentChanged);

    Vector3f position;
    Quaternionf rotation;
    // The world values must be taken before the links change, since every walk follows m_Father.
    GetPositionAndRotation(position, rotation);
    const Matrix3x3f rotationAndScale = GetWorldRotationAndScale();
    // A rectangle transform (exactly that class) keeps its rectangle in place.
    UI::RectTransform* rect =
        GetClassIDFromBits() == ClassID::RectTransform ? static_cast<UI::RectTransform*>(this) : nullptr;
    if (rect != nullptr)
        rect->RecordForReparent();

    Transform* oldParent = m_Father;
    if (oldParent != nullptr)
        oldParent->RemoveChild(this);
    if (newParent != nullptr)
        newParent->m_Children.push_back(this);
    // Both lists and the parent link are set together, with no message in between, so no receiver
    // sees half of the move.
    m_Father = newParent;

    // The world values back as local ones. The local rotation comes first:
    // the rotation-and-scale walk reads it. The local position, which no walk
    // of the new values reads, is worked out after the 3x3 inverse, so that
    // its walk runs while the inverse's divisions are in flight.
    m_LocalRotation = NormalizeSafe(newParent != nullptr ? Conjugate(newParent->GetRotation()) * rotation : rotation);
    SetWorldRotationAndScale(rotationAndScale);
    // With a new parent at (10, 0, 0), scale 2 and no rotation, a world position of (14, 0, 0)
    // becomes the local (2, 0, 0).
    m_LocalPosition = newParent != nullptr ? newParent->InverseTransformPoint(position) : position;
    if (rect != nullptr)
        rect->RestoreAfterReparent();

    // Runs after the local values are final, because its receivers may read them. The parent bit
    // also makes the game object work out its activation again.
    NotifyTransformChanged(kParentChanged);

    if (oldParent != nullptr && oldParent->GetGameObjectPtr() != nullptr)
        oldParent->GetGameObjectPtr()->DeliverMessage(kTransformChildrenChanged);
    if (newParent != nullptr && newParent->GetGameObjectPtr() != nullptr)
        newParent->GetGameObjectPtr()->DeliverMessage(kTransformChildrenChanged);

    // The receivers above may have asked for matrices and so filled caches; the subtree starts
    // without any.
    InvalidateMatrixCaches();
    return true;
}

// Takes the transform out of its parent's child list. m_Father keeps its value, so receivers of
// the messages here can still read the former parent. Messages need both the notify flag and a
// game object.
void Transform::RemoveFromParent(bool notify)
{
    Transform* parent = m_Father;
    if (parent == nullptr)
        return;
    const bool hasGameObject = GetGameObjectPtr() != nullptr;
    if (notify && hasGameObject)
        DeliverToSubtree(*this, kBeforeTransformParentChanged);
    if (!parent->m_Children.empty() && parent->m_Children.back() == this)
        parent->m_Children.pop_back();
    else
        parent->RemoveChild(this);
    if (notify && hasGameObject)
    {
        NotifyTransformChanged(kParentChanged);
        if (parent->GetGameObjectPtr() != nullptr)
            parent->GetGameObjectPtr()->DeliverMessage(kTransformChildrenChanged);
    }
}

std::string Transform::GetPathRelativeTo(const Transform* root) const
{
    std::string path;
    if (this == root)
        return path;
    // Built from the leaf up, leaving out the root's own name: for A, B, C in a line and root A
    // the result is "B/C". If the root is null or not an ancestor, the walk goes to the top and
    // the path starts with the topmost name.
    for (const Transform* walk = this; walk != nullptr && walk != root; walk = walk->m_Father)
    {
        const char* name = walk->GetName();
        if (path.empty())
            path = name;
        else
            path = std::string(name) + "/" + path;
    }
    return path;
}

bool Transform::IsChildOrSameTransform(const Transform* ancestor) const
{
    for (const Transform* walk = this; walk != nullptr; walk = walk->m_Father)
        if (walk == ancestor)
            return true;
    return false;
}

int Transform::GetParentChainLength() const
{
    int length = 0;
    for (const Transform* walk = m_Father; walk != nullptr; walk = walk->m_Father)
        ++length;
    return length;
}

// The scale type travels with the scale, so it needs no new classification. No message is sent and
// no cache is dropped; a caller that needs either must do it.
void Transform::CopyLocalTransform(const Transform& source)
{
    m_LocalRotation = source.m_LocalRotation;
    m_LocalPosition = source.m_LocalPosition;
    m_LocalScale = source.m_LocalScale;
    m_InternalTransformType = source.m_InternalTransformType;
}

// --- local values ---

void Transform::UpdateScaleType()
{
    const Vector3f& s = m_LocalScale;
    // Examples: (2, 2, 2) is uniform, (1, 2, 1) non-uniform, and (-1, 2, 1) mirrored because the
    // product is negative. (-1, -1, 1) has a positive product, as two mirrorings cancel, and
    // counts as plain non-uniform. Equal negative factors such as (-2, -2, -2) go to the mirrored
    // non-uniform type. The inverse walks and GetLocalMatrix skip the scale by this type, so each
    // write of m_LocalScale must be followed by this call.
    if (std::fabs(s.x - s.y) <= 1e-4f && std::fabs(s.y - s.z) <= 1e-4f)
    {
        if (std::fabs(s.x - 1.0f) <= 1e-4f)
            m_InternalTransformType = kNoScaleTransform;
        else
            m_InternalTransformType = s.x < 0.0f ? kNonUniformMirroredScaleTransform : kUniformScaleTransform;
    }
    else
        m_InternalTransformType = s.x * s.y * s.z < 0.0f ? kNonUniformMirroredScaleTransform : kNonUniformScaleTransform;
}

void Transform::SetLocalPosition(const Vector3f& position)
{
    // An equal value ends here, which spares the whole subtree a notification and the loss of its
    // cached matrices.
    if (position == m_LocalPosition)
        return;
    m_LocalPosition = position;
    NotifyTransformChanged(kPositionChanged);
}

void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    SetLocalRotationRaw(NormalizeSafe(rotation));
}

void Transform::SetLocalRotationRaw(const Quaternionf& rotation)
{
    if (rotation == m_LocalRotation)
        return;
    m_LocalRotation = rotation;
    NotifyTransformChanged(kRotationChanged);
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    if (scale == m_LocalScale)
        return;
    m_LocalScale = scale;
    // The type is renewed before the notification, since receivers may ask for a matrix, which
    // depends on it.
    UpdateScaleType();
    NotifyTransformChanged(kPositionRotationAndScaleChanged);
}

void Transform::SetLocalPositionRotationScale(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    const Quaternionf q = NormalizeSafe(rotation);
    // The comparison uses the normalised rotation, as that is what was stored before. An
    // unnormalised input that yields the same rotation therefore counts as no change.
    if (q == m_LocalRotation && position == m_LocalPosition && scale == m_LocalScale)
        return;
    m_LocalRotation = q;
    m_LocalPosition = position;
    if (scale == m_LocalScale)
    {
        UpdateScaleType();
        NotifyTransformChanged(kPositionAndRotationChanged);
        return;
    }
    m_LocalScale = scale;
    UpdateScaleType();
    NotifyTransformChanged(kPositionRotationAndScaleChanged);
}

void Transform::SetLocalEulerAngles(const Vector3f& degrees)
{
    SetLocalRotation(EulerToQuaternion(degrees * kDegToRad));
}

Vector3f Transform::GetLocalEulerAngles() const
{
    // The raw setters can store a rotation that is not of unit length, so it is normalised before
    // the conversion.
    return QuaternionToEuler(NormalizeSafe(m_LocalRotation)) * kRadToDeg;
}

// --- world values ---

Vector3f Transform::GetPosition() const
{
#if defined(__SSE2__)
    if (m_Father == nullptr)
        return m_LocalPosition;
    // Starts with the own local position and lets each ancestor scale, rotate and shift it. A
    // child at (1, 0, 0) under a parent at (5, 0, 0) with scale 2 and 90 degrees about z goes to
    // (2, 0, 0), then (0, 2, 0), then (5, 2, 0). The transform's own rotation and scale play no
    // part.
    __m128 p = LoadPositionLanes(m_LocalRotation);
    for (const Transform* a = m_Father; a != nullptr; a = a->m_Father)
        p = WorldStep(a->m_LocalRotation, a->m_LocalPosition, p);
    return StoreLanes(p);
#else
    Vector3f p = m_LocalPosition;
    for (const Transform* a = m_Father; a != nullptr; a = a->m_Father)
        p = a->m_LocalPosition + RotateVector(a->m_LocalRotation, Scale(a->m_LocalScale, p));
    return p;
#endif
}

// The result is not normalised, so small length errors in a long chain stay in it; callers that
// store it normalise where they need to.
Quaternionf Transform::GetRotation() const
{
#if defined(__SSE2__)
    __m128 r = _mm_loadu_ps(&m_LocalRotation.x);
    for (const Transform* a = m_Father; a != nullptr; a = a->m_Father)
        r = RotationProduct(a->m_LocalRotation, r);
    return StoreRotation(r);
#else
    Quaternionf r = m_LocalRotation;
    for (const Transform* a = m_Father; a != nullptr; a = a->m_Father)
        r = a->m_LocalRotation * r;
    return r;
#endif
}

// One walk for both values, with the same steps as GetPosition and GetRotation, so the results are
// equal to theirs.
void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const
{
#if defined(__SSE2__)
    __m128 p = LoadPositionLanes(m_LocalRotation);
    __m128 r = _mm_loadu_ps(&m_LocalRotation.x);
    for (const Transform* a = m_Father; a != nullptr; a = a->m_Father)
    {
        p = WorldStep(a->m_LocalRotation, a->m_LocalPosition, p);
        r = RotationProduct(a->m_LocalRotation, r);
    }
    position = m_Father != nullptr ? StoreLanes(p) : m_LocalPosition;
    rotation = StoreRotation(r);
#else
    Quaternionf r = m_LocalRotation;
    Vector3f p = m_LocalPosition;
    for (const Transform* a = m_Father; a != nullptr; a = a->m_Father)
    {
        p = a->m_LocalPosition + RotateVector(a->m_LocalRotation, Scale(a->m_LocalScale, p));
        r = a->m_LocalRotation * r;
    }
    position = p;
    rotation = r;
#endif
}

// Keeps everything but the translation. A rotated child under a non-uniformly scaled parent is
// skewed, so the result need not split into one rotation and three scale factors.
Matrix3x3f Transform::GetWorldRotationAndScale() const
{
#if defined(__SSE2__)
    // The columns of the product so far, in lanes 1 to 3; each parent's
    // R·S times them column by column, in Multiply3x3's order.
    __m128 m[3];
    RotationAndScaleColumns(m_LocalRotation, m_LocalPosition, m);
    for (const Transform* a = m_Father; a != nullptr; a = a->m_Father)
    {
        __m128 parent[3];
        RotationAndScaleColumns(a->m_LocalRotation, a->m_LocalPosition, parent);
        for (__m128& column : m)
            column = CombineColumns(parent[0], parent[1], parent[2], column);
    }
    Matrix3x3f out;
    for (int column = 0; column < 3; ++column)
    {
        float lanes[4];
        _mm_storeu_ps(lanes, m[column]);
        out.Get(0, column) = lanes[1];
        out.Get(1, column) = lanes[2];
        out.Get(2, column) = lanes[3];
    }
    return out;
#else
    Matrix3x3f m = RotationAndScale(m_LocalRotation, m_LocalScale);
    for (const Transform* a = m_Father; a != nullptr; a = a->m_Father)
        m = Multiply3x3(RotationAndScale(a->m_LocalRotation, a->m_LocalScale), m);
    return m;
#endif
}

// Removes the world rotation from the combined matrix. What remains has the scale on the diagonal
// and any skew in the other elements, which GetWorldScaleLossy then leaves out.
Matrix3x3f Transform::GetWorldScale() const
{
    Matrix3x3f inverseRotation;
    QuaternionToMatrix(Conjugate(GetRotation()), inverseRotation);
    return Multiply3x3(inverseRotation, GetWorldRotationAndScale());
}

Vector3f Transform::GetWorldScaleLossy() const
{
    const Matrix3x3f m = GetWorldScale();
    return Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
}

Vector3f Transform::TransformPoint(const Vector3f& point) const
{
#if defined(__SSE2__)
    __m128 v = VectorLanes(point);
    // Starts at the transform itself, where GetPosition starts at its parent: the point lies in
    // this transform's space, so its own scale and rotation apply too.
    for (const Transform* t = this; t != nullptr; t = t->m_Father)
        v = WorldStep(t->m_LocalRotation, t->m_LocalPosition, v);
    return StoreLanes(v);
#else
    Vector3f v = point;
    for (const Transform* t = this; t != nullptr; t = t->m_Father)
        v = t->m_LocalPosition + RotateVector(t->m_LocalRotation, Scale(t->m_LocalScale, v));
    return v;
#endif
}

// Undoes TransformPoint from the root down. An axis with a scale near zero gives the coordinate 0,
// since the original value cannot be recovered.
Vector3f Transform::InverseTransformPoint(const Vector3f& point) const
{
#if defined(__SSE2__)
    return StoreLanes(InverseWalk(this, VectorLanes(point)));
#else
    Vector3f v = m_Father != nullptr ? m_Father->InverseTransformPoint(point) : point;
    v = RotateVector(Conjugate(m_LocalRotation), v - m_LocalPosition);
    if (m_InternalTransformType != kNoScaleTransform)
        v = Vector3f(v.x * InverseOrZero(m_LocalScale.x), v.y * InverseOrZero(m_LocalScale.y),
                     v.z * InverseOrZero(m_LocalScale.z));
    return v;
#endif
}

// Uses the rotation only, so scale and position do not affect a direction and a unit rotation
// keeps its length.
Vector3f Transform::TransformDirection(const Vector3f& direction) const
{
    return RotateVector(GetRotation(), direction);
}

Vector3f Transform::InverseTransformDirection(const Vector3f& direction) const
{
    return RotateVector(Conjugate(GetRotation()), direction);
}

void Transform::SetPosition(const Vector3f& position)
{
    SetLocalPosition(m_Father != nullptr ? m_Father->InverseTransformPoint(position) : position);
}

void Transform::SetRotation(const Quaternionf& rotation)
{
    // world = parent · local, so the local rotation is the parent's inverse times the world one.
    // The conjugate serves as the inverse, which holds for unit rotations.
    const Quaternionf local = m_Father != nullptr ? Conjugate(m_Father->GetRotation()) * rotation : rotation;
    SetLocalRotationRaw(NormalizeSafe(local));
}

void Transform::SetRotationNoNormalize(const Quaternionf& rotation)
{
    SetLocalRotationRaw(m_Father != nullptr ? Conjugate(m_Father->GetRotation()) * rotation : rotation);
}

// Notifies even if the values are the same as before, unlike the local setters, which return
// early.
void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    SetPositionAndRotationWithoutNotification(position, rotation);
    NotifyTransformChanged(kPositionAndRotationChanged);
}

// Leaves the matrix caches of the subtree as they were, so the caller owes a later notification or
// invalidation. Both conversions read only the parent chain, so their order does not matter.
void Transform::SetPositionAndRotationWithoutNotification(const Vector3f& position, const Quaternionf& rotation)
{
    if (m_Father != nullptr)
    {
        m_LocalPosition = m_Father->InverseTransformPoint(position);
        m_LocalRotation = NormalizeSafe(Conjugate(m_Father->GetRotation()) * rotation);
    }
    else
    {
        m_LocalPosition = position;
        m_LocalRotation = NormalizeSafe(rotation);
    }
}

void Transform::SetPositionWithoutNotification(const Vector3f& position)
{
    m_LocalPosition = m_Father != nullptr ? m_Father->InverseTransformPoint(position) : position;
}

void Transform::SetRotationWithoutNotification(const Quaternionf& rotation)
{
    // Stored as computed, while SetPositionAndRotationWithoutNotification normalises its rotation.
    m_LocalRotation = m_Father != nullptr ? Conjugate(m_Father->GetRotation()) * rotation : rotation;
}

void Transform::SetWorldRotationAndScale(const Matrix3x3f& worldRotationAndScale)
{
    // With the scale at 1, the walk below yields the parents' matrix times the own rotation, so
    // its inverse times the wanted matrix leaves the local scale. The parent link and
    // m_LocalRotation must be final by now. With no rotations, a parent scale of 2 and a wanted 6
    // on the diagonal, the inverse holds 0.5 and the local scale becomes 3.
    m_LocalScale = Vector3f(1.0f, 1.0f, 1.0f);
    // A zero scale above leaves no inverse: Invert gives the zero matrix and
    // the local scale becomes 0.
    Matrix3x3f inverse = GetWorldRotationAndScale();
    inverse.Invert();
    // Only the diagonal of inverse · m is kept: each element as Multiply3x3
    // computes it.
    const Matrix3x3f& m = worldRotationAndScale;
    float diagonal[3];
    for (int i = 0; i < 3; ++i)
        diagonal[i] = inverse.Get(i, 0) * m.Get(0, i) + inverse.Get(i, 1) * m.Get(1, i) + inverse.Get(i, 2) * m.Get(2, i);
    m_LocalScale = Vector3f(diagonal[0], diagonal[1], diagonal[2]);
    UpdateScaleType();
}

// Turns the transform in place: the axis passes through its own origin and the local position
// stays. The angle is in radians. The world axis is brought into local space, which is why the new
// rotation is multiplied on the right. An axis whose squared length is 1e-5 or less changes
// nothing.
void Transform::RotateAround(const Vector3f& worldAxis, float angle)
{
    const Vector3f a = InverseTransformDirection(worldAxis);
    const float lengthSq = SqrMagnitude(a);
    if (lengthSq <= 1e-5f)
        return;
    const Vector3f n = a / std::sqrt(lengthSq);
    const float s = std::sin(angle * 0.5f);
    const Quaternionf q(n.x * s, n.y * s, n.z * s, std::cos(angle * 0.5f));
    // A degenerate stored rotation (the raw setters accept any value) would
    // divide by zero here: it counts as the identity, as in every other
    // normalisation.
    m_LocalRotation = NormalizeSafe(m_LocalRotation * q);
    NotifyTransformChanged(kRotationChanged);
}

// --- deferred setters ---

void Transform::SetLocalPositionDeferred(const Vector3f& position)
{
    // The limit applies to the squared distance, so a move of 1e-5 or less keeps the stored value.
    // The change bit is set either way, and caches stay as they are until the flush.
    if (SqrMagnitude(position - m_LocalPosition) > kDeferredEpsilonSq)
        m_LocalPosition = position;
    m_HasChanged |= kPositionChanged;
}

void Transform::SetLocalRotationDeferred(const Quaternionf& rotation)
{
    // q and -q are the same rotation, so the new value is stored only if it differs from both the
    // stored one and its negative.
    if (Dot(rotation - m_LocalRotation, rotation - m_LocalRotation) > kDeferredEpsilonSq &&
        Dot(rotation + m_LocalRotation, rotation + m_LocalRotation) > kDeferredEpsilonSq)
        m_LocalRotation = rotation;
    m_HasChanged |= kRotationChanged;
}

void Transform::SetLocalScaleDeferred(const Vector3f& scale)
{
    if (SqrMagnitude(scale - m_LocalScale) > kDeferredEpsilonSq)
        m_LocalScale = scale;
    m_HasChanged |= kScaleChanged;
    UpdateScaleType();
}

void Transform::FlushPendingChanges()
{
    // A notification already covers the whole subtree and takes up the pending bits of each child
    // on the way, so descending further would find nothing to do. Only an unchanged transform has
    // to look for changes below it.
    if (m_HasChanged != 0)
    {
        NotifyTransformChanged(m_HasChanged);
        return;
    }
    for (size_t i = 0; i < m_Children.size(); ++i)
        m_Children[i]->FlushPendingChanges();
}

// --- matrices ---

int Transform::GetLocalMatrix(Matrix4x4f& out) const
{
    if (m_InternalTransformType != kNoScaleTransform)
        out.SetTRS(m_LocalPosition, m_LocalRotation, m_LocalScale);
    else
        out.SetTR(m_LocalPosition, m_LocalRotation);
    return m_InternalTransformType;
}

int Transform::FixTransformType(int type) const
{
    // Types along a chain are joined by OR, which cannot show that two mirrorings cancel. The
    // mirror bit is therefore counted again by XOR over the chain: with two mirrored transforms 1
    // ^ 1 gives 0 and the bit is cleared. A chain with both uniform and non-uniform scales counts
    // as non-uniform.
    if (type & kOddNegativeScaleTransform)
    {
        int parity = 0;
        for (const Transform* t = this; t != nullptr; t = t->m_Father)
            parity ^= t->m_InternalTransformType & kOddNegativeScaleTransform;
        type = (type & ~kOddNegativeScaleTransform) | parity;
    }
    if (type & kNonUniformScaleTransform)
        type &= ~kUniformScaleTransform;
    return type;
}

int Transform::ComputeLocalToWorldMatrix(Matrix4x4f& out) const
{
    // A valid cache is current for the whole chain above it, because a notification on an ancestor
    // drops the caches of its subtree.
    if (m_CachedTransformMatrixValid)
    {
        out = m_CachedTransformMatrix;
        return m_CachedTransformType;
    }

    // Gathers the uncached transforms from here upwards. The walk ends at the nearest valid cache,
    // at the root, or when 31 are gathered, and the transform it stops at becomes the anchor the
    // rest is built on.
    const Transform* chain[kMaxChainLength];
    int count = 0;
    const Transform* anchor = nullptr;
    for (const Transform* t = this; t != nullptr; t = t->m_Father)
    {
        if (t->m_CachedTransformMatrixValid)
        {
            anchor = t;
            break;
        }
        if (count == kMaxChainLength)
        {
            anchor = t;
            break;
        }
        chain[count++] = t;
    }

    // A chain deeper than the fixed array: the next ancestor is composed on
    // its own, up to the nearest valid cache or the root.
    if (anchor != nullptr && !anchor->m_CachedTransformMatrixValid)
    {
        // For 40 uncached transforms the array takes 31, the 32nd is the anchor, and this loop
        // multiplies the last 8 onto it from the left. Only the anchor's result is cached, not
        // those of the ancestors passed on the way.
        Matrix4x4f m;
        int type = anchor->GetLocalMatrix(m);
        for (const Transform* a = anchor->m_Father; a != nullptr; a = a->m_Father)
        {
            if (a->m_CachedTransformMatrixValid)
            {
                Matrix4x4f product;
                MultiplyMatrices3x4(a->m_CachedTransformMatrix, m, product);
                m = product;
                type |= a->m_CachedTransformType;
                break;
            }
            Matrix4x4f local;
            type |= a->GetLocalMatrix(local);
            Matrix4x4f product;
            MultiplyMatrices3x4(local, m, product);
            m = product;
        }
        anchor->m_CachedTransformMatrix = m;
        anchor->m_CachedTransformType = uint8_t(anchor->FixTransformType(type));
        anchor->m_CachedTransformMatrixValid = true;
    }

    // Goes from the topmost gathered transform down, each becoming the anchor of the next, so
    // every one of them ends with a valid cache and a sibling's later query can stop early.
    for (int i = count - 1; i >= 0; --i)
    {
        const Transform* t = chain[i];
        Matrix4x4f local;
        int type = t->GetLocalMatrix(local);
        if (anchor != nullptr)
        {
            MultiplyMatrices3x4(anchor->m_CachedTransformMatrix, local, t->m_CachedTransformMatrix);
            type |= anchor->m_CachedTransformType;
        }
        else
            t->m_CachedTransformMatrix = local;
        t->m_CachedTransformType = uint8_t(t->FixTransformType(type));
        t->m_CachedTransformMatrixValid = true;
        anchor = t;
    }

    // chain[0] is this transform, so the last pass has just filled its cache.
    out = m_CachedTransformMatrix;
    return m_CachedTransformType;
}

Matrix4x4f Transform::GetLocalToWorldMatrix() const
{
    Matrix4x4f m;
    ComputeLocalToWorldMatrix(m);
    return m;
}

Matrix4x4f Transform::GetWorldToLocalMatrix() const
{
    // The inverse of translate · rotate · scale reverses the order: undo the parents first, then
    // translation and rotation, then scale. Hence the inverse scale goes on the left and the
    // parent's result on the right. This is recomputed up the chain on each call, without a cache.
    Matrix4x4f m;
    m.SetInverseOfTR(m_LocalPosition, m_LocalRotation);
    if (m_InternalTransformType != kNoScaleTransform)
    {
        Matrix4x4f scale;
        scale.SetScale(Vector3f(InverseOrZero(m_LocalScale.x), InverseOrZero(m_LocalScale.y), InverseOrZero(m_LocalScale.z)));
        Matrix4x4f product;
        MultiplyMatrices3x4(scale, m, product);
        m = product;
    }
    if (m_Father != nullptr)
    {
        const Matrix4x4f parent = m_Father->GetWorldToLocalMatrix();
        Matrix4x4f product;
        MultiplyMatrices3x4(m, parent, product);
        m = product;
    }
    return m;
}

Matrix4x4f Transform::GetLocalToWorldMatrixNoScale() const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix4x4f m;
    m.SetTR(position, rotation);
    return m;
}

Matrix4x4f Transform::GetWorldToLocalMatrixNoScale() const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix4x4f m;
    m.SetInverseOfTR(position, rotation);
    return m;
}

// Taking the unscaled world-to-local matrix times the full matrix removes position and rotation
// and leaves scale and skew. Without scale in the chain the answer is the identity, and the
// products are skipped.
int Transform::GetWorldScaleMatrix(Matrix4x4f& out) const
{
    Matrix4x4f localToWorld;
    const int type = ComputeLocalToWorldMatrix(localToWorld);
    if ((type & (kUniformScaleTransform | kNonUniformScaleTransform)) == 0)
    {
        out.SetIdentity();
        return type;
    }
    MultiplyMatrices3x4(GetWorldToLocalMatrixNoScale(), localToWorld, out);
    // The translation should cancel; clearing it removes what rounding leaves.
    out[12] = out[13] = out[14] = 0.0f;
    return type;
}

// --- notification ---

void Transform::NotifyTransformChanged(int mask)
{
    // Pending bits of the deferred setters join this notification. They are cleared before any
    // message goes out, so bits set by a receiver during delivery stay for the next flush.
    const int changes = (mask | m_HasChanged) & 0xFF;
    m_HasChanged = 0;
    // Dropped before the messages, so that a receiver asking this transform for its matrix gets a
    // new one.
    m_CachedTransformMatrixValid = false;
    if (m_HasTransformChangedInterest || (changes & kParentChanged))
    {
        GameObject* gameObject = GetGameObjectPtr();
        if (gameObject != nullptr)
        {
            if (m_HasTransformChangedInterest)
            {
                MessageData data = MessageData::Int(changes);
                gameObject->DeliverMessage(kTransformChanged, data);
            }
            if (changes & kParentChanged)
            {
                // Activation is settled before the parent message, so receivers see the active
                // state that follows from the new parent.
                gameObject->ReactivateAfterParentChange();
                gameObject->DeliverMessage(kTransformParentChanged);
            }
        }
    }
    // Any change of a parent can move its children in the world, hence the added position bit. The
    // parent bit travels down as well, so each descendant's game object also works out its
    // activation again and gets the parent message.
    for (size_t i = 0; i < m_Children.size(); ++i)
        m_Children[i]->NotifyTransformChanged(changes | kPositionChanged);
}

// The silent counterpart of NotifyTransformChanged: it drops the caches of the subtree, sends no
// message and leaves the pending bits alone.
void Transform::InvalidateMatrixCaches()
{
    m_CachedTransformMatrixValid = false;
    for (size_t i = 0; i < m_Children.size(); ++i)
        m_Children[i]->InvalidateMatrixCaches();
}

void Transform::DeliverMessageToHierarchy(const MessageIdentifier& message, MessageData& data)
{
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->DeliverMessage(message, data);
    for (size_t i = 0; i < m_Children.size(); ++i)
        m_Children[i]->DeliverMessageToHierarchy(message, data);
}

// --- path lookups ---

namespace
{
// Tied to scope, so each of the many returns in FindTransformByPath lowers the count again.
struct PathNesting
{
    PathNesting() { ++s_PathNesting; }
    ~PathNesting() { --s_PathNesting; }
};

const char* NameOf(const Transform& transform)
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetName() : "";
}
} // namespace

// Matches one segment per call among the children and recurses for the rest. An empty path is the
// root itself, so "Hull/" finds the same transform as "Hull". onlyActive applies to the first
// segment alone, since the calls below pass false.
Transform* FindTransformByPath(Transform* root, const char* path, bool onlyActive)
{
    PathNesting nesting;
    if (s_PathNesting > kMaxPathNesting || root == nullptr || path == nullptr)
        return nullptr;
    if (*path == '\0')
        return root;
    // A leading slash leaves the given root and starts again from the top-level objects.
    if (path[0] == '/')
        return FindGameObjectByPath(path);

    const char* slash = std::strchr(path, '/');
    const size_t segmentLength = slash != nullptr ? size_t(slash - path) : std::strlen(path);
    // The segment ".." steps to the parent, and several may follow one another; stepping above the
    // top gives null.
    if (segmentLength == 2 && path[0] == '.' && path[1] == '.')
    {
        Transform* parent = root->GetParent();
        if (slash == nullptr)
            return parent;
        if (parent == nullptr)
            return nullptr;
        return FindTransformByPath(parent, slash + 1, false);
    }

    for (int i = 0; i < root->GetChildrenCount(); ++i)
    {
        Transform& child = root->GetChild(i);
        if (onlyActive)
        {
            GameObject* gameObject = child.GetGameObjectPtr();
            if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
                continue;
        }
        const char* name = NameOf(child);
        // The segment is not null-terminated inside the path, so the lengths are compared first
        // and then the bytes.
        if (std::strlen(name) != segmentLength || std::memcmp(name, path, segmentLength) != 0)
            continue;
        if (slash == nullptr)
            return &child;
        // A child with the right name but without the rest of the path does not end the search; a
        // later sibling of the same name may have it.
        if (Transform* found = FindTransformByPath(&child, slash + 1, false))
            return found;
    }
    return nullptr;
}

// Looks among the active game objects, the tagged ones first, for one whose name starts the path,
// and then descends from it. Without a leading slash that object may stand anywhere in the
// hierarchy; with one it must have no parent. An empty path or a lone slash gives null.
Transform* FindGameObjectByPath(const char* path)
{
    if (path == nullptr)
        return nullptr;
    const bool absolute = path[0] == '/';
    if (absolute)
        ++path;
    if (*path == '\0')
        return nullptr;
    Quarn::ActiveGameObjectLists* lists = Quarn::GetActiveGameObjectLists();
    if (lists == nullptr)
        return nullptr;
    const size_t pathLength = std::strlen(path);
    for (Quarn::GameObjectListNode* head : {&lists->tagged, &lists->untagged})
    {
        for (Quarn::GameObjectListNode* node = head->next; node != nullptr && node != head;)
        {
            GameObject* candidate = node->owner;
            // Advanced before the checks, because several of them continue with the next
            // candidate.
            node = node->next;
            const char* name = candidate->GetName();
            const size_t nameLength = std::strlen(name);
            // The whole name must end where a segment ends: for "Ship/Hull" the name "Ship" fits
            // and "Shi" does not. Since full names are compared, an object whose own name contains
            // a slash can be found too.
            if (nameLength > pathLength || std::memcmp(name, path, nameLength) != 0 ||
                (path[nameLength] != '/' && path[nameLength] != '\0'))
                continue;
            Transform* transform = candidate->GetTransformPtr();
            if (transform == nullptr || (absolute && transform->GetParent() != nullptr))
                continue;
            if (path[nameLength] == '\0')
                return transform;
            if (Transform* found = FindTransformByPath(transform, path + nameLength + 1, true))
                return found;
        }
    }
    return nullptr;
}

Transform* CreateTransformObject(int mode, MemLabelIdentifier label)
{
    Object* object = ProduceObject(ClassID::Transform, 0, label, kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    // A new object gets its defaults before AfterLoad, which for mode 0 classifies the scale and
    // notifies from those values. Null means that nothing was produced.
    object->ResetToDefaults();
    object->AfterLoad(mode);
    return static_cast<Transform*>(object);
}

GameObject* CreateGameObjectObject(int mode, MemLabelIdentifier label)
{
    Object* object = ProduceObject(ClassID::GameObject, 0, label, kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    // The same order as for a transform: defaults first, then AfterLoad with the caller's mode.
    object->ResetToDefaults();
    object->AfterLoad(mode);
    return static_cast<GameObject*>(object);
}

QUARN_IMPLEMENT_OBJECT_TRANSFERS(Transform)
