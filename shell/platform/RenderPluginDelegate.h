#pragma once
#include "core/device/DeviceIdentity.h"
#include "shell/Classes/Quarn/RenderingSurfaceParams.h"
#include <memory>
#include <vector>

// A native rendering plug-in's view of the main display and of the
// application's life cycle. The shell tells the application's render
// delegate when the main display is ready, before its surface is re-created
// and before each frame is presented; once the main display is ready the
// delegate also follows the application's notifications.
class RenderPluginDelegate : public ApplicationEventListener
{
public:
    enum Message
    {
        kMainDisplayInited, kOnBeforeMainDisplaySurfaceRecreate, kOnAfterMainDisplaySurfaceRecreate, kOnFrameResolved,
        kDidBecomeActive, kWillResignActive, kDidEnterBackground, kWillEnterForeground, kWillTerminate, kMessageCount
    };

    // Which messages this delegate implements; the base implements only
    // MainDisplayInited. Subclasses that implement others answer true for them.
    virtual bool RespondsTo(Message message) const;
    bool RespondsToEvent(Event event) const override;

    // Stores the surface record and subscribes to the application events.
    virtual void MainDisplayInited(QuarnDisplaySurfaceBase* surface);
    virtual void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) { (void)params; }
    virtual void OnAfterMainDisplaySurfaceRecreate() {}
    virtual void OnFrameResolved() {}

    QuarnDisplaySurfaceBase* mainDisplaySurface = nullptr;  // not owned
};

// Forwards every message to each delegate of its list, in order, that
// implements it.
class RenderPluginArrayDelegate : public RenderPluginDelegate
{
public:
    bool RespondsTo(Message message) const override;

    void MainDisplayInited(QuarnDisplaySurfaceBase* surface) override;
    void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) override;
    void OnAfterMainDisplaySurfaceRecreate() override;
    void OnFrameResolved() override;
    void DidBecomeActive(const ios::Notification& n) override;
    void WillResignActive(const ios::Notification& n) override;
    void DidEnterBackground(const ios::Notification& n) override;
    void WillEnterForeground(const ios::Notification& n) override;
    void WillTerminate(const ios::Notification& n) override;

    const std::vector<std::shared_ptr<RenderPluginDelegate>>& delegateArray() const { return m_DelegateArray; }
    void setDelegateArray(std::vector<std::shared_ptr<RenderPluginDelegate>> delegates) { m_DelegateArray = std::move(delegates); }

private:
    template<class Call>
    void Forward(Message message, Call call);

    std::vector<std::shared_ptr<RenderPluginDelegate>> m_DelegateArray;
};
