#pragma once
// A scene component for checking the input package on a device: enabling
// it sets the package up (inversion on, the keyboard-and-mouse device
// attached) and checks the package's range mappings against a fixed table;
// while it exists it logs presses of the press control, pauses on P or the
// pause control, reloads the check scene on R and draws an overlay of every
// device the package knows with the package's log records.
#include "game/services/input/InputPackage.h"
#include "scriptapi/engine/EngineClasses.h"
#include "scriptapi/gui/GUIStyle.h"
#include "scriptapi/math/Color.h"
#include "scriptapi/math/Rect.h"

namespace Game
{
// One label of the overlay: where, what and in which colour.
struct InputOverlayLabel : mrt::Object
{
    QuarnEngine::Rect Position;
    mrt::String* Text;
    QuarnEngine::Color TextColor;
};
using InputOverlayLabelList = mrt::corlib::List<InputOverlayLabel*>;

struct InputBootstrap : QuarnEngine::MonoBehaviour
{
    QuarnEngine::GUIStyle* overlayStyle;
    InputLogRecordList* logLines;
    bool paused;

    void Constructor();
    void OnEnable();
    // The handlers leave the package's events with the component, so a
    // component of an unloaded scene is never called again.
    void OnDisable();
    void FixedUpdate();
    void Update();
    void OnGUI();

    void SetTextColor(QuarnEngine::Color color);
    void TestRangeMappings();
    void TestRangeMapping(InputRange* source, InputRange* target, bool inverted, float atMinusOne, float atZero,
                          float atOne);
    void OnPackageLog(InputLogRecord* record);
    void OnDeviceAttached(InputDevice* device);
    void OnDeviceDetached(InputDevice* device);
    void OnActiveDeviceChanged(InputDevice* device);

    // The labels of one overlay pass, in drawing order.
    InputOverlayLabelList* BuildOverlay();

private:
    void Subscribe(bool add);
    void TogglePause();
};
} // namespace Game
