// The audio control module's own identifiers. Fixed for all time: hosts, pages and
// registries name the control, its page, its type library and its two interfaces by them.
#pragma once

#include "com/com.h"

// {16FCFC39-7E77-4943-9AA1-6266C989503E}
inline constexpr CLSID CLSID_QuelixAudioCtrl = {0x16FCFC39, 0x7E77, 0x4943, {0x9A, 0xA1, 0x62, 0x66, 0xC9, 0x89, 0x50, 0x3E}};
// {6C5A0FF9-EABA-4C0A-8FDD-D602E5BFB230}
inline constexpr CLSID CLSID_QuelixAudioPropPage = {0x6C5A0FF9, 0xEABA, 0x4C0A, {0x8F, 0xDD, 0xD6, 0x02, 0xE5, 0xBF, 0xB2, 0x30}};
// {0BB4C1C7-F60B-4900-926F-280C264A752E}
inline constexpr GUID LIBID_QUELIXAUDIOLib = {0x0BB4C1C7, 0xF60B, 0x4900, {0x92, 0x6F, 0x28, 0x0C, 0x26, 0x4A, 0x75, 0x2E}};
// {0546E70B-237B-4736-AC62-2502D1F38380}
inline constexpr IID DIID__DQuelixAudio = {0x0546E70B, 0x237B, 0x4736, {0xAC, 0x62, 0x25, 0x02, 0xD1, 0xF3, 0x83, 0x80}};
// {4E6B8C4A-259D-4208-B55E-A8C06C714B3E}
inline constexpr IID DIID__DQuelixAudioEvents = {0x4E6B8C4A, 0x259D, 0x4208, {0xB5, 0x5E, 0xA8, 0xC0, 0x6C, 0x71, 0x4B, 0x3E}};

// The two class identifiers again, as the parts the factories' IMPLEMENT_OLECREATE_EX
// takes (through QUELIXAUDIO_IMPLEMENT_OLECREATE, which expands them first).
#define QUELIXAUDIO_IMPLEMENT_OLECREATE(...) IMPLEMENT_OLECREATE_EX(__VA_ARGS__)
#define QUELIXAUDIO_CTRL_CLSID_PARTS 0x16FCFC39, 0x7E77, 0x4943, 0x9A, 0xA1, 0x62, 0x66, 0xC9, 0x89, 0x50, 0x3E
#define QUELIXAUDIO_PPG_CLSID_PARTS 0x6C5A0FF9, 0xEABA, 0x4C0A, 0x8F, 0xDD, 0xD6, 0x02, 0xE5, 0xBF, 0xB2, 0x30

inline constexpr WORD QUELIXAUDIO_TLIB_MAJOR = 1;
inline constexpr WORD QUELIXAUDIO_TLIB_MINOR = 0;
