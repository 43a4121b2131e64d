#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ios
{
class View;

// Touch phases, numbered as the platform numbers them.
enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Cancelled = 4 };

struct Point
{
    double x = 0.0, y = 0.0;
};

// One finger on the screen. Locations are in screen points, origin at the
// top left; views lie at the origin of the screen, so a location is also the
// location in any view. The object stays the same for the whole life of the
// finger.
struct Touch
{
    TouchPhase phase = TouchPhase::Began;
    Point location;
    Point previousLocation;
    int tapCount = 1;
    double timestamp = 0.0;   // seconds of the host clock
    const View* view = nullptr;  // the view the touch started in (set by the view layer)
};
using TouchRef = std::shared_ptr<Touch>;

// One delivery: the touches that changed and all touches of the event.
struct TouchEvent
{
    std::vector<TouchRef> changed;
    std::vector<TouchRef> all;
    double timestamp = 0.0;
};

// A key of a hardware keyboard, by its key name ("a", "space", "left", ...).
struct KeyEvent
{
    std::string key;
    bool pressed = false;
};

// Receivers of input (the engine's main view and keyboard handling).
class TouchResponder
{
public:
    virtual ~TouchResponder() = default;
    virtual void TouchesBegan(const TouchEvent&) {}
    virtual void TouchesMoved(const TouchEvent&) {}
    virtual void TouchesEnded(const TouchEvent&) {}
    virtual void TouchesCancelled(const TouchEvent&) {}
};

class KeyResponder
{
public:
    virtual ~KeyResponder() = default;
    virtual void KeyChanged(const KeyEvent&) = 0;
};

// Keeps the live touches and hands each input event to the responder.
class InputRouter
{
public:
    void SetTouchResponder(TouchResponder* responder) { m_TouchResponder = responder; }
    void SetKeyResponder(KeyResponder* responder) { m_KeyResponder = responder; }

    // A new touch at (x, y); answers its identifier for the later events.
    uint64_t TouchBegan(double x, double y, int tapCount, double timestamp);
    bool TouchMoved(uint64_t id, double x, double y, double timestamp);
    bool TouchStationary(uint64_t id, double timestamp);
    bool TouchEnded(uint64_t id, double timestamp);
    bool TouchCancelled(uint64_t id, double timestamp);
    size_t LiveTouchCount() const { return m_Live.size(); }

    void Key(const std::string& key, bool pressed);

private:
    struct Live
    {
        uint64_t id;
        TouchRef touch;
    };
    bool Update(uint64_t id, TouchPhase phase, const Point* location, double timestamp);
    TouchEvent MakeEvent(const TouchRef& changed, double timestamp) const;

    TouchResponder* m_TouchResponder = nullptr;
    KeyResponder* m_KeyResponder = nullptr;
    std::vector<Live> m_Live;
    uint64_t m_NextID = 1;
};
}
