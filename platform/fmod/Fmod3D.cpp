// 3-D sound: each 3-D voice's gain, pan and doppler from the listener, and
// the System and Channel calls that set the listener, the 3-D settings and
// a channel's position, distances, cone, doppler, pan level and spread.
#include "platform/fmod/FmodCalls.h"
#include <algorithm>
#include <cmath>
#include <mutex>

namespace FMOD
{
namespace kit
{
// 3-D gains, pans and doppler of every 3-D voice, on the owner's thread.
void SystemObject::Compute3D()
{
    // The speed of sound in world units: 340 metres a second times the units in a metre. With a
    // factor of 3.28, for feet, it is about 1115.
    const float speedOfSound = 340.0f * distanceFactor;
    for (size_t i = 0; i < voices.size(); ++i)
    {
        // A free slot is left as it is. A slot in use that has ended or is not 3-D gets neutral
        // values, so nothing from an earlier 3-D pass lingers in it.
        Voice& voice = voices[i];
        if (!voice.inUse || voice.ended || (voice.mode & _3D) == 0)
        {
            if (voice.inUse)
            {
                voice.gain3D = 1.0f;
                voice.pan3D = 0.0f;
                voice.azimuth3D = 0.0f;
                voice.doppler = 1.0f;
            }
            continue;
        }
        const VECTOR toSource = Sub(voice.position3D, listenerPosition);
        const float distance = Length(toSource);
        float gain = 1.0f;
        // A callback replaces the whole built-in curve: the voice's distances and rolloffScale are
        // not applied to its answer, but the cone still is.
        if (rolloff != nullptr)
            gain = rolloff(HandleOf(int(i)), distance);
        else
        {
            // The minimum is applied last, so it wins when the maximum lies below it, and the gain
            // is then 1 at every distance.
            const float d = std::max(std::min(distance, voice.maxDistance), voice.minDistance);
            // Inverse rolloff: with a minimum of 1 and a scale of 1, a source at 4 gets 1 / (1 +
            // 3) = 0.25. Past the maximum the gain stops falling but does not drop to silence.
            gain = d > voice.minDistance ? voice.minDistance / (voice.minDistance + rolloffScale * (d - voice.minDistance))
                                         : 1.0f;
        }
        // The negated test also catches NaN, which a callback may return or which 0 / 0 gives when
        // the minimum and the rolloff scale are both 0.
        if (!(gain >= 0.0f))
            gain = 0.0f;
        // The cone: full inside, the outside volume beyond, blended between.
        if (voice.coneInside < 360.0f || voice.coneOutside < 360.0f)
        {
            // An orientation of no length, or a source exactly at the listener, has no angle to
            // measure, so the cone is then left out.
            const float orientationLength = Length(voice.coneOrientation);
            if (orientationLength > 0.0f && distance > 0.0f)
            {
                // toSource runs from listener to source, hence the minus: the cosine is 1 when the
                // source faces the listener.
                const float cosine = -Dot(voice.coneOrientation, toSource) / (orientationLength * distance);
                // Doubled because the cone's angles are full widths: a listener 45 degrees off the
                // axis counts as 90. The clamp keeps rounding from pushing acos out of its domain.
                const float angle = 2.0f * std::acos(Clamp(cosine, -1.0f, 1.0f)) * 57.29578f;
                float coneGain = 1.0f;
                // With inside 90, outside 180 and an outside volume of 0.2, an angle of 135 is
                // halfway and gives 1 - 0.8 * 0.5 = 0.6.
                if (angle >= voice.coneOutside)
                    coneGain = voice.coneOutsideVolume;
                else if (angle > voice.coneInside && voice.coneOutside > voice.coneInside)
                    coneGain = 1.0f + (voice.coneOutsideVolume - 1.0f) * (angle - voice.coneInside) /
                                          (voice.coneOutside - voice.coneInside);
                gain *= coneGain;
            }
        }
        voice.gain3D = gain;
        // Pan: the source's side in the listener's frame, narrowed by spread.
        float pan = 0.0f;
        voice.azimuth3D = 0.0f;
        if (distance > 0.0f)
        {
            // With up (0,1,0) and forward (0,0,1) this is (1,0,0), so +x is to the right. Parallel
            // vectors give no length, and the pan stays in the centre.
            const VECTOR right = Cross(listenerUp, listenerForward);
            const float rightLength = Length(right);
            if (rightLength > 0.0f)
                pan = Clamp(Dot(toSource, right) / (rightLength * distance), -1.0f, 1.0f);
            // Dividing by the lengths here means the listener's vectors need not be unit vectors.
            const float forwardLength = Length(listenerForward);
            const float side = rightLength > 0.0f ? Dot(toSource, right) / rightLength : 0.0f;
            const float ahead = forwardLength > 0.0f ? Dot(toSource, listenerForward) / forwardLength : 0.0f;
            // 0 is straight ahead, 90 right, -90 left and 180 behind. A source directly above or
            // below has neither side nor ahead and keeps 0.
            if (side != 0.0f || ahead != 0.0f)
                voice.azimuth3D = float(std::atan2(double(side), double(ahead)) * 180.0 / 3.14159265358979);
        }
        // A spread of 0 keeps the pan, 90 halves it, 180 centres it and 360 swaps left and right.
        // The azimuth is not affected.
        voice.pan3D = pan * Clamp(1.0f - voice.spread / 180.0f, -1.0f, 1.0f);
        // Doppler: velocities along the line between listener and source.
        float doppler = 1.0f;
        // Either factor at 0 turns doppler off for the voice and leaves the ratio at 1.
        const float scale = dopplerScale * voice.dopplerLevel;
        if (distance > 0.0f && scale != 0.0f && speedOfSound > 0.0f)
        {
            const VECTOR towardListener{-toSource.x / distance, -toSource.y / distance, -toSource.z / distance};
            // Both speeds are positive when the two approach each other, which raises the ratio.
            const float sourceSpeed = Dot(voice.velocity3D, towardListener) * scale;
            const float listenerSpeed = -Dot(listenerVelocity, towardListener) * scale;
            // The floor of one hundredth keeps the divisor positive for a source at or beyond the
            // speed of sound. At a factor of 1, a source approaching at 34 gives 340 / 306, about
            // 1.11.
            const float denominator = std::max(speedOfSound - sourceSpeed, speedOfSound * 0.01f);
            doppler = std::max(speedOfSound + listenerSpeed, 0.0f) / denominator;
        }
        voice.doppler = doppler;
    }
}
} // namespace kit

using namespace kit;

// Null brings back the built-in curve, since Compute3D tests the pointer for each voice.
RESULT System::set3DRolloffCallback(CB_3D_ROLLOFFCALLBACK callback)
{
    SYSTEM_BEGIN("System::set3DRolloffCallback");
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    self->rolloff = callback;
    return OK;
}

RESULT System::set3DSettings(float dopplerscale, float distancefactor, float rolloffscale)
{
    SYSTEM_BEGIN("System::set3DSettings");
    // Written as negations so that NaN is refused too. The distance factor must be above 0 because
    // it scales the speed of sound, while 0 for the other two switches off doppler or rolloff.
    // Nothing is stored unless all three pass.
    if (!(distancefactor > 0.0f) || !(dopplerscale >= 0.0f) || !(rolloffscale >= 0.0f))
        return ERR_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    self->dopplerScale = dopplerscale;
    self->distanceFactor = distancefactor;
    self->rolloffScale = rolloffscale;
    return OK;
}

RESULT System::get3DSettings(float* dopplerscale, float* distancefactor, float* rolloffscale)
{
    SYSTEM_BEGIN("System::get3DSettings");
    if (dopplerscale != nullptr)
        *dopplerscale = self->dopplerScale;
    if (distancefactor != nullptr)
        *distancefactor = self->distanceFactor;
    if (rolloffscale != nullptr)
        *rolloffscale = self->rolloffScale;
    return OK;
}

RESULT System::set3DListenerAttributes(int listener, const VECTOR* pos, const VECTOR* vel, const VECTOR* forward,
                                       const VECTOR* up)
{
    SYSTEM_BEGIN("System::set3DListenerAttributes");
    // There is a single listener, number 0.
    if (listener != 0)
        return ERR_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    // A null pointer leaves that part as it was, so a caller can move the listener without turning
    // it.
    if (pos != nullptr)
        self->listenerPosition = *pos;
    if (vel != nullptr)
        self->listenerVelocity = *vel;
    if (forward != nullptr)
        self->listenerForward = *forward;
    if (up != nullptr)
        self->listenerUp = *up;
    return OK;
}

RESULT System::get3DListenerAttributes(int listener, VECTOR* pos, VECTOR* vel, VECTOR* forward, VECTOR* up)
{
    SYSTEM_BEGIN("System::get3DListenerAttributes");
    if (listener != 0)
        return ERR_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    if (pos != nullptr)
        *pos = self->listenerPosition;
    if (vel != nullptr)
        *vel = self->listenerVelocity;
    if (forward != nullptr)
        *forward = self->listenerForward;
    if (up != nullptr)
        *up = self->listenerUp;
    return OK;
}

// The values are stored whatever the voice's mode, but Compute3D uses them only for a 3-D voice.
// CHANNEL_BEGIN supplies `voice` and holds the system's lock until the return.
RESULT Channel::set3DAttributes(const VECTOR* pos, const VECTOR* vel)
{
    CHANNEL_BEGIN("Channel::set3DAttributes");
    if (pos != nullptr)
        voice->position3D = *pos;
    if (vel != nullptr)
        voice->velocity3D = *vel;
    return OK;
}

RESULT Channel::get3DAttributes(VECTOR* pos, VECTOR* vel)
{
    CHANNEL_BEGIN("Channel::get3DAttributes");
    if (pos != nullptr)
        *pos = voice->position3D;
    if (vel != nullptr)
        *vel = voice->velocity3D;
    return OK;
}

RESULT Channel::set3DMinMaxDistance(float mindistance, float maxdistance)
{
    CHANNEL_BEGIN("Channel::set3DMinMaxDistance");
    if (!(mindistance >= 0.0f) || !(maxdistance >= 0.0f))
        return ERR_INVALID_PARAM;
    voice->minDistance = mindistance;
    voice->maxDistance = maxdistance;  // kept as given, even below the minimum
    return OK;
}

RESULT Channel::get3DMinMaxDistance(float* mindistance, float* maxdistance)
{
    CHANNEL_BEGIN("Channel::get3DMinMaxDistance");
    if (mindistance != nullptr)
        *mindistance = voice->minDistance;
    if (maxdistance != nullptr)
        *maxdistance = voice->maxDistance;
    return OK;
}

RESULT Channel::set3DConeSettings(float insideconeangle, float outsideconeangle, float outsidevolume)
{
    CHANNEL_BEGIN("Channel::set3DConeSettings");
    if (!(insideconeangle >= 0.0f) || !(outsideconeangle >= 0.0f) || !(outsidevolume >= 0.0f))
        return ERR_INVALID_PARAM;
    // The inside angle is stored first because the outside one is bounded by it: 120 and 90 become
    // 120 and 120, a hard edge with no blend. An inside angle of 360 or more makes both 360, and
    // Compute3D then skips the cone.
    voice->coneInside = std::min(insideconeangle, 360.0f);
    voice->coneOutside = std::min(std::max(outsideconeangle, voice->coneInside), 360.0f);
    voice->coneOutsideVolume = std::min(outsidevolume, 1.0f);
    return OK;
}

RESULT Channel::set3DConeOrientation(const VECTOR* orientation)
{
    CHANNEL_BEGIN("Channel::set3DConeOrientation");
    if (orientation == nullptr)
        return ERR_INVALID_PARAM;
    // Any length will do, as Compute3D divides by it; a zero vector switches the cone off.
    voice->coneOrientation = *orientation;
    return OK;
}

RESULT Channel::get3DConeOrientation(VECTOR* orientation)
{
    CHANNEL_BEGIN("Channel::get3DConeOrientation");
    if (orientation == nullptr)
        return ERR_INVALID_PARAM;
    *orientation = voice->coneOrientation;
    return OK;
}

RESULT Channel::set3DDopplerLevel(float level)
{
    CHANNEL_BEGIN("Channel::set3DDopplerLevel");
    if (!(level >= 0.0f))
        return ERR_INVALID_PARAM;
    // Levels above 5 are lowered to 5, not refused.
    voice->dopplerLevel = std::min(level, 5.0f);
    return OK;
}

RESULT Channel::get3DDopplerLevel(float* level)
{
    CHANNEL_BEGIN("Channel::get3DDopplerLevel");
    if (level == nullptr)
        return ERR_INVALID_PARAM;
    *level = voice->dopplerLevel;
    return OK;
}

RESULT Channel::set3DPanLevel(float level)
{
    CHANNEL_BEGIN("Channel::set3DPanLevel");
    // Unlike the doppler level, a value out of range is refused, not clipped, and so is NaN.
    // Compute3D does not read this level: gain3D and pan3D are computed in full whatever it is.
    if (!(level >= 0.0f && level <= 1.0f))
        return ERR_INVALID_PARAM;
    voice->panLevel = level;
    return OK;
}

RESULT Channel::get3DPanLevel(float* level)
{
    CHANNEL_BEGIN("Channel::get3DPanLevel");
    if (level == nullptr)
        return ERR_INVALID_PARAM;
    *level = voice->panLevel;
    return OK;
}

RESULT Channel::set3DSpread(float angle)
{
    CHANNEL_BEGIN("Channel::set3DSpread");
    // The range runs past 180 because the upper half is meaningful: there Compute3D's pan factor
    // turns negative and the sides swap.
    if (!(angle >= 0.0f && angle <= 360.0f))
        return ERR_INVALID_PARAM;
    voice->spread = angle;
    return OK;
}

RESULT Channel::get3DSpread(float* angle)
{
    CHANNEL_BEGIN("Channel::get3DSpread");
    if (angle == nullptr)
        return ERR_INVALID_PARAM;
    *angle = voice->spread;
    return OK;
}
} // namespace FMOD
