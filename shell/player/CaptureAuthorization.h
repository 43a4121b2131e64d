#pragma once

// Media kinds for the capture authorization query.
enum CaptureMediaKind
{
    kCaptureMediaVideo = 1,
    kCaptureMediaAudio = 2,
};

// The application's capture authorization for a media kind: 0 not yet
// determined, 1 authorized (also when the platform cannot answer the query),
// 2 refused (denied, restricted, or an unknown media kind).
int GetCaptureAuthorizationStatus(int mediaKind);
