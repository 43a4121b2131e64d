/*
 * Checks the two-way links between user lists, message sending while receivers leave the list, and
 * the merging of equal vertices. The list tests build small lists by hand, change them, and let
 * ExpectConsistent walk the records to compare both ends of the links. For the sending test, the
 * fixture's message handler takes two nodes out of the list in the middle of the walk, steered by
 * a static pointer that the test sets just before the send and resets after it. The vertex test
 * stands apart and uses plain arrays without the fixture.
 */
#include "SceneGraphTestSupport.h"
#include "scene/MergeDuplicateVertices.h"
#include "scene/UserList.h"
#include <limits>

using namespace scenetest;

namespace
{
class UserListTest : public SceneGraphTest
{
protected:
    void RegisterHandlers() override { RegisterMessageCallback(kProbeClass, kDidModifyMotion, &LeavingHandler, 0); }

    static void LeavingHandler(Object* receiver, int messageIndex, MessageData& data)
    {
        // Records first, so the receiver's event is logged even when the lines below take its node
        // out of the list.
        RecordingHandler(receiver, messageIndex, data);
        // A user that leaves while it is told, with the one before it.
        if (s_LeaveOnNotify != nullptr && static_cast<ProbeComponent*>(receiver)->Tag() == "c")
        {
            s_LeaveOnNotify[0]->Clear();
            s_LeaveOnNotify[1]->Clear();
        }
    }
    // Null means nobody leaves. Otherwise it points at two nodes in an array local to the test, so
    // it must be null again before that array goes out of scope.
    static UserListNode** s_LeaveOnNotify;
};
UserListNode** UserListTest::s_LeaveOnNotify = nullptr;

// Every record's back link points at it.
void ExpectConsistent(const UserList& list)
{
    for (int i = 0; i < list.GetSize(); ++i)
    {
        const UserList::Entry& entry = list.GetEntry(i);
        if (entry.IsNode())
        {
            EXPECT_EQ(entry.AsNode()->GetList(), &list);
            EXPECT_EQ(entry.AsNode()->GetIndex(), i);
        }
        else
        {
            // For a list-to-list link, backIndex is the position in the other list of the record
            // that points back here, so a removal that moves a record must update its partner's
            // backIndex too.
            const UserList::Entry& back = entry.AsList()->GetEntry(entry.backIndex);
            EXPECT_EQ(back.other, &list);
            EXPECT_EQ(back.backIndex, i);
        }
    }
}

TEST_F(UserListTest, LinksStayTwoWayThroughRemovalsAndClear)
{
    UserList motion(nullptr, kMemTempAlloc);
    UserList controllerA(nullptr, kMemTempAlloc);
    UserList controllerB(nullptr, kMemTempAlloc);
    UserListNode n1(nullptr), n2(nullptr);
    motion.AddUser(n1);
    motion.AddMutual(controllerA);
    motion.AddUser(n2);
    // Called on controllerB, yet motion grows as well: a mutual link puts a record in both lists,
    // which makes four in motion.
    controllerB.AddMutual(motion);
    EXPECT_EQ(motion.GetSize(), 4);
    ExpectConsistent(motion);
    ExpectConsistent(controllerA);
    ExpectConsistent(controllerB);

    // The node moves: leaving its first list before joining the other.
    controllerA.AddUser(n1);
    EXPECT_EQ(n1.GetList(), &controllerA);
    EXPECT_EQ(motion.GetSize(), 3);
    ExpectConsistent(motion);
    ExpectConsistent(controllerA);

    n2.Clear();
    EXPECT_EQ(n2.GetIndex(), -1);
    ExpectConsistent(motion);

    // Clearing one side also removes the partner records: controllerA loses its link to motion but
    // keeps n1, and controllerB ends up empty.
    motion.Clear();
    EXPECT_EQ(motion.GetSize(), 0);
    EXPECT_EQ(controllerA.GetSize(), 1); // only n1 is left
    EXPECT_EQ(controllerB.GetSize(), 0);
    ExpectConsistent(controllerA);
    controllerA.Clear();
    EXPECT_FALSE(n1.IsInList());
}

TEST_F(UserListTest, SendMessageVisitsLastFirstAndSurvivesUsersLeaving)
{
    Quarn::GameObject* go = MakeGameObject("go");
    ProbeComponent* a = AddProbe(go, "a");
    ProbeComponent* b = AddProbe(go, "b");
    ProbeComponent* c = AddProbe(go, "c");
    ProbeComponent* d = AddProbe(go, "d");
    UserList list(nullptr, kMemTempAlloc);
    UserListNode na(a), nb(b), nc(c), nd(d);
    list.AddUser(na);
    list.AddUser(nb);
    list.AddUser(nc);
    list.AddUser(nd);
    // c leaves first, turning a b c d into a b d, then b leaves, giving a d. The walk goes on at
    // index 1, where d now sits, and ends with a.
    UserListNode* leaving[2] = {&nc, &nb};
    s_LeaveOnNotify = leaving;
    Events().clear();
    list.SendMessage(kDidModifyMotion);
    s_LeaveOnNotify = nullptr;
    // c's leaving swaps d into the lower places, so d is visited again; the
    // walk never runs past the end.
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnDidModifyMotion d", "OnDidModifyMotion c", "OnDidModifyMotion d",
                                                  "OnDidModifyMotion a"}));
    EXPECT_EQ(list.GetSize(), 2);
    ExpectConsistent(list);
}

TEST(MergeDuplicateVerticesTest, MergesExactDuplicatesAndRemapsTriangles)
{
    // NaN compares unequal even to itself, so the two NaN vertices stay separate: seven positions
    // shrink to five, not four.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    for (const Vector3f& p : {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 0), Vector3f(nan, 0, 0),
                              Vector3f(nan, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)})
        positions.push_back(p);
    dynamic_array<uint16_t> triangles(kMemTempAlloc);
    for (uint16_t i : {0, 1, 2, 5, 6, 4, 3, 2, 6})
        triangles.push_back(i);
    dynamic_array<uint16_t> remap(kMemTempAlloc);
    ASSERT_TRUE(MergeDuplicateVertices(positions, triangles, remap));
    ASSERT_EQ(positions.size(), 5u);
    EXPECT_EQ(positions[4], Vector3f(0, 1, 0));
    // Indexed by old vertex, giving the new one: old 2 repeats 0 and maps to 0, old 5 repeats 1
    // and maps to 1, old 6 moves down to 4.
    EXPECT_EQ(std::vector<uint16_t>(remap.begin(), remap.end()), (std::vector<uint16_t>{0, 1, 0, 2, 3, 1, 4}));
    EXPECT_EQ(std::vector<uint16_t>(triangles.begin(), triangles.end()),
              (std::vector<uint16_t>{0, 1, 0, 1, 4, 3, 2, 0, 4}));

    // Nothing to merge: unchanged, false.
    dynamic_array<Vector3f> distinct(kMemTempAlloc);
    distinct.push_back(Vector3f(1, 2, 3));
    distinct.push_back(Vector3f(3, 2, 1));
    dynamic_array<uint16_t> tri(kMemTempAlloc);
    tri.push_back(1);
    tri.push_back(0);
    EXPECT_FALSE(MergeDuplicateVertices(distinct, tri, remap));
    EXPECT_EQ(distinct.size(), 2u);
    EXPECT_EQ(tri[0], 1);
}
} // namespace
