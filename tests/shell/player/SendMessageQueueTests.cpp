/*
 * Posts messages to the queue and reads the outcome from the console, where a delivery that finds
 * no object or no receiver prints a line. A console hook collects these lines in g_Lines, so their
 * order and number show what each delivery pass did. The same hook can post a new message while a
 * pass is running. One test posts from several threads while the main thread delivers.
 */
#include "tests/scene/SceneTestSupport.h"
#include "core/log/LogOutput.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "shell/player/SendMessageQueue.h"
#include <cstdarg>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::vector<std::string> g_Lines;
bool g_PostFromConsole = false;

// Formats each console line into a fixed buffer; vsnprintf cuts what doesn't fit. The line break
// stays in the text, so the expected strings end with one.
int CaptureConsole(int, const char* format, va_list args)
{
    char line[512];
    vsnprintf(line, sizeof(line), format, args);
    g_Lines.push_back(line);
    // Stands in for a receiver that posts a new message on every delivery.
    if (g_PostFromConsole)
        QuarnSendMessage("Missing", "Again", "");
    return 0;
}

class SendMessageQueueTest : public scenetest::SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        // The active game-object lists that path lookups walk.
        Quarn::GameObject::InitializeClass();
        SetConsoleOutputHook(&CaptureConsole);
        // Delivers what an earlier test may have left in the queue, then forgets the lines this
        // printed.
        DeliverQueuedSendMessages(GetSendMessageQueue());
        g_Lines.clear();
        g_PostFromConsole = false;
    }
    void TearDown() override
    {
        // Has to be off before the delivery below, or the hook would post a new message for each
        // line and leave the queue filled.
        g_PostFromConsole = false;
        DeliverQueuedSendMessages(GetSendMessageQueue());
        SceneTest::TearDown();
    }
    // Runs one pass and returns the lines of that pass alone.
    std::vector<std::string> Deliver()
    {
        g_Lines.clear();
        DeliverQueuedSendMessages(GetSendMessageQueue());
        return g_Lines;
    }
};

TEST_F(SendMessageQueueTest, DeliversInArrivalOrderOnceAndDropsUnknownObjects)
{
    Quarn::GameObject& player = CreateGameObjectWithTransform("Player");
    player.Activate();
    QuarnSendMessage("Missing", "OnResult", "a");
    QuarnSendMessage("Player", "OnResult", "first");
    QuarnSendMessage("Player", "OnScore", "");
    // Null strings count as empty ones, which is why the last expected line has two spaces where
    // the name would be.
    QuarnSendMessage(nullptr, nullptr, nullptr);

    const std::vector<std::string> expected = {
        "SendMessage: object Missing not found!\n",
        "SendMessage: object Player does not have receiver for function OnResult!\n",
        "SendMessage: object Player does not have receiver for function OnScore!\n",
        "SendMessage: object  not found!\n",
    };
    EXPECT_EQ(expected, Deliver());
    // Nothing is retried in a later frame.
    EXPECT_TRUE(Deliver().empty());
    DestroyObjectWithChecks(&player, false); // with its transform
}

TEST_F(SendMessageQueueTest, CallerStringsMayBeFreedAtOnce)
{
    std::string name = "Gone";
    QuarnSendMessage(name.c_str(), "M", "t");
    name.assign("Overwritten");
    EXPECT_EQ(std::vector<std::string>{"SendMessage: object Gone not found!\n"}, Deliver());
}

TEST_F(SendMessageQueueTest, MessagesPostedDuringDeliveryWaitForTheNextPass)
{
    QuarnSendMessage("Missing", "First", "");
    g_PostFromConsole = true;
    // Each pass delivers the one message it found, and the message posted meanwhile waits. Once
    // posting is off, the third pass takes the last one and the fourth finds nothing.
    EXPECT_EQ(1u, Deliver().size());
    EXPECT_EQ(1u, Deliver().size());
    g_PostFromConsole = false;
    EXPECT_EQ(1u, Deliver().size());
    EXPECT_TRUE(Deliver().empty());
}

TEST_F(SendMessageQueueTest, PostsFromOtherThreadsAllArriveInEachThreadsOrder)
{
    const int kThreads = 4;
    const int kPosts = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            // The name is a temporary that is gone after this statement, so the queue has to keep
            // its own copy.
            for (int i = 0; i < kPosts; ++i)
                QuarnSendMessage(("T" + std::to_string(t) + "_" + std::to_string(i)).c_str(), "M", "x");
        });
    // Deliver while the threads post; what arrives late goes to the next pass.
    std::vector<std::string> lines = Deliver();
    for (std::thread& thread : threads)
        thread.join();
    std::vector<std::string> rest = Deliver();
    lines.insert(lines.end(), rest.begin(), rest.end());

    ASSERT_EQ(size_t(kThreads * kPosts), lines.size());
    // next[t] is the number thread t's next line must carry. Lines of different threads may mix
    // freely; together with the total above, this rules out losses, duplicates and reordering
    // within a thread.
    std::vector<int> next(kThreads, 0);
    for (const std::string& line : lines)
    {
        int t = -1, i = -1;
        ASSERT_EQ(2, sscanf(line.c_str(), "SendMessage: object T%d_%d not found!", &t, &i)) << line;
        EXPECT_EQ(next[t]++, i);
    }
}

TEST_F(SendMessageQueueTest, ValuesWithoutAManagedRuntimeConvertToNull)
{
    SendMessageValue none;
    EXPECT_EQ(nullptr, SendMessageValueToScripting(none));
    SendMessageValue unknown;
    // A kind the conversion doesn't know gives null, as a default value does.
    unknown.kind = 9;
    EXPECT_EQ(nullptr, SendMessageValueToScripting(unknown));
}
} // namespace
