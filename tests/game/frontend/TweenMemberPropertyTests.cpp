// Named-member tween properties on a small managed class with getters and
// setters: eased values, the int rounding, relative and from-mode values,
// single axes, member-name duplicates and missing members.
#include "TweenTestSupport.h"
#include "game/GameLiterals.h"
#include "game/frontend/Spline.h"
#include "game/frontend/TweenMemberProperties.h"

namespace tweentest
{
struct MemberHolder : mrt::Object
{
    float speed;
    int32_t count;
    QE::Vector2 offset;
    QE::Vector3 spot;
    QE::Vector4 quad;
    QE::Color tint;

    // One record for all holders, kept in order of the calls. A test that reads it has to clear it
    // first.
    static std::vector<int32_t>& Counts()
    {
        static std::vector<int32_t> counts;
        return counts;
    }
    float get_speed() { return speed; }
    void set_speed(float value) { speed = value; }
    int32_t get_count() { return count; }
    // Records each write, which lets a test check the rounded value of every step and not just the
    // last. It also proves that the tween goes through the setter, since a direct write to the
    // field would leave no trace.
    void set_count(int32_t value)
    {
        count = value;
        Counts().push_back(value);
    }
    QE::Vector2 get_offset() { return offset; }
    void set_offset(QE::Vector2 value) { offset = value; }
    QE::Vector3 get_spot() { return spot; }
    void set_spot(QE::Vector3 value) { spot = value; }
    QE::Vector4 get_quad() { return quad; }
    void set_quad(QE::Vector4 value) { quad = value; }
    QE::Color get_tint() { return tint; }
    void set_tint(QE::Color value) { tint = value; }
};

// The accessors of a base class serve its subclasses.
struct DerivedHolder : MemberHolder
{
};

constexpr uint16_t kAccessor = mrt::kMethodPublic | mrt::kMethodSpecialName | mrt::kMethodHideBySig;
MRT_CLASS(MemberHolder, mrt::Object, GameLiterals::kImage, "Tests", "MemberHolder")
{
    c.Field("speed", &MemberHolder::speed);
    c.Field("count", &MemberHolder::count);
    c.Field("offset", &MemberHolder::offset);
    c.Field("spot", &MemberHolder::spot);
    c.Field("quad", &MemberHolder::quad);
    c.Field("tint", &MemberHolder::tint);
    // A tween is given the bare member name, such as "speed", while the accessors are registered
    // with the get_ and set_ prefixes. The names and value types here must stay in step with the
    // tests, because a setter of another type counts as missing.
    c.Method<&MemberHolder::get_speed>("get_speed", kAccessor);
    c.Method<&MemberHolder::set_speed>("set_speed", kAccessor);
    c.Method<&MemberHolder::get_count>("get_count", kAccessor);
    c.Method<&MemberHolder::set_count>("set_count", kAccessor);
    c.Method<&MemberHolder::get_offset>("get_offset", kAccessor);
    c.Method<&MemberHolder::set_offset>("set_offset", kAccessor);
    c.Method<&MemberHolder::get_spot>("get_spot", kAccessor);
    c.Method<&MemberHolder::set_spot>("set_spot", kAccessor);
    c.Method<&MemberHolder::get_quad>("get_quad", kAccessor);
    c.Method<&MemberHolder::set_quad>("set_quad", kAccessor);
    c.Method<&MemberHolder::get_tint>("get_tint", kAccessor);
    c.Method<&MemberHolder::set_tint>("set_tint", kAccessor);
}
// Registers no accessors of its own, so a look-up on this class succeeds only by going on to the
// parent class.
MRT_CLASS(DerivedHolder, MemberHolder, GameLiterals::kImage, "Tests", "DerivedHolder") {}

namespace
{
using MemberPropertyTest = TweenTest;

mrt::String* S(const char* text) { return mrt::StringNew(text); }

// The tests rely on a new holder's fields being zero: most set no start value and work out their
// expectations from 0.
template<class T = MemberHolder>
T* NewHolder()
{
    return static_cast<T*>(mrt::ObjectNew(mrt::GetClass<T>()));
}

TEST_F(MemberPropertyTest, FloatAndIntMembersOverFrames)
{
    MemberHolder* holder = NewHolder<DerivedHolder>();
    TweenManager::To(holder, 2.0f, TweenConfig::New()->FloatMember(S("speed"), 10.0f, false));
    // Four frames of 0.25 s make 1 s of a 2 s tween, so the speed is half way to 10.
    for (int frame = 0; frame < 4; ++frame)
        RunFrame(0.25);
    EXPECT_NEAR(holder->speed, 5.0f, 1e-4f);

    // The record is shared and may hold writes from elsewhere, so it is emptied before the tween
    // that is to be measured.
    MemberHolder::Counts().clear();
    MemberHolder* counter = NewHolder();
    // The eased values are 2.5, 3.5 and 5 at 0.5, 0.7 and 1 s. Rounding halves up would give 3, 4,
    // 5 and cutting off 2, 3, 5, so the steps tell the three ways apart.
    TweenManager::To(counter, 1.0f, TweenConfig::New()->IntMember(S("count"), 5, false));
    TweenManager::RunPass(UpdateType::Update, 0.5f);
    TweenManager::RunPass(UpdateType::Update, 0.2f);
    TweenManager::RunPass(UpdateType::Update, 0.3f);
    EXPECT_EQ(MemberHolder::Counts(), (std::vector<int32_t>{2, 4, 5})) << "2.5 and 3.5 round to even";
}

TEST_F(MemberPropertyTest, RelativeAndFromModeValues)
{
    MemberHolder* relative = NewHolder();
    relative->offset = QE::Vector2(2, 3);
    // Relative adds the given value to the one found at the start: (2, 3) + (1, 0) = (3, 3).
    TweenManager::To(relative, 1.0f, TweenConfig::New()->Vector2Member(S("offset"), QE::Vector2(1, 0), true));
    TweenManager::RunPass(UpdateType::Update, 1.0f);
    EXPECT_NEAR(relative->offset.x, 3.0f, 1e-5f);
    EXPECT_NEAR(relative->offset.y, 3.0f, 1e-5f);

    MemberHolder* from = NewHolder();
    from->offset = QE::Vector2(2, 3);
    from->quad = QE::Vector4(4, 4, 4, 4);
    // In from-mode the given value is where the tween begins and the member's present value is
    // where it ends. The relative flag does not add the two here: the offset starts at (1, 0), not
    // (3, 3). The starting values are written at once, before any pass has run.
    TweenManager::From(from, 1.0f,
                       TweenConfig::New()
                           ->Vector2Member(S("offset"), QE::Vector2(1, 0), true)
                           ->Vector4Member(S("quad"), QE::Vector4(0, 1, 2, 3), false));
    EXPECT_NEAR(from->offset.x, 1.0f, 1e-5f) << "from-mode starts at the given value";
    EXPECT_NEAR(from->offset.y, 0.0f, 1e-5f);
    EXPECT_NEAR(from->quad.w, 3.0f, 1e-5f);
    TweenManager::RunPass(UpdateType::Update, 0.5f);
    // The quad's x runs from the given 0 to the original 4, so it is 2 at half time.
    EXPECT_NEAR(from->quad.x, 2.0f, 1e-5f);
    TweenManager::RunPass(UpdateType::Update, 0.5f);
    EXPECT_NEAR(from->offset.x, 2.0f, 1e-5f);
    EXPECT_NEAR(from->offset.y, 3.0f, 1e-5f);
    EXPECT_NEAR(from->quad.w, 4.0f, 1e-5f);

    MemberHolder* coloured = NewHolder();
    coloured->tint = QE::Color(1, 1, 1, 1);
    // A relative colour may carry negative parts: alpha goes from 1 to 1 - 1 = 0 and is 0.5 half
    // way, while the zero parts leave red, green and blue alone.
    TweenManager::To(coloured, 1.0f,
                     TweenConfig::New()
                         ->ColorMember(S("tint"), QE::Color(0, 0, 0, -1), true)
                         ->Vector3Member(S("spot"), V(2, 4, 6), false));
    TweenManager::RunPass(UpdateType::Update, 0.5f);
    EXPECT_NEAR(coloured->tint.a, 0.5f, 1e-5f);
    EXPECT_NEAR(coloured->tint.r, 1.0f, 1e-5f);
    ExpectNear(coloured->spot, V(1, 2, 3));
}

TEST_F(MemberPropertyTest, OneAxisKeepsTheOthersAsTheyAreOnEachTick)
{
    MemberHolder* holder = NewHolder();
    holder->spot = V(1, 0, 1);
    // Two tweens drive different axes of one member. This works only if each step reads the
    // current vector and replaces its own axis; writing back a vector remembered from the start
    // would undo the other tween's work.
    TweenManager::To(holder, 1.0f, TweenConfig::New()->Vector3XMember(S("spot"), 11.0f, false));
    TweenManager::To(holder, 1.0f, TweenConfig::New()->Vector3YMember(S("spot"), 10.0f, false));
    TweenManager::RunPass(UpdateType::Update, 0.5f);
    ExpectNear(holder->spot, V(6, 5, 1));
    // Changes the axis that neither tween drives, between two passes. The new 7 has to survive the
    // last step.
    holder->spot.z = 7.0f;
    TweenManager::RunPass(UpdateType::Update, 0.5f);
    ExpectNear(holder->spot, V(11, 10, 7));

    MemberHolder* relative = NewHolder();
    relative->spot = V(1, 2, 3);
    TweenManager::To(relative, 1.0f, TweenConfig::New()->Vector3ZMember(S("spot"), 1.0f, true));
    TweenManager::RunPass(UpdateType::Update, 1.0f);
    ExpectNear(relative->spot, V(1, 2, 4));
}

TEST_F(MemberPropertyTest, AMemberPathMovesAlongTheSpline)
{
    Vector3List* nodes = NewVector3List();
    // The legs are 1 and 9 long, 10 in all. Half the time is half the length, so x is 5, and the
    // relative flag adds the holder's start of (0, 1, 0).
    for (QE::Vector3 p : {V(0, 0, 0), V(1, 0, 0), V(10, 0, 0)})
        Vector3ListAdd(nodes, p);
    Spline* path = Spline::New(nodes, true);
    MemberHolder* holder = NewHolder();
    holder->spot = V(0, 1, 0);
    TweenManager::To(holder, 1.0f, TweenConfig::New()->Vector3PathMember(S("spot"), path, true));
    TweenManager::RunPass(UpdateType::Update, 0.5f);
    ExpectNear(holder->spot, V(5, 1, 0));
}

TEST_F(MemberPropertyTest, SameMemberNameIsADuplicateAndAMissingMemberIsRefused)
{
    MemberHolder* holder = NewHolder();
    // Of five properties three are kept: the float speed, the whole spot and the count. The vector
    // version of speed finds no fitting setter, and the single axis of spot has the same name as
    // the whole vector before it.
    Tween* tween = TweenManager::To(holder, 1.0f,
                                    TweenConfig::New()
                                        ->FloatMember(S("speed"), 1.0f, false)
                                        ->Vector3Member(S("speed"), V(1, 1, 1), false)
                                        ->Vector3Member(S("spot"), V(1, 1, 1), false)
                                        ->Vector3YMember(S("spot"), 1.0f, false)
                                        ->IntMember(S("count"), 1, false));
    EXPECT_EQ(ListCount(tween->properties), 3);
    const std::vector<std::string> duplicates = Messages();
    ASSERT_EQ(duplicates.size(), 3u) << "one setter of the wrong type, two duplicates";
    EXPECT_EQ(duplicates[0], std::string(GameLiterals::kMemberNotFound) + "speed")
        << "no Vector3 setter named speed: refused before the duplicate check";

    // A missing member does not make To fail: the tween comes back with no properties, and the log
    // holds one message for the look-up and one for the refused property.
    Tween* missing = TweenManager::To(holder, 1.0f, TweenConfig::New()->FloatMember(S("nothing"), 1.0f, false));
    EXPECT_EQ(ListCount(missing->properties), 0);
    const std::vector<std::string> messages = Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], std::string(GameLiterals::kMemberNotFound) + "nothing");
    EXPECT_EQ(messages[1].rfind(GameLiterals::kTweenPropertyInvalidTarget, 0), 0u) << messages[1];

