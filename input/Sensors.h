#pragma once
#include <cstddef>

// The gyroscope feature flag: while clear, the motion manager's gyroscope
// and device-motion services stay off. Starts cleared.
bool IsGyroscopeFeatureEnabled();
void SetGyroscopeFeatureEnabled(bool enabled);
// Feature registration hook of start-up: turns the gyroscope feature off.
void RegisterShellFeatures();

// A device-axes vector turned to the axes of a content orientation
// (2 upside down, 3 landscape left, 4 landscape right; others unchanged).
void CorrectForOrientation(int orientation, float& x, float& y);

// The controller framework is probed once per process.
void ProbeGameControllerFramework();
// Starts the accelerometer at the player settings' frequency (0 or less:
// none). Once, after the engine's graphics start.
void StartMotionSensors();
void StopMotionSensors();
// The sample handler: corrects for the content orientation and records it.
void OnAccelerometerSample(double x, double y, double z, double timestamp);
// Nothing to poll: gyroscope and device motion stay off.
void PollMotionSensors();
// Once per frame: every controller's axes and buttons into the input manager.
void PollGameControllers();
int GetGameControllerCount();
// "[extended|basic,unknown|wired|wireless] joystick <n> by <vendor>", or
// "unknown" without a controller at the index; bounded by the buffer size.
void GetGameControllerName(int index, char* buffer, size_t bufferSize);
// Sets "joystick <n> button <b>" and "joystick button <b>".
void SetControllerButton(int joystick, int button, bool pressed);
