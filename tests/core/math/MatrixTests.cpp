/*
 * Checks the matrix types against hand-worked numbers, against a reference product and against
 * each other. Inversion comes first: which inputs are refused, what a refused call leaves behind,
 * and whether results agree bit for bit between in-place and separate calls and between the 3x3
 * and 4x4 forms. Projection, composition and batch routines follow. Outputs are often prefilled
 * with known junk and arrays given one spare element, so a skipped write or a write past the count
 * shows up. The random inputs made here come from a fixed seed, so a failing trial can be
 * repeated.
 */
#include "MathTestHelpers.h"
#include "core/math/Matrix3x3.h"
#include "core/math/Matrix4x4.h"
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Planted in elements a routine must not read: NaN spreads through arithmetic, so one stray read
// would spoil the result.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Fills a matrix with 42 to 57. No element is zero, so an output that should have been cleared but
// was not is noticed, and two calls give the same values, so a later call can serve as the
// expected content of an untouched matrix.
Matrix4x4f Garbage()
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m[i] = 42.0f + i;
    return m;
}
} // namespace

TEST(Matrix4x4, InvertFailsOnExactZeroPivotWithZeroOutput)
{
    struct Case { const char* name; Matrix4x4f m; };
    // The entries are small integers, so elimination is exact and the pivots really reach zero. In
    // the last case, subtracting the first three rows from the fourth leaves 3 - 1 - 1 - 1 = 0 in
    // the final corner, so failure is found only at the last step.
    const Case cases[] = {
        {"zero", MatrixFromRows({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"zero column 0", MatrixFromRows({0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 1, 1})},
        // Elimination of column 0 leaves exactly zero in column 1 of every lower row.
        {"dependent rows", MatrixFromRows({1, 2, 0, 0, 2, 4, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
        {"zero last pivot", MatrixFromRows({1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 3})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Matrix4x4f out = Garbage();
        EXPECT_FALSE(c.m.Invert(out));
        ExpectMatrixBitsEqual(out, Matrix4x4f().SetZero());
        // In place, a failed call destroys the source: it ends as zeros, and the caller must keep
        // a copy if it still needs the input.
        Matrix4x4f inPlace = c.m;
        EXPECT_FALSE(inPlace.Invert(inPlace));
        ExpectMatrixBitsEqual(inPlace, Matrix4x4f().SetZero());
    }
}

TEST(Matrix4x4, InvertAcceptsTinyPivotAndWorksInPlace)
{
    Matrix4x4f tiny;
    // Only an exactly zero pivot counts as singular here. 1e-30 is accepted because its
    // reciprocal, 1e30, still fits in a float.
    tiny.SetScale(Vector3f(1e-30f, 1.0f, 1.0f));
    Matrix4x4f inverse;
    ASSERT_TRUE(tiny.Invert(inverse));
    EXPECT_FLOAT_EQ(inverse.Get(0, 0), 1e30f);

    TestValues values;
    for (int n = 0; n < 20; ++n)
    {
        const Matrix4x4f m = values.NextMatrix();
        Matrix4x4f separate;
        if (!m.Invert(separate))
            continue;
        // The in-place call overwrites its source, so it runs on a copy while m stays available
        // for the product check below.
        Matrix4x4f same = m;
        ASSERT_TRUE(same.Invert(same));
        ExpectMatrixBitsEqual(same, separate);
        // Well-conditioned random matrices: M·M⁻¹ close to the identity.
        if (std::fabs(m.GetDeterminant()) > 0.5)
            ExpectMatrixNear(ReferenceProduct(m, separate), Matrix4x4f().SetIdentity(), 1e-4f);
    }
}

TEST(Matrix4x4, InvertPivotsOnLargestMagnitude)
{
    // A zero top-left element needs a row swap, after which the inverse is exact.
    const Matrix4x4f m = MatrixFromRows({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0});
    // The matrix swaps rows 0 and 1 and rows 2 and 3, so applying it twice restores the order.
    Matrix4x4f inverse;
    ASSERT_TRUE(m.Invert(inverse));
    ExpectMatrixBitsEqual(inverse, m); // a permutation of this kind is its own inverse
}

TEST(Matrix4x4, InvertAffineToleranceOnSquaredDeterminant)
{
    Matrix4x4f m, out = Garbage();
    // The determinant is 1e-27 and its square 1e-54, far below the limit. A uniform scale s gives
    // s^6, so the cut-off lies near s = 6.8e-5. Invert has no such limit, which means the two
    // functions can disagree on small but invertible matrices.
    m.SetScale(Vector3f(1e-9f, 1e-9f, 1e-9f));
    EXPECT_FALSE(m.InvertAffine(out));
    ExpectMatrixBitsEqual(out, Matrix4x4f().SetZero());

    m.SetScale(Vector3f(1e-4f, 1e-4f, 1e-4f)); // det² = 1e-24, above the 1e-25 limit
    ASSERT_TRUE(m.InvertAffine(out));
    EXPECT_NEAR(out.Get(0, 0), 1e4f, 1.0f);
    EXPECT_EQ(out.Get(3, 3), 1.0f);
}

TEST(Matrix4x4, InvertAffineMatchesGeneralInverseAndIgnoresBottomRow)
{
    Matrix4x4f m;
    // The scales multiply to 3, so the squared determinant is 9 and the tolerance plays no part in
    // this comparison.
    m.SetTRS(Vector3f(1, -2, 3), Normalize(Quaternionf(0.2f, 0.4f, -0.1f, 0.9f)), Vector3f(2, 0.5f, 3));
    Matrix4x4f general, affine;
    ASSERT_TRUE(m.Invert(general));
    // The bottom row is spoiled after the general inverse was taken. InvertAffine must assume 0,
    // 0, 0, 1 there and write that row itself, which the last two checks confirm.
    Matrix4x4f withJunk = m;
    withJunk.Get(3, 0) = 7.0f;
    withJunk.Get(3, 1) = kNaN;
    withJunk.Get(3, 3) = -3.0f;
    ASSERT_TRUE(withJunk.InvertAffine(affine));
    ExpectMatrixNear(affine, general, 1e-5f);
    EXPECT_EQ(affine.Get(3, 0), 0.0f);
    EXPECT_EQ(affine.Get(3, 3), 1.0f);
}

TEST(Matrix3x3, FailedInversionLeavesZeros)
{
    Matrix3x3f m;
    m.SetScale(Vector3f(1, 0, 1));
    EXPECT_FALSE(m.Invert());
    for (float e : m.m_Data)
        EXPECT_EQ(e, 0.0f);

    // The matrix has to be set again, because the failed call above cleared it.
    m.SetScale(Vector3f(2, 0, 1));
    EXPECT_FALSE(m.InvertTranspose());
    for (float e : m.m_Data)
        EXPECT_EQ(e, 0.0f);

    // A shear: the inverse transposed is the normal matrix.
    m.SetIdentity();
    // The inverse of this shear has -2 at (0, 1); transposing moves it to (1, 0) and leaves 0
    // behind.
    m.Get(0, 1) = 2.0f;
    ASSERT_TRUE(m.InvertTranspose());
    EXPECT_FLOAT_EQ(m.Get(1, 0), -2.0f);
    EXPECT_FLOAT_EQ(m.Get(0, 1), 0.0f);
}

// The 3x3 inverse is the 4x4 inverse of the widened matrix bit for bit, over
// rotation-and-scale matrices, random ones and ones with zeros, subnormals,
// huge values (whose products overflow), infinities and NaNs.
TEST(Matrix3x3, InverseIsTheWidenedInverseBitForBit)
{
    // The twelve entries must match the % 12 used for indexing below. 1e-40 and -3e-39 lie under
    // the smallest normal float, about 1.18e-38, while squaring 1e30 or -7e25 overflows to
    // infinity.
    const float specials[] = {0.0f, -0.0f, 1e-40f, -3e-39f, 1e30f, -7e25f, 1e-30f, 1.0f, -1.0f,
                              std::numeric_limits<float>::infinity(), kNaN, 1e-5f};
    // The xorshift state must not start at zero, since shifts and exclusive-ors of zero would
    // return zero for ever.
    uint32_t seed = 521288629u;
    auto next = [&seed]() {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    for (int trial = 0; trial < 20000; ++trial)
    {
        Matrix3x3f m;
        // Kind 0 is a scaled rotation, kind 1 plain random numbers, kind 2 mixes in special values
        // for about one element in four, and kind 3 additionally forces about a third of the
        // elements to zero.
        const uint32_t kind = next() % 4;
        if (kind == 0)
        {
            // A rotation times a scale, as the transform walks make them.
            Quaternionf q(float(int(next() % 2001) - 1000), float(int(next() % 2001) - 1000),
                          float(int(next() % 2001) - 1000), float(int(next() % 2001) - 1000));
            // The small term prevents a division by zero when all four components are drawn as 0.
            // Otherwise the squared length is at least 1 and the term vanishes in rounding.
            q = q / std::sqrt(Dot(q, q) + 1e-20f);
            QuaternionToMatrix(q, m);
            for (int c = 0; c < 3; ++c)
            {
                // Scales whole columns, as a scale applied before the rotation does. About one
                // column in five takes a special value, the others a factor from -3 to 3.
                const float s = next() % 5 == 0 ? specials[next() % 12] : float(int(next() % 2001) - 1000) * 0.003f;
                for (int r = 0; r < 3; ++r)
                    m.Get(r, c) *= s;
            }
        }
        else
        {
            for (float& e : m.m_Data)
            {
                // One draw serves twice: its remainders choose the sort of element, and the bits
                // from 8 up give the value. Those bits stay below 2^24, so the cast to int cannot
                // go negative, and the result lies within ±13.7.
                const uint32_t r = next();
                e = kind == 1 || r % 4 != 0 ? float(int(r >> 8) % 20001 - 10000) * 0.00137f : specials[(r >> 8) % 12];
                if (kind == 3 && r % 3 == 0)
                    e = 0.0f;
            }
        }
        Matrix4x4f wide;
        wide.FromMatrix3x3(m);
        // Both success and result are compared. When both inversions refuse a matrix, the element
        // loop still runs and expects the same zeros from each.
        const bool expectedOk = wide.Invert(wide);
        Matrix3x3f got = m;
        const bool ok = got.Invert();
        ASSERT_EQ(expectedOk, ok) << trial;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                ASSERT_TRUE(SameBits(wide.Get(r, c), got.Get(r, c))) << trial << " " << r << " " << c;
    }
}

TEST(Matrix4x4, DeterminantIsDoubleLeibniz)
{
    EXPECT_DOUBLE_EQ(MatrixFromRows({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5}).GetDeterminant(), 120.0);
    // Swapping two rows of the identity flips the sign, so this catches a determinant that loses
    // the sign of odd permutations.
    EXPECT_DOUBLE_EQ(MatrixFromRows({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}).GetDeterminant(), -1.0);
    // Products too small for single precision survive.
    EXPECT_NEAR(Matrix4x4f().SetScale(Vector3f(1e-20f, 1e-20f, 1e-20f)).GetDeterminant(), 1e-60, 1e-65);
}

TEST(Matrix4x4, ScaleKind)
{
    struct Case { Vector3f scale; ScaleKind expected; };
    // The sign of an axis does not count, so a mirrored scale of -2, 2, 2 is still Uniform. A
    // scale of zero is NonUniform even when all three axes agree.
    const Case cases[] = {
        {{1, 1, 1}, ScaleKind::None},
        {{1.000001f, 1, 0.999999f}, ScaleKind::None},
        {{2, 2, 2}, ScaleKind::Uniform},
        {{-2, 2, 2}, ScaleKind::Uniform},
        {{1, 2, 1}, ScaleKind::NonUniform},
        {{0, 1, 1}, ScaleKind::NonUniform},
        {{0, 0, 0}, ScaleKind::NonUniform},
    };
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        m.SetScale(c.scale);
        EXPECT_EQ(m.GetScaleKind(1e-5f), c.expected) << c.scale.x << " " << c.scale.y << " " << c.scale.z;
    }
    // Rotation does not change the kind.
    Matrix4x4f r;
    // A translation and a rotation are added to a scale of 3, so the kind has to come from the
    // lengths of the axes and not from the diagonal.
    r.SetTRS(Vector3f(5, 6, 7), Normalize(Quaternionf(1, 2, 3, 4)), Vector3f(3, 3, 3));
    EXPECT_EQ(r.GetScaleKind(1e-5f), ScaleKind::Uniform);
}

namespace
{
// Clip-space depth after the divide for a view-space depth z.
float NdcDepth(const Matrix4x4f& p, float z)
{
    // The point sits on the view axis, so x and y drop out. For the perspective matrices the
    // bottom row makes w = -z: a near-plane point at z = -0.3 has w = 0.3 and clip z = -0.3, which
    // divides to -1.
    const Vector4f clip = p.MultiplyVector4(Vector4f(0, 0, z, 1));
    return clip.z / clip.w;
}
} // namespace

TEST(Matrix4x4, Perspective)
{
    Matrix4x4f p;
    p.SetPerspective(60.0f, 1.0f, 0.3f, 1000.0f);
    // The y scale is the cotangent of half the vertical field of view: cot(30°) = 1.7320508.
    EXPECT_NEAR(p.Get(1, 1), 1.7320508f, 1e-6f);
    EXPECT_EQ(p.Get(0, 0), p.Get(1, 1));
    EXPECT_EQ(p.Get(3, 2), -1.0f);
    EXPECT_EQ(p.Get(3, 3), 0.0f);
    EXPECT_NEAR(NdcDepth(p, -0.3f), -1.0f, 1e-5f);
    EXPECT_NEAR(NdcDepth(p, -1000.0f), 1.0f, 1e-5f);

    Matrix4x4f wide;
    wide.SetPerspective(60.0f, 2.0f, 0.3f, 1000.0f);
    // The aspect ratio narrows x alone: 1.7320508 / 2 = 0.8660254.
    EXPECT_FLOAT_EQ(wide.Get(0, 0), p.Get(1, 1) / 2.0f);

    Matrix4x4f cotan;
    // This form takes the cotangent directly and has no aspect argument, so it has to reproduce
    // the matrix built with aspect 1.
    cotan.SetPerspectiveCotan(p.Get(1, 1), 0.3f, 1000.0f);
    ExpectMatrixBitsEqual(cotan, p);
    // Only the named elements are non-zero.
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13, 15})
        EXPECT_EQ(p[i], 0.0f) << i;
}

TEST(Matrix4x4, FrustumTakesTopBeforeBottom)
{
    Matrix4x4f f;
    // The third argument is the top and the fourth the bottom. The y scale is 2·near / (top -
    // bottom) = 2 / 2 = 1; exchanging the two, as done below, negates it and flips the image.
    f.SetFrustum(-1, 1, 1, -1, 1, 10);
    EXPECT_EQ(f.Get(0, 0), 1.0f);
    EXPECT_EQ(f.Get(1, 1), 1.0f);
    EXPECT_EQ(f.Get(0, 2), 0.0f);
    EXPECT_EQ(f.Get(1, 2), 0.0f);
    EXPECT_NEAR(NdcDepth(f, -1.0f), -1.0f, 1e-6f);
    EXPECT_NEAR(NdcDepth(f, -10.0f), 1.0f, 1e-6f);

    Matrix4x4f swapped;
    swapped.SetFrustum(-1, 1, -1, 1, 1, 10);
    EXPECT_EQ(swapped.Get(1, 1), -1.0f);

    // An off-centre frustum shifts x and y.
    Matrix4x4f off;
    // The x shift is (right + left) / (right - left) = 2 / 2 = 1, and the y shift is (top +
    // bottom) / (top - bottom) = 4 / 2 = 2.
    off.SetFrustum(0, 2, 3, 1, 1, 10);
    EXPECT_EQ(off.Get(0, 2), 1.0f);
    EXPECT_EQ(off.Get(1, 2), 2.0f);
}

TEST(Matrix4x4, OrthoMapsBoxToUnitCube)
{
    Matrix4x4f o;
    // Unlike SetFrustum, this takes the bottom before the top. Near and far are distances along
    // -z, hence the corner depths of -0.5 and -100.5. For x the scale is 2 / 8 and the offset
    // -0.5, so -2 maps to -1 and 6 to 1.
    o.SetOrtho(-2, 6, -1, 3, 0.5f, 100.5f);
    const Vector4f lo = o.MultiplyVector4(Vector4f(-2, -1, -0.5f, 1));
    const Vector4f hi = o.MultiplyVector4(Vector4f(6, 3, -100.5f, 1));
    EXPECT_NEAR(lo.x, -1, 1e-6f);
    EXPECT_NEAR(lo.y, -1, 1e-6f);
    EXPECT_NEAR(lo.z, -1, 1e-6f);
    EXPECT_NEAR(hi.x, 1, 1e-6f);
    EXPECT_NEAR(hi.y, 1, 1e-6f);
    EXPECT_NEAR(hi.z, 1, 1e-6f);
    EXPECT_EQ(o.Get(3, 3), 1.0f);
}

TEST(Matrix4x4, IdentityTestRejectsNaN)
{
    Matrix4x4f m;
    m.SetIdentity();
    EXPECT_TRUE(m.IsIdentity(0.0f));
    m.Get(2, 1) = 1e-6f;
    EXPECT_FALSE(m.IsIdentity(0.0f));
    EXPECT_TRUE(m.IsIdentity(1e-5f));
    // Comparisons with NaN are false, so a check that only looks for differences above the
    // tolerance would let NaN pass, however wide the tolerance.
    m.Get(2, 1) = kNaN;
    EXPECT_FALSE(m.IsIdentity(1.0f));
}

TEST(Matrix4x4, ComposedTransforms)
{
    const Vector3f t(1, 2, 3);
    const Quaternionf q = Normalize(Quaternionf(0.3f, -0.2f, 0.5f, 0.8f));
    const Vector3f s(2, 3, 4);

    Matrix4x4f trs, tr, scale, translate, rotation;
    trs.SetTRS(t, q, s);
    tr.SetTR(t, q);
    scale.SetScale(s);
    // With column vectors the rightmost factor acts first: scale, then rotate, then translate.
    ExpectMatrixNear(trs, ReferenceProduct(tr, scale), 1e-6f);

    // Scale and Translate multiply on the right.
    Matrix4x4f scaled = tr;
    scaled.Scale(s);
    ExpectMatrixNear(scaled, trs, 1e-6f);
    Matrix4x4f moved = trs;
    // Since the translation goes in on the right, the offset is itself scaled and rotated by trs
    // before it moves anything.
    moved.Translate(Vector3f(-1, 0.5f, 2));
    ExpectMatrixNear(moved, ReferenceProduct(trs, translate.SetTranslate(Vector3f(-1, 0.5f, 2))), 1e-5f);

    Matrix4x4f inverse;
    // Takes the same t and q as SetTR, not their negated forms; there is no scale to undo.
    inverse.SetInverseOfTR(t, q);
    ExpectMatrixNear(ReferenceProduct(inverse, tr), Matrix4x4f().SetIdentity(), 1e-6f);

    // operator*= is this·rhs.
    Matrix4x4f product = tr;
    product *= scale;
    ExpectMatrixNear(product, trs, 1e-6f);

    // Rotation sense: +90° about z turns x into y, and the quaternion agrees with the axis-angle matrix.
    const float half = 0.25f * 3.14159265f;
    QuaternionToMatrix(Quaternionf(0, 0, std::sin(half), std::cos(half)), rotation);
    ExpectVectorNear(rotation.MultiplyVector3(Vector3f(1, 0, 0)), Vector3f(0, 1, 0), 1e-6f);
    Matrix3x3f axisAngle;
    // The quaternion above is built from half the angle, 45°, whereas SetAxisAngle takes the full
    // 90°.
    axisAngle.SetAxisAngle(Vector3f(0, 0, 1), 2.0f * half);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(axisAngle.Get(r, c), rotation.Get(r, c), 1e-6f);
}

TEST(Matrix4x4, BasisRowsIsTransposeOfBasis)
{
    const Vector3f x(1, 2, 3), y(4, 5, 6), z(7, 8, 9);
    Matrix4x4f columns, rows;
    // The nine values are all different, so any misplaced element breaks the comparison. The axes
    // are neither unit length nor perpendicular and must be stored as given.
    columns.SetBasis(x, y, z);
    rows.SetBasisRows(x, y, z);
    EXPECT_EQ(columns.GetAxisY(), y);
    EXPECT_EQ(columns.Get(3, 3), 1.0f);
    columns.Transpose();
    ExpectMatrixBitsEqual(columns, rows);

    Matrix4x4f placed;
    placed.SetPositionAndAxes(Vector3f(-1, -2, -3), x, y, z);
    EXPECT_EQ(placed.GetPosition(), Vector3f(-1, -2, -3));
    EXPECT_EQ(placed.GetAxisZ(), z);
}

TEST(Matrix4x4, MultiplyMatrices3x4IgnoresBottomRows)
{
    TestValues values;
    Matrix4x4f a = values.NextMatrix(), b = values.NextMatrix();
    // Both bottom rows are made 0, 0, 0, 1 before the full reference product is taken, then
    // spoiled afterwards. The routine must still give the affine result, including the bottom row
    // over the prefilled output.
    for (Matrix4x4f* m : {&a, &b})
    {
        m->Get(3, 0) = 0;
        m->Get(3, 1) = 0;
        m->Get(3, 2) = 0;
        m->Get(3, 3) = 1;
    }
    const Matrix4x4f expected = ReferenceProduct(a, b);
    a.Get(3, 0) = kNaN;
    b.Get(3, 2) = 99.0f;
    Matrix4x4f out = Garbage();
    MultiplyMatrices3x4(a, b, out);
    ExpectMatrixNear(out, expected, 1e-5f);
}

TEST(MatrixRoutines, MultiplyMatchesReferenceAndAllowsAliasing)
{
    TestValues values;
    const Matrix4x4f a = values.NextMatrix(), b = values.NextMatrix();
    Matrix4x4f out;
    MultiplyMatrices4x4(&a, &b, &out);
    ExpectMatrixNear(out, ReferenceProduct(a, b), 1e-5f);

    // Covers the output being the left operand and then the right one. Writing an element before
    // its old value has been used in all its sums would corrupt the product.
    Matrix4x4f lhs = a, rhs = b;
    MultiplyMatrices4x4(&lhs, &b, &lhs);
    MultiplyMatrices4x4(&a, &rhs, &rhs);
    ExpectMatrixBitsEqual(lhs, out);
    ExpectMatrixBitsEqual(rhs, out);

    Matrix4x4f transposed;
    TransposeMatrix4x4(a.m_Data, transposed.m_Data);
    Matrix4x4f inPlace = a;
    TransposeMatrix4x4(inPlace.m_Data, inPlace.m_Data);
    ExpectMatrixBitsEqual(inPlace, transposed);
    EXPECT_EQ(transposed.Get(1, 3), a.Get(3, 1));

    Matrix4x4f copy;
    CopyMatrix4x4(a.m_Data, copy.m_Data);
    ExpectMatrixBitsEqual(copy, a);
}

TEST(MatrixRoutines, PairProductsStayWithinCount)
{
    TestValues values;
    const int kCount = 5;
    Matrix4x4f base = values.NextMatrix();
    // The extra element at index kCount guards the end: a batch that rounds its count up would
    // change it.
    Matrix4x4f a[kCount + 1], b[kCount + 1], out[kCount + 1];
    for (int i = 0; i <= kCount; ++i)
    {
        a[i] = values.NextMatrix();
        b[i] = values.NextMatrix();
        out[i] = Garbage();
    }

    MultiplyMatrixPairs4x4(a, b, out, kCount);
    for (int i = 0; i < kCount; ++i)
        ExpectMatrixNear(out[i], ReferenceProduct(a[i], b[i]), 1e-5f);
    ExpectMatrixBitsEqual(out[kCount], Garbage());

    Matrix4x4f expected[kCount];
    // The order is base·a[i]·b[i]. Two products round twice, hence the wider tolerance than for
    // the plain pairs.
    MultiplyBaseByMatrixPairs4x4(&base, a, b, expected, kCount);
    for (int i = 0; i < kCount; ++i)
        ExpectMatrixNear(expected[i], ReferenceProduct(ReferenceProduct(base, a[i]), b[i]), 1e-4f);

    // In place over a (as skinning calls it); the element past the count stays.
    const Matrix4x4f sentinel = a[kCount];
    // This replaces the first kCount elements of a, so the checks that need the original values
    // come before it.
    MultiplyBaseByMatrixPairs4x4(&base, a, b, a, kCount);
    for (int i = 0; i < kCount; ++i)
        ExpectMatrixBitsEqual(a[i], expected[i]);
    ExpectMatrixBitsEqual(a[kCount], sentinel);

    // A count of zero produces nothing.
    Matrix4x4f untouched = Garbage();
    MultiplyBaseByMatrixPairs4x4(&base, b, b, &untouched, 0);
    MultiplyMatrixPairs4x4(b, b, &untouched, 0);
    ExpectMatrixBitsEqual(untouched, Garbage());
}

TEST(MatrixRoutines, ArrayTransforms)
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(10, 20, 30), Normalize(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f)), Vector3f(1, 2, 3));
    const Vector3f in[3] = {{1, 0, 0}, {0, 1, 0}, {1, 2, 3}};
    Vector3f out[4];
    out[3] = Vector3f(-1, -1, -1);
    TransformDirectionArray(m, in, out, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(out[i], m.MultiplyVector3(in[i]));
    EXPECT_EQ(out[3], Vector3f(-1, -1, -1));

    // 16-byte strides on both sides; the fourth float of each element is not touched.
    float strided[2][4] = {{1, 2, 3, 77}, {4, 5, 6, 88}};
    // The fourth floats hold -5 and -6 as markers, while the input has 77 and 88 there, so copying
    // whole 16-byte elements would be noticed.
    float result[2][4] = {{0, 0, 0, -5}, {0, 0, 0, -6}};
    TransformPointArrayStrided(m, strided, 16, result, 16, 2);
    const Vector3f p1 = m.MultiplyPoint3(Vector3f(4, 5, 6));
    EXPECT_EQ(result[1][0], p1.x);
    EXPECT_EQ(result[1][2], p1.z);
    EXPECT_EQ(result[0][3], -5.0f);
    EXPECT_EQ(result[1][3], -6.0f);

    // The first point result is replaced by a direction result, which must lack the translation of
    // 20 in y.
    TransformDirectionArrayStrided(m, strided, 16, result, 16, 1);
    EXPECT_EQ(result[0][1], m.MultiplyVector3(Vector3f(1, 2, 3)).y);

    // Zero and negative counts are legal calls that do no work.
    TransformPointArrayStrided(m, strided, 16, result, 16, 0);
    TransformDirectionArray(m, in, out, -1);
    EXPECT_EQ(out[0], m.MultiplyVector3(in[0]));
}
