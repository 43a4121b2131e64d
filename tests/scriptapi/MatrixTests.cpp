#include "ScriptApiTestSupport.h"
#include "scriptapi/math/Matrix4x4.h"
#include <limits>

using namespace QuarnEngine;

class Matrix4x4Test : public sat::ScriptApiTest
{
};

TEST_F(Matrix4x4Test, SingularMatricesInvertToZero)
{
    const Matrix4x4 zero = Matrix4x4::get_zero();
    EXPECT_TRUE(Matrix4x4::Inverse(zero).Equals(mrt::Box(mrt::GetClass<Matrix4x4>(), &zero)));
    Matrix4x4 dest = Matrix4x4::get_identity();
    EXPECT_FALSE(Matrix4x4::Invert(zero, dest));
    EXPECT_TRUE(dest == zero);

    Matrix4x4 rankThree = Matrix4x4::get_identity();
    rankThree.set_Item(2, 2, 0.0f);
    const Matrix4x4 inverse = rankThree.get_inverse();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(inverse.get_Item(i), 0.0f) << i;

    EXPECT_TRUE(Matrix4x4::Inverse(Matrix4x4::Scale(Vector3(2, 4, 8))) == Matrix4x4::Scale(Vector3(0.5f, 0.25f, 0.125f)));
    EXPECT_TRUE(Matrix4x4::Invert(Matrix4x4::Scale(Vector3(2, 4, 8)), dest));
    EXPECT_EQ(dest.m22, 0.125f);
}

TEST_F(Matrix4x4Test, ElementIndexIsCheckedAsAWholeOnly)
{
    Matrix4x4 m = Matrix4x4::get_zero();
    m.set_Item(1, 2, 7.0f);
    EXPECT_EQ(m.get_Item(9), 7.0f);
    m.set_Item(5, 3.0f);
    EXPECT_EQ(m.get_Item(5, 0), 3.0f); // row 5 of column 0 is storage index 5
    EXPECT_EQ(m.get_Item(1, 1), 3.0f);

    const auto raises = [&](auto f) { return sat::RaisedClass(f); };
    EXPECT_EQ(raises([&] { m.get_Item(16); }), "IndexOutOfRangeException");
    EXPECT_EQ(raises([&] { m.get_Item(-1); }), "IndexOutOfRangeException");
    EXPECT_EQ(raises([&] { m.set_Item(16, 1.0f); }), "IndexOutOfRangeException");
    EXPECT_EQ(raises([&] { m.set_Item(-1, 1.0f); }), "IndexOutOfRangeException");
    EXPECT_EQ(raises([&] { m.GetColumn(4); }), "IndexOutOfRangeException");
    EXPECT_EQ(raises([&] { m.GetRow(4); }), "IndexOutOfRangeException");
    EXPECT_EQ(raises([&] { m.GetColumn(3); }), "");
}

TEST_F(Matrix4x4Test, TranslationRotationScaleAndProducts)
{
    const Matrix4x4 t = Matrix4x4::TRS(Vector3(1, 2, 3), Quaternion::get_identity(), Vector3(1, 1, 1));
    const Vector3 p = t.MultiplyPoint3x4(Vector3(0, 0, 0));
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(p.y, 2.0f);
    EXPECT_EQ(p.z, 3.0f);
    const Vector3 d = t.MultiplyVector(Vector3(4, 5, 6));
    EXPECT_EQ(d.x, 4.0f);
    EXPECT_EQ(d.z, 6.0f);
    EXPECT_EQ(t.MultiplyPoint(Vector3(1, 1, 1)).y, 3.0f);

    const Matrix4x4 r = Matrix4x4::TRS(Vector3(0, 0, 0), Quaternion::Euler(0, 90, 0), Vector3(2, 2, 2));
    const Vector3 turned = r.MultiplyVector(Vector3(0, 0, 1));
    EXPECT_NEAR(turned.x, 2.0f, 1e-6f);
    EXPECT_NEAR(turned.z, 0.0f, 1e-6f);

    // (T * S) applies S first.
    const Matrix4x4 ts = t * Matrix4x4::Scale(Vector3(2, 2, 2));
    EXPECT_EQ(ts.MultiplyPoint3x4(Vector3(1, 0, 0)).x, 3.0f);
    const Vector4 v = ts * Vector4(1, 0, 0, 1);
    EXPECT_EQ(v.x, 3.0f);
    EXPECT_EQ(v.w, 1.0f);

    Matrix4x4 set = Matrix4x4::get_zero();
    set.SetTRS(Vector3(1, 2, 3), Quaternion::get_identity(), Vector3(1, 1, 1));
    EXPECT_TRUE(set == t);
    EXPECT_EQ(Matrix4x4::Transpose(t).get_Item(3, 1), 2.0f);
    EXPECT_EQ(t.GetRow(1).w, 2.0f);
    EXPECT_EQ(t.GetColumn(3).y, 2.0f);
}

TEST_F(Matrix4x4Test, IdentityTestAndApproximateEquality)
{
    Matrix4x4 m = Matrix4x4::get_identity();
    EXPECT_TRUE(m.get_isIdentity());
    for (int i = 0; i < 4; ++i)
        m.set_Item(i, i, 1.000009f);
    EXPECT_TRUE(m.get_isIdentity());
    for (int i = 0; i < 4; ++i)
        m.set_Item(i, i, 1.00002f);
    EXPECT_FALSE(m.get_isIdentity());
    Matrix4x4 nan = Matrix4x4::get_identity();
    nan.m13 = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(nan.get_isIdentity());

    Matrix4x4 a = Matrix4x4::get_identity();
    Matrix4x4 b = a;
    b.m12 = 5e-6f;
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a.Equals(mrt::Box(mrt::GetClass<Matrix4x4>(), &b)));
    EXPECT_TRUE(nan != nan);
    EXPECT_FALSE(nan == nan);
    EXPECT_TRUE(nan.Equals(mrt::Box(mrt::GetClass<Matrix4x4>(), &nan)));
}

TEST_F(Matrix4x4Test, Projections)
{
    const Matrix4x4 o = Matrix4x4::Ortho(-2, 2, -1, 1, 0.5f, 10.5f);
    EXPECT_FLOAT_EQ(o.m00, 0.5f);
    EXPECT_FLOAT_EQ(o.m11, 1.0f);
    EXPECT_FLOAT_EQ(o.m22, -0.2f);
    EXPECT_FLOAT_EQ(o.m23, -1.1f);
    EXPECT_EQ(o.m33, 1.0f);
    const Matrix4x4 p = Matrix4x4::Perspective(90, 2, 1, 3);
    EXPECT_NEAR(p.m00, 0.5f, 1e-6f);
    EXPECT_NEAR(p.m11, 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(p.m22, -2.0f);
    EXPECT_FLOAT_EQ(p.m23, -3.0f);
    EXPECT_EQ(p.m32, -1.0f);
    EXPECT_EQ(p.m33, 0.0f);
}
