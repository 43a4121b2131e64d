#include "LifecycleTestSupport.h"
#include "scene/BatchDelete.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/GarbageCollector.h"

using namespace scenetest;

namespace
{
typedef LifecycleTest UnloadUnusedAssetsTest;

TEST_F(UnloadUnusedAssetsTest, KeepsWhatIsReachableOrProtectedAndDeletesTheRest)
{
    StartBatchDeleteThread();
    // scene behaviour -> material-like asset -> texture-like asset
    Quarn::GameObject* go = NewGameObject("g");
    Quarn::GameObject* unreferencedScene = NewGameObject("lonely");
    TestBehaviour* user = AddTestBehaviour(go, "user");
    RefAsset* middle = NewAsset();
    RefAsset* leaf = NewAsset();
    RefAsset* orphan = NewAsset();
    RefAsset* protectedAsset = NewAsset();
    RefAsset* cycleA = NewAsset();
    RefAsset* cycleB = NewAsset();
    user->m_Target = PPtr<Object>(middle);
    middle->m_Ref = PPtr<Object>(leaf);
    protectedAsset->SetHideFlags(kHideFlagDontUnloadUnusedAsset);
    cycleA->m_Ref = PPtr<Object>(cycleB);
    cycleB->m_Ref = PPtr<Object>(cycleA);
    const int middleID = middle->GetInstanceID(), leafID = leaf->GetInstanceID();
    const int orphanID = orphan->GetInstanceID(), cycleID = cycleA->GetInstanceID();

    UnloadUnusedAssets(false);
    WaitForBatchDeleteIdle();
    EXPECT_TRUE(Exists(middleID));
    EXPECT_TRUE(Exists(leafID));
    EXPECT_TRUE(Exists(protectedAsset->GetInstanceID()));
    EXPECT_TRUE(Exists(unreferencedScene->GetInstanceID()));
    EXPECT_TRUE(Exists(unreferencedScene->GetTransformPtr()->GetInstanceID()));
    EXPECT_FALSE(Exists(orphanID));
    EXPECT_FALSE(Exists(cycleID));
    // The destructors ran on the deleting thread (system thread names keep 15 characters).
    EXPECT_EQ(RefAsset::s_LastDestructorThread, std::string("BatchDeleteObjects").substr(0, 15));
    EXPECT_EQ(CountLog("\nUnloading 3 unused Assets to reduce memory usage. Loaded Objects now: " +
                       std::to_string(GetInstanceIDMapSize()) + ".\n"),
              1);

    // Once the user is gone, the chain goes too.
    DestroyObjectWithChecks(user, false);
    UnloadUnusedAssets(false);
    WaitForBatchDeleteIdle();
    EXPECT_FALSE(Exists(middleID));
    EXPECT_FALSE(Exists(leafID));
}
} // namespace
