// The module's own identifiers. Fixed for all time: hosts, pages and registries
// name the control, its page, its type library and its two interfaces by them.
#pragma once

#include "com/com.h"

// {21D12AA8-CD71-4584-A4C5-021CA6A65F1C}
inline constexpr CLSID CLSID_QuelixCtrl = {0x21D12AA8, 0xCD71, 0x4584, {0xA4, 0xC5, 0x02, 0x1C, 0xA6, 0xA6, 0x5F, 0x1C}};
// {43FF49E5-FE65-4814-B307-A8C527DB36A9}
inline constexpr CLSID CLSID_QuelixPropPage = {0x43FF49E5, 0xFE65, 0x4814, {0xB3, 0x07, 0xA8, 0xC5, 0x27, 0xDB, 0x36, 0xA9}};
// {3600CDA9-85D5-44F9-85A4-73FBB5F774B7}
inline constexpr GUID LIBID_QUELIXLib = {0x3600CDA9, 0x85D5, 0x44F9, {0x85, 0xA4, 0x73, 0xFB, 0xB5, 0xF7, 0x74, 0xB7}};
// {579BB64C-6006-4E08-84AB-5414DDB28911}
inline constexpr IID DIID__DQuelix = {0x579BB64C, 0x6006, 0x4E08, {0x84, 0xAB, 0x54, 0x14, 0xDD, 0xB2, 0x89, 0x11}};
// {D61244E2-1A41-4328-948F-F62A59E2C87E}
inline constexpr IID DIID__DQuelixEvents = {0xD61244E2, 0x1A41, 0x4328, {0x94, 0x8F, 0xF6, 0x2A, 0x59, 0xE2, 0xC8, 0x7E}};

// The two class identifiers again, as the parts the factories' IMPLEMENT_OLECREATE_EX
// takes (through QUELIX_IMPLEMENT_OLECREATE, which expands them first).
#define QUELIX_IMPLEMENT_OLECREATE(...) IMPLEMENT_OLECREATE_EX(__VA_ARGS__)
#define QUELIX_CTRL_CLSID_PARTS 0x21D12AA8, 0xCD71, 0x4584, 0xA4, 0xC5, 0x02, 0x1C, 0xA6, 0xA6, 0x5F, 0x1C
#define QUELIX_PPG_CLSID_PARTS 0x43FF49E5, 0xFE65, 0x4814, 0xB3, 0x07, 0xA8, 0xC5, 0x27, 0xDB, 0x36, 0xA9

inline constexpr WORD QUELIX_TLIB_MAJOR = 1;
inline constexpr WORD QUELIX_TLIB_MINOR = 2;