    // Asking for a setter on a null target raises a managed exception, whereas an unknown name is
    // only logged.
    EXPECT_THROW(MemberSetterFor<float>(nullptr, S("speed")), mrt::ManagedException);
}

TEST_F(MemberPropertyTest, FloatAndVector3OfOneNameAreDuplicates)
{
    // Equality looks at the name alone, whatever the value types.
    TweenProperty* a = FloatMemberProperty::New(S("speed"), 1.0f, false);
    // These properties belong to no tween and have no target, so equality must work from the
    // configured name alone, before any accessor is looked up.
    TweenProperty* b = Vector3MemberProperty::New(S("speed"), V(0, 0, 0), false);
    TweenProperty* c = Vector3XMemberProperty::New(S("other"), 1.0f, false);
    EXPECT_TRUE(TweenProperty::CallEquals(a, b));
    // Checked both ways round, as either property may be the one already in a list when the two
    // are compared.
    EXPECT_TRUE(TweenProperty::CallEquals(b, a));
    EXPECT_FALSE(TweenProperty::CallEquals(a, c));
    // A property that is not bound to a named member never equals one that is.
    EXPECT_FALSE(TweenProperty::CallEquals(a, PositionProperty::New(V(0, 0, 0), false, false)));
}
} // namespace
} // namespace tweentest
