#include "core/utility/GlobalCallbacks.h"
#include <gtest/gtest.h>
#include <string>

namespace
{
std::string g_Calls;
template<char C> void Mark() { g_Calls += C; }

const void* g_Scene;
void* g_Queue;
int g_Flag;
void SceneLoaded(const void* scene, void* queue, int flag)
{
    g_Scene = scene;
    g_Queue = queue;
    g_Flag = flag;
    g_Calls += 'S';
}
}

TEST(GlobalCallbacks, RegisterUnregisterAndRaise)
{
    CallbackArray<GlobalCallback> list;
    g_Calls.clear();
    list.Invoke(); // empty list: nothing
    EXPECT_EQ(g_Calls, "");

    // 24 slots; the 25th registration is dropped.
    for (int i = 0; i < 12; ++i)
    {
        EXPECT_TRUE(list.Register(&Mark<'a'>));
        EXPECT_TRUE(list.Register(&Mark<'b'>));
    }
    EXPECT_FALSE(list.Register(&Mark<'c'>));
    list.Invoke();
    EXPECT_EQ(g_Calls, "abababababababababababab");

    // Unregistering clears every slot holding the function; holes are skipped
    // and reused by the next registration, in slot order.
    list.Unregister(&Mark<'a'>);
    EXPECT_EQ(list.GetSlot(0), nullptr);
    EXPECT_TRUE(list.Register(&Mark<'c'>));
    EXPECT_EQ(list.GetSlot(0), &Mark<'c'>);
    g_Calls.clear();
    list.Invoke();
    EXPECT_EQ(g_Calls, "cbbbbbbbbbbbb");
}

TEST(GlobalCallbacks, TableListsAndArguments)
{
    GlobalCallbacks& table = GlobalCallbacks::Get();
    EXPECT_EQ(&table, &GlobalCallbacks::Get());
    for (int i = 0; i < CallbackArray<GlobalCallback>::kSlotCount; ++i)
        EXPECT_EQ(table.beforeGfxDeviceCreation.GetSlot(i), nullptr);

    g_Calls.clear();
    int scene = 0, queue = 0;
    table.afterAwakeLoadedObjects.Register(&SceneLoaded);
    table.afterAwakeLoadedObjects.Register(&SceneLoaded); // twice: called twice
    table.afterAwakeLoadedObjects.Invoke(&scene, &queue, 2);
    EXPECT_EQ(g_Calls, "SS");
    EXPECT_EQ(g_Scene, &scene);
    EXPECT_EQ(g_Queue, &queue);
    EXPECT_EQ(g_Flag, 2);
    table.afterAwakeLoadedObjects.Unregister(&SceneLoaded);
    g_Calls.clear();
    table.afterAwakeLoadedObjects.Invoke(&scene, &queue, 0);
    EXPECT_EQ(g_Calls, "");

    // The lists sit at their index: list 17 is 17 x 24 slots into the table.
    EXPECT_EQ(reinterpret_cast<const char*>(&table.exitPlayMode) - reinterpret_cast<const char*>(&table),
              17 * 24 * (long)sizeof(void*));
    EXPECT_EQ(reinterpret_cast<const char*>(&table.afterCulling) - reinterpret_cast<const char*>(&table),
              20 * 24 * (long)sizeof(void*));
}
