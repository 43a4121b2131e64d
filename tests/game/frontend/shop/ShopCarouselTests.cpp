// Touch scrolling of a shop list on the real clock: taps glide to the
// tapped entry, releases glide with the finger's speed to an entry (a flick
// at least one entry on), the selection follows the row, a locked list
// ignores touches, and a list shown again rests on its selection.
#include "ShopTestSupport.h"

namespace shoptest
{
namespace
{
class ShopCarouselTest : public ShopTest
{
protected:
    void SetUp() override
    {
        ShopTest::SetUp();
        std::vector<Item*> first, second;
        for (const char* name : {"A1", "A2", "A3"})
            first.push_back(NewItem(name));
        for (const char* name : {"B1", "B2"})
            second.push_back(NewItem(name));
        AddGroup("Worlds", {first[0], first[1], first[2]});
        AddGroup("Characters", {second[0], second[1]});
        m_List = NewList(NewTab("Tab"), {"Worlds", "Characters"});
        m_List->SetShown(true);
        RunFrame();
    }
    // A finger held on the row at a world x, then moved by dx after each
    // wait (real seconds).
    void Grab(float x) { m_List->OnTouchDown(V(x, 0, 0)); }
    void Drag(float dx, double wait = 0.1)
    {
        RunFrame(wait);
        m_List->OnTouchMove(V(dx, 0, 0));
    }
    // Frames until the row rests (at most 10 s); the highest speed seen.
    float Glide()
    {
        float fastest = std::fabs(m_List->Velocity);
        for (int i = 0; i < 500 && m_List->scrollPosition != m_List->scrollTarget; ++i)
        {
            RunFrame();
            fastest = std::max(fastest, std::fabs(m_List->Velocity));
        }
        RunFrame();
        return fastest;
    }
    float Strip() { return X(m_List->container->get_transform()); }

