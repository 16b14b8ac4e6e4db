// A small control of the tests' own, built as a module as the real controls are.
#pragma once

#include <string>

#include "com/com.h"

// Identifiers of the test module.
inline constexpr GUID kTestLibId = {0x5A1E0001, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x01}};
inline constexpr IID kTestDispIid = {0x5A1E0002, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x01}};
inline constexpr IID kTestEventsIid = {0x5A1E0003, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x01}};
inline constexpr CLSID kTestCtrlClsid = {0x5A1E0004, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x01}};
inline constexpr CLSID kTestPageClsid = {0x5A1E0005, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x01}};
#define TEST_CTRL_PROGID "QXTEST.TestCtrl.1"

// What the tests read back from inside the module (its export QxTestProbe).
struct TestControlProbe {
    int draws = 0;
    RECT lastBounds{0, 0, 0, 0};
    int creates = 0;
    int notifications = 0;  // data notifications of the last download
    DWORD lastSize = 0;
    DWORD flags[64] = {};
    DWORD threads[64] = {};
    std::string data;       // every byte read
    bool stopped = false;
    long stopResult = 0;
    std::string stopReason;
    int levelChanges = 0;
    short showText = 0;
    int aboutBoxes = 0;
};
typedef TestControlProbe* (*TestControlProbeFn)();
