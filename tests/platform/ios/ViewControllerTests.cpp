// Modal presentation of one view controller over another.
#include "platform/ios/Views.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Logs the appearance callbacks into a list the test owns, so their order relative to the
// completion, which writes to the same list, can be checked. The list must outlive the controller.
struct Recording : ios::ViewController
{
    std::vector<std::string>* log;
    explicit Recording(std::vector<std::string>* l) : log(l) {}
    void ViewWillAppear(bool) override { log->push_back("will appear"); }
    void ViewDidAppear(bool) override { log->push_back("did appear"); }
    void ViewWillDisappear(bool) override { log->push_back("will disappear"); }
    void ViewDidDisappear(bool) override { log->push_back("did disappear"); }
};
} // namespace

TEST(ViewController, PresentsOneModalControllerAtATimeAndDismissesIt)
{
    std::vector<std::string> log;
    ios::ViewController root;
    Recording shown(&log);
    ios::ViewController other;
    bool completed = false;
    EXPECT_FALSE(root.DismissModalViewControllerAnimated(true)) << "nothing shown";
    // The completion has run by the time the call returns, even though the presentation is
    // animated; no run loop is pumped before the check below.
    ASSERT_TRUE(root.PresentViewController(&shown, true, [&] {
        log.push_back("completion");
        completed = true;
    }));
    EXPECT_TRUE(completed);
    EXPECT_EQ(root.PresentedViewController(), &shown);
    EXPECT_EQ(shown.PresentingViewController(), &root);
    EXPECT_FALSE(root.PresentViewController(&other, true, nullptr)) << "one at a time";
    // Here the presenter is free, and it is the controller to be shown that already has a
    // presenter.
    EXPECT_FALSE(other.PresentViewController(&shown, true, nullptr)) << "already shown elsewhere";
    EXPECT_FALSE(root.PresentViewController(&root, true, nullptr));

    EXPECT_TRUE(root.DismissModalViewControllerAnimated(true));
    // Dismissal clears the link on both sides.
    EXPECT_EQ(root.PresentedViewController(), nullptr);
    EXPECT_EQ(shown.PresentingViewController(), nullptr);
    // The refused presentations left no entries: "will appear" stands here once although shown was
    // offered to two presenters.
    EXPECT_EQ(log, (std::vector<std::string>{"will appear", "did appear", "completion", "will disappear",
                                             "did disappear"}));

    // A shown controller that goes away leaves no dangling link.
    {
        // Destroyed at the end of the block while still presented, so its destruction has to clear
        // the link in root.
        auto temporary = std::make_unique<ios::ViewController>();
        ASSERT_TRUE(root.PresentViewController(temporary.get(), false, nullptr));
    }
    EXPECT_EQ(root.PresentedViewController(), nullptr);
}