    ShopItemList* m_List = nullptr;
};

TEST_F(ShopCarouselTest, ATapOnTheNextEntryGlidesThereAndStopsOnIt)
{
    EXPECT_EQ(m_List->scrollPosition, m_List->EntryPosition(0));
    // The next entry lies one spacing to the right of the middle.
    Grab(m_List->itemSpacing);
    EXPECT_TRUE(m_List->IsDragging);
    EXPECT_EQ(m_List->DragStartIndex, 1);
    m_List->OnTouchUp();
    EXPECT_FALSE(m_List->IsDragging);
    EXPECT_GE(m_List->Velocity, 40.0f);
    RunFrame();
    EXPECT_GT(m_List->scrollPosition, m_List->EntryPosition(0));
    Glide();
    EXPECT_EQ(m_List->scrollPosition, m_List->EntryPosition(1));
    EXPECT_EQ(m_List->Velocity, 0.0f);
    EXPECT_EQ(m_List->get_SelectedIndex(), 1);
    EXPECT_EQ(Strip(), -m_List->EntryPosition(1));
    // The selected view grows, the one left behind shrinks and is seen.
    RunFrame(0.5);
    tweentest::ExpectNear(m_List->views->Items()[1]->get_transform()->get_localScale(), V(1, 1, 1));
    tweentest::ExpectNear(m_List->views->Items()[0]->get_transform()->get_localScale(), V(0.75f, 0.75f, 0.75f));
    EXPECT_FALSE(m_List->views->Items()[0]->get_Item()->IsNew());
}

TEST_F(ShopCarouselTest, AReleaseGlidesToTheEntryNearAnEighthOfItsSpeedAheadAndAFlickGoesOn)
{
    struct Case
    {
        std::vector<float> moves; // world movements 0.1 s apart
        int32_t entry;
        const char* why;
    };
    for (const Case& c : {
             // 6.9 alone is nearest entry 0; 6.9 + 5/8 is nearest entry 1.
             Case{{-2.4f, -0.5f}, 1, "5 units per second: the entry nearest to position + 5/8"},
             Case{{-0.5f}, 0, "5 units per second: back to the nearest entry"},
             // 5.2 + 12/8 is still nearest entry 0, the flick goes on to 1.
             Case{{-1.2f}, 1, "12 units per second forward: at least the next entry"},
             Case{{-1.2f, 0.0f}, 0, "no speed at the end: back to the selection"},
         })
    {
        m_List->Select(0);
        m_List->OnEnable();
        Grab(0.0f);
        for (float dx : c.moves)
            Drag(dx);
        m_List->OnTouchUp();
        EXPECT_FALSE(m_List->HasMoved) << c.why;
        Glide();
        EXPECT_EQ(m_List->scrollPosition, m_List->EntryPosition(c.entry)) << c.why;
        EXPECT_EQ(m_List->get_SelectedIndex(), c.entry) << c.why;
    }
}

TEST_F(ShopCarouselTest, TheBoundaryBetweenGroupsLiesInTheMiddleOfTheGap)
{
    const float half = m_List->itemSpacing / 2.0f, gap = m_List->groupSpacing / 2.0f;
    const float last = m_List->EntryPosition(2), next = m_List->EntryPosition(3);
    const float middle = (last + next) / 2.0f;
    EXPECT_EQ(m_List->IndexAt(middle - 0.1f, half, gap), 2);
    EXPECT_EQ(m_List->IndexAt(middle + 0.1f, half, gap), 3);
    // Within a group the boundary is half a spacing on.
    EXPECT_EQ(m_List->IndexAt(m_List->EntryPosition(1) + half - 0.1f, half, gap), 1);
    EXPECT_EQ(m_List->IndexAt(m_List->EntryPosition(1) + half + 0.1f, half, gap), 2);
    EXPECT_EQ(m_List->IndexAt(1000.0f, half, gap), 4);

    // Dragged just past the middle, the selection and its group follow.
    Grab(0.0f);
    Drag(-(middle + 0.1f - m_List->scrollPosition));
    RunFrame();
    EXPECT_EQ(m_List->get_SelectedIndex(), 3);
    EXPECT_EQ(Text(m_List->get_Group()->Name), "Characters");
    EXPECT_EQ(m_List->IndexInGroup(), 0);
    // A drag past the ends stops at the last entry.
    Drag(-100.0f);
    RunFrame();
    EXPECT_EQ(m_List->scrollPosition, m_List->EntryPosition(4));
}

TEST_F(ShopCarouselTest, WithOneEntryNothingMoves)
{
    AddGroup("Single", {NewItem("Only")});
    ShopItemList* list = NewList(NewTab("Single Tab"), {"Single"});
    list->SetShown(true);
    RunFrame();
    list->OnTouchDown(V(0, 0, 0));
    RunFrame(0.1);
    list->OnTouchMove(V(-3, 0, 0));
    RunFrame();
    list->OnTouchUp();
    for (int i = 0; i < 20; ++i)
        RunFrame();
    EXPECT_EQ(list->scrollPosition, list->EntryPosition(0));
    EXPECT_EQ(list->get_SelectedIndex(), 0);
}

TEST_F(ShopCarouselTest, ALockedListOnlyNotesTheMovementAndStaysHeld)
{
    m_List->SetLocked(true);
    EXPECT_TRUE(m_List->get_Frozen());
    Grab(m_List->itemSpacing);
    const float position = m_List->scrollPosition;
    Drag(-3.0f);
    EXPECT_TRUE(m_List->HasMoved);
    EXPECT_EQ(m_List->scrollPosition, position);
    EXPECT_EQ(m_List->Velocity, 0.0f);
    m_List->OnTouchUp();
    EXPECT_TRUE(m_List->IsDragging) << "a touch ending while locked leaves the list held";
    for (int i = 0; i < 10; ++i)
        RunFrame();
    EXPECT_EQ(m_List->scrollPosition, position);
    EXPECT_EQ(m_List->get_SelectedIndex(), 0);

    // Locking again lets go; unlocked, touches scroll again.
    m_List->SetLocked(true);
    EXPECT_FALSE(m_List->IsDragging);
    EXPECT_FALSE(m_List->HasMoved);
    m_List->SetLocked(false);
    Grab(m_List->itemSpacing);
    m_List->OnTouchUp();
    Glide();
    EXPECT_EQ(m_List->get_SelectedIndex(), 1);
}

TEST_F(ShopCarouselTest, AReleaseWithoutAGrabKeepsTheRowOnItsEntries)
{
    m_List->OnTouchUp();
    Glide();
    EXPECT_EQ(m_List->scrollPosition, m_List->EntryPosition(0));
    EXPECT_EQ(m_List->Velocity, 0.0f);
}

TEST_F(ShopCarouselTest, ShownAgainTheListRestsOnItsSelection)
{
    Grab(0.0f);
    Drag(-2.0f);
    m_List->OnTouchUp();
    RunFrame();
    ASSERT_NE(m_List->scrollPosition, m_List->EntryPosition(0));
    m_List->SetShown(false);
    m_List->SetShown(true);
    EXPECT_EQ(m_List->scrollPosition, m_List->EntryPosition(m_List->get_SelectedIndex()));
    EXPECT_EQ(m_List->scrollTarget, m_List->scrollPosition);
    EXPECT_EQ(Strip(), -m_List->scrollPosition);
    RunFrame();
    EXPECT_EQ(m_List->scrollPosition, m_List->EntryPosition(m_List->get_SelectedIndex()));
}
} // namespace
} // namespace shoptest
