// String table of the video control module: English at the even id, Japanese at the next.
#include "res/quelix_resource.h"

namespace quelix_res {

// Ids 1, 2 and 200 have an English text only. From 300 on, each message has its English text at
// the even id and its Japanese text at the next, e.g. IDS_CTL_NO_ZOOM is 302, with its Japanese
// text at 303.
extern const qplatform::StringResource kStrings[] = {
    {1, "Delvano Server Control"},
    {2, "Delvano Server Property Page"},
    {200, "General"},
    {300, "PanTilt Control Device not mounted in this CAM"},
    {301, "パン／チルトコントロールデバイスがマウントされていません。"},
    {302, "Zoom Control Device or Lens not mounted in this CAM"},
    {303, "ズームコントロールデバイスまたはズームがマウントされていません。"},
    {304, "You have no access right for video control."},
    {305, "ビデオコントロールに関するアクセス権がありません。"},
    {306, "You have no access right for Pan/Tilt/Zoom control."},
    {307, "パン／チルト／ズームコントロールに関するアクセス権限がありません。"},
    {316, "Delvano Client Creation failed(1)."},
    {317, "Delvanoクライアントの作成に失敗しました。"},
    {318, "FileName is NULL !!!"},
    {319, "ファイル名がありません。"},
    {320, "Bad Image - size 0 !!!"},
    {321, "無効な画像です。－　ファイルサイズ０"},
    {322, "Invalid FilePath !!!"},
    {323, "無効なファイルパスです。"},
};
// Derived from the table: 3 single entries plus 8 pairs, 19 in all.
extern const size_t kStringCount = sizeof kStrings / sizeof kStrings[0];

}  // namespace quelix_res
