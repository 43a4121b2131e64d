// An object that pops in grows from its start scale to its own scale over
// the duration once it is enabled.
#include "TweenTestSupport.h"
#include "game/frontend/PopInScale.h"

namespace tweentest
{
namespace
{
using PopInScaleTest = TweenTest;

TEST_F(PopInScaleTest, GrowsTheObjectFromItsStartScale)
{
    QE::Transform* target = NewTarget("Badge");
    target->set_localScale(V(2.0f, 2.0f, 2.0f));
    QE::GameObject* object = target->get_gameObject();
    object->SetActive(false);
    auto* pop = object->AddComponent<PopInScale>();
    ASSERT_NE(pop, nullptr);
    EXPECT_FLOAT_EQ(pop->Duration, 0.5f);
    object->SetActive(true);
    RunFrame(0.02);
    EXPECT_LT(target->get_localScale().x, 1.0f);
    for (int i = 0; i < 40; ++i)
        RunFrame(0.02);
    ExpectNear(target->get_localScale(), V(2.0f, 2.0f, 2.0f));
}
} // namespace
} // namespace tweentest
