#include "camera/camera_health.h"

#include <stdio.h>

#include "camera/camera.h"

enum Health { kDelivering, kNoFrames, kDamaged, kGone };

static Health State = kDelivering;

static void Note(int result, int waitedBound)
{
    if (State == kGone)
        return;
    Health next = State;
    if (result == 0)
        next = kDelivering;
    else if (result == CAM_GONE)
        next = kGone;
    else if (!waitedBound)
        return;
    else
        next = result == CAM_BAD_FRAMES ? kDamaged : kNoFrames;
    if (next == State)
        return;
    switch (next) {
    case kDelivering: printf("The camera is sending frames again.\n"); break;
    case kNoFrames: printf("The camera stopped sending frames.\n"); break;
    case kDamaged: printf("The camera is sending damaged frames.\n"); break;
    case kGone: printf("The camera was disconnected.\n"); break;
    }
    State = next;
}

int GrabNewestFrame(void)
{
    if (State == kGone)
        return CAM_GONE;
    int r = Camera.CaptureNewestImage();
    Note(r, 1);
    return r;
}

int GrabFrame(int timeoutMs)
{
    if (State == kGone)
        return CAM_GONE;
    int r = Camera.PollImage(timeoutMs);
    Note(r, timeoutMs < 0);
    return r;
}

int CameraFailing(void) { return State != kDelivering; }
