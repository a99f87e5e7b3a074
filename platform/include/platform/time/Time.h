// Frame time, readable from anywhere on the frame-loop thread.
//
// The values are written by the FrameClock that the frame loop owns; everyone else only reads them
// (and sets the few settings below). After a stall only game time is capped: DeltaTime (and so
// ScaledTime and the fixed steps) advances by at most MaximumDeltaTime times the time scale, while
// UnscaledDeltaTime and RealTime stay the clock's real durations, so a frame-rate reading or a wait in
// real seconds stays true. Frame-loop thread only.
#pragma once

namespace platform {

class Time {
 public:
  // Scaled delta of this frame; inside a fixed step, the fixed step length.
  static float DeltaTime();
  // Real duration of this frame, whatever the time scale; not capped.
  static float UnscaledDeltaTime();
  // The same in double precision, for what divides by it (a frame rate of 1 / a 30 Hz frame is 30,
  // not the 29.999998 that the single-precision duration gives).
  static double UnscaledDeltaSeconds();

  static float FixedDeltaTime();  // physics step length, default 0.02
  static void SetFixedDeltaTime(float seconds);

  static float TimeScale();  // default 1; 0 freezes scaled time
  static void SetTimeScale(float scale);

  static double ScaledTime();  // scaled seconds since start
  static double RealTime();    // real seconds since start
  static double FixedTime();   // scaled time of the current or last fixed step
  static long FrameCount();    // frames begun since start; 0 before the first frame
  static bool InFixedStep();

  static int TargetFrameRate();  // -1 (or any value <= 0) = unlimited
  static void SetTargetFrameRate(int fps);
  static int VSyncCount();  // 0 = no vertical sync; n = one frame every n refreshes
  static void SetVSyncCount(int count);

  static float MaximumDeltaTime();  // stall cap of a frame's game time (before scaling), default 0.3333
  static void SetMaximumDeltaTime(float seconds);

  // Back to defaults and time zero (tests, engine reset).
  static void Reset();

 private:
  friend class FrameClock;
  // Written by the frame clock only.
  static void BeginFrame(double unscaledDelta, double scaledDelta, double realTime);
  static void EnterFixedStep(double fixedTime);
  static void LeaveFixedStep();
  static long ResetCount();  // how many times Reset ran; a frame clock restarts after one
};

}  // namespace platform
