/*
 * Holds the fixed status and save texts in two languages, maps a frame painter result to one of
 * them, paints a status text over the picture area, and formats the statistics line.
 * StatusRowForResult picks a row, StatusText picks the language, and DrawStatusText paints the
 * chosen string.
 */
#include "view/common/view_texts.h"

#include <cstdio>
#include <cstring>

#include "view/common/frame_status.h"

namespace {

// English, then Japanese in code page 932.
constexpr const char* kStatusTexts[ST_ROW_COUNT][2] = {
    {"NO VIDEO INPUT", "\x83\x72\x83\x66\x83\x49\x93\xfc\x97\xcd\x82\xc8\x82\xb5"},  // ビデオ入力なし
    {"UNAUTHORIZED IP ADDRESS",
     "\x49\x50\x83\x41\x83\x68\x83\x8c\x83\x58\x8c\xa0\x8c\xc0\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82"
     "\xf1"},  // IPアドレス権限がありません
    {"CHANNEL DISABLED", "\x83\x60\x83\x83\x83\x93\x83\x6c\x83\x8b\x96\xb3\x8c\xf8"},  // チャンネル無効
    {"SERVER IS FULL",
     "\x83\x54\x81\x5b\x83\x6f\x82\xd6\x82\xcc\x83\x41\x83\x4e\x83\x5a\x83\x58\x82\xaa\x8d\xac\x82\xf1\x82"
     "\xc5\x82\xa2\x82\xdc\x82\xb7"},  // サーバへのアクセスが混んでいます
    {"THIS IMAGE IS SECURELY ENCRYPTED",
     "\x82\xb1\x82\xcc\x89\xe6\x91\x9c\x82\xcd\x88\xc3\x8d\x86\x89\xbb\x82\xb3\x82\xea\x82\xc4\x82\xa2\x82"
     "\xdc\x82\xb7"},  // この画像は暗号化されています
    {"LOADING ...", "\x93\xc7\x8d\x9e\x82\xdd\x92\x86..."},  // 読込み中...
    {"STILL NOT CONNECTED", "\x90\xda\x91\xb1\x92\x86"},       // 接続中
    {"CONNECTION FAILED",
     "\x90\xda\x91\xb1\x82\xc9\x8e\xb8\x94\x73\x82\xb5\x82\xdc\x82\xb5\x82\xbd"},  // 接続に失敗しました
    {"UNAUTHORIZED USER",
     "\x83\x86\x81\x5b\x83\x55\x81\x5b\x8c\xa0\x8c\xc0\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82"
     "\xf1"},  // ユーザー権限がありません
    {"Saved current compressed Image as",
     "\x88\xb3\x8f\x6b\x89\xe6\x91\x9c\x82\xf0\x95\xdb\x91\xb6\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42"},  // 圧縮画像を保存しました。
    {"Saved current uncompressed bitmap Image as",
     "\x94\xf1\x88\xb3\x8f\x6b\x89\x66\x91\x9c\x82\xf0\x95\xdb\x91\xb6\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81"
     "\x42"},  // 非圧縮映像を保存しました。
};

}  // namespace

// The table rows follow the StatusTextRow order, so adding a row means adding it in both places.
// Any language other than 1, such as 2 or -1, gets English.
const char* StatusText(StatusTextRow row, int language) {
    return kStatusTexts[row][language == 1 ? 1 : 0];
}

// Only the six result codes listed here have a text. Loading, connection and saved rows are never
// returned from here, and for any other result *row is left untouched.
bool StatusRowForResult(int result, StatusTextRow* row) {
    switch (result) {
    case STATUS_NO_VIDEO_INPUT: *row = ST_NO_VIDEO_INPUT; return true;
    case STATUS_UNAUTHORIZED_IP: *row = ST_UNAUTHORIZED_IP; return true;
    case STATUS_SERVER_FULL: *row = ST_SERVER_FULL; return true;
    case STATUS_CHANNEL_DISABLED: *row = ST_CHANNEL_DISABLED; return true;
    case STATUS_UNAUTHORIZED_USER: *row = ST_UNAUTHORIZED_USER; return true;
    case STATUS_ENCRYPTED: *row = ST_ENCRYPTED; return true;
    default: return false;
    }
}

// The whole rectangle is cleared first, so no part of the previous picture shows around the text.
void DrawStatusText(HDC hdc, const RECT& rect, const char* text) {
    FillRect(hdc, &rect, (HBRUSH)GetStockObject(BLACK_BRUSH));
    // A transparent background draws only the glyphs over the black fill; the caller's background
    // mode is restored afterwards.
    const int oldMode = SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, RGB(255, 255, 255));
    // The text must not be null, because its length is taken with strlen.
    TextOutA(hdc, 2, 2, text, (int)std::strlen(text));
    SetBkMode(hdc, oldMode);
}

// The camera number -1 means no prefix. snprintf cuts the text to size and ends it with a
// terminator whenever size is not zero.
void FormatStatsText(char* out, size_t size, int cameraNumber, int fps, int bps, int errors) {
    if (cameraNumber != -1)
        std::snprintf(out, size, "CAM#%d - :%d frames/sec, Received %d Bytes/sec ...(%d)", cameraNumber, fps, bps,
                      errors);
    else
        std::snprintf(out, size, "%d frames/sec, Received %d Bytes/sec ...(%d)", fps, bps, errors);
}
