// The program's camera start-up, call by call through C1394Camera, for tests
// of a backend that must accept every step. Call it inside
// ASSERT_NO_FATAL_FAILURE so that a refused step ends the test.
#ifndef LUMICOR_PROGRAM_STARTUP_H
#define LUMICOR_PROGRAM_STARTUP_H

#include <gtest/gtest.h>

#include "platform/camera_driver/1394Camera.h"

inline void StartLikeTheProgram(C1394Camera &cam, unsigned long mode = 1, unsigned long rate = 4)
{
    ASSERT_EQ(0, cam.CheckLink());
    ASSERT_EQ(0, cam.SelectCamera(0));
    ASSERT_EQ(0, cam.InitCamera());
    ASSERT_EQ(0, cam.SetVideoFormat(0));
    ASSERT_EQ(0, cam.SetVideoMode(mode));
    ASSERT_EQ(0, cam.SetVideoFrameRate(rate));
    EXPECT_EQ(0u, cam.control.Inquire());
    EXPECT_EQ(0u, cam.control.Status());
    EXPECT_EQ(0, cam.control.SetAutoMode(0));
    cam.control.value = 500;
    EXPECT_EQ(0, cam.control.SetValues());
    ASSERT_EQ(0, cam.StartImageCapture());
}

#endif
