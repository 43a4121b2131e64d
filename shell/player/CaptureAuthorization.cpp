/*
 * Translates a media kind into the platform's media type and its authorization status into three
 * numbers.
 */
#include "shell/player/CaptureAuthorization.h"
#include "platform/ios/CaptureDevice.h"

int GetCaptureAuthorizationStatus(int mediaKind)
{
    const char* mediaType = nullptr;
    if (mediaKind == kCaptureMediaVideo)
        mediaType = ios::kMediaTypeVideo;
    else if (mediaKind == kCaptureMediaAudio)
        mediaType = ios::kMediaTypeAudio;
    else
        return 2;
    // Unknown kinds have already left: kind 3 gives 2 even where the query is unavailable.
    if (!ios::CaptureDevice::CanQueryAuthorizationStatus())
        return 1;
    switch (ios::CaptureDevice::AuthorizationStatusForMediaType(mediaType))
    {
    case ios::kCaptureNotDetermined: return 0;
    case ios::kCaptureAuthorized: return 1;
    default: return 2;
    }
}
