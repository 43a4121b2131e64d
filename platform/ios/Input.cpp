/*
 * Tracks the touches now on the screen and turns each change into one event for the touch
 * responder; keys pass straight through with no state kept. TouchBegan records a touch under a new
 * identifier, and the later calls go through Update, which finds it again by that number. Without
 * a responder the tracking goes on and only the delivery is skipped.
 */
#include "platform/ios/Input.h"
#include <algorithm>

namespace ios
{
// The lists share the Touch objects instead of copying them, so an event that a responder keeps
// will show later phases and positions.
TouchEvent InputRouter::MakeEvent(const TouchRef& changed, double timestamp) const
{
    TouchEvent event;
    event.changed.push_back(changed);
    for (const Live& l : m_Live)
        event.all.push_back(l.touch);
    event.timestamp = timestamp;
    return event;
}

uint64_t InputRouter::TouchBegan(double x, double y, int tapCount, double timestamp)
{
    auto touch = std::make_shared<Touch>();
    touch->phase = TouchPhase::Began;
    touch->location = touch->previousLocation = Point{x, y};
    touch->tapCount = tapCount;
    touch->timestamp = timestamp;
    uint64_t id = m_NextID++;
    // Listed before the event is built, so the full set holds the new touch too: a second finger
    // gives one changed touch and two in all.
    m_Live.push_back(Live{id, touch});
    if (m_TouchResponder)
        m_TouchResponder->TouchesBegan(MakeEvent(touch, timestamp));
    return id;
}

// Answers false for an identifier that is unknown or already ended. A null location keeps the
// touch in place: after a move from (10, 20) to (15, 20), ending it makes both locations (15, 20).
bool InputRouter::Update(uint64_t id, TouchPhase phase, const Point* location, double timestamp)
{
    auto it = std::find_if(m_Live.begin(), m_Live.end(), [&](const Live& l) { return l.id == id; });
    if (it == m_Live.end())
        return false;
    TouchRef touch = it->touch;
    touch->phase = phase;
    touch->previousLocation = touch->location;
    if (location)
        touch->location = *location;
    touch->timestamp = timestamp;
    // The event's full set still holds a touch that ends in it.
    TouchEvent event = MakeEvent(touch, timestamp);
    // Erased before delivery, so LiveTouchCount no longer counts the touch when the responder
    // runs.
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled)
        m_Live.erase(it);
    if (m_TouchResponder)
    {
        switch (phase)
        {
            case TouchPhase::Moved:
            // A stationary touch arrives as a move; its phase tells the two apart.
            case TouchPhase::Stationary: m_TouchResponder->TouchesMoved(event); break;
            case TouchPhase::Ended: m_TouchResponder->TouchesEnded(event); break;
            case TouchPhase::Cancelled: m_TouchResponder->TouchesCancelled(event); break;
            // Not reached from the callers here, as TouchBegan delivers its own event.
            case TouchPhase::Began: break;
        }
    }
    return true;
}

bool InputRouter::TouchMoved(uint64_t id, double x, double y, double timestamp)
{
    Point p{x, y};
    return Update(id, TouchPhase::Moved, &p, timestamp);
}

bool InputRouter::TouchStationary(uint64_t id, double timestamp)
{
    return Update(id, TouchPhase::Stationary, nullptr, timestamp);
}

bool InputRouter::TouchEnded(uint64_t id, double timestamp)
{
    return Update(id, TouchPhase::Ended, nullptr, timestamp);
}

bool InputRouter::TouchCancelled(uint64_t id, double timestamp)
{
    return Update(id, TouchPhase::Cancelled, nullptr, timestamp);
}

void InputRouter::Key(const std::string& key, bool pressed)
{
    if (m_KeyResponder)
        m_KeyResponder->KeyChanged(KeyEvent{key, pressed});
}
}
