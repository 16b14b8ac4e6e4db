// Results of the frame painter, shared by the plug-in view and the video control.
#pragma once

inline constexpr int STATUS_NO_VIDEO_INPUT = 0;
inline constexpr int STATUS_UNAUTHORIZED_IP = 1;
inline constexpr int STATUS_SERVER_FULL = 2;
inline constexpr int STATUS_CHANNEL_DISABLED = 3;
inline constexpr int STATUS_FRAME_DRAWN = 48;
inline constexpr int STATUS_UNAUTHORIZED_USER = 64;
inline constexpr int STATUS_ENCRYPTED = 255;
inline constexpr int STATUS_NONE = -1;
inline constexpr int STATUS_EMPTY_FRAME = -2;
inline constexpr int STATUS_VERSION_MISMATCH = -3;
inline constexpr int STATUS_BAD_RESOLUTION = -4;
inline constexpr int STATUS_BAD_VITC = -5;

// Timers of a video window (ids shared by both video modules).
inline constexpr unsigned TIMER_FRAME = 10;
inline constexpr unsigned TIMER_STATS = 11;
inline constexpr unsigned TIMER_SINGLE_SHOT = 12;
inline constexpr unsigned TIMER_PULL = 13;
