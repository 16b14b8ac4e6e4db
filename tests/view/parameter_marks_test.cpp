// Parameters responses setting the menu's marks, the overlay and the camera title.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mfc/mfc.h"
#include "parameter_cases.h"
#include "res/npquelix_resource.h"
#include "scoped_locale.h"
#include "view/common/char_ref.h"
#include "view/common/parameter_marks.h"

namespace {

const ParameterMenuIds kViewIds = {ID_QBOX_ENABLE,    ID_QBOX_DISABLE, ID_AMBIENT_LEVEL1,
                                   ID_FOCUS_LEVEL0,   ID_QUALITY_LEVEL0, ID_IMAGEINFO_SHOW,
                                   ID_TEXT_WHITE,     ID_TEXT_BLACK,   false};

// The members a view keeps, as they are at construction.
struct ViewState {
    BOOL first = TRUE;
    int showText = 0;
    BYTE overlay = 0;
    int color = 0;
    CString title;
    int focus = 4;
    int quality = 5;
    ParameterTargets Targets() { return {first, showText, overlay, color, title, focus, quality}; }
};

CameraParams Params(int qbox, int ambient, int focus, int quality, int overlay, int color,
                    const char* caption = "") {
    CameraParams p{};
    p.bQboxEnabled = uint8_t(qbox);
    p.nQboxAmbient = ambient;
    p.nFocusLevel = focus;
    p.nQualityLevel = quality;
    p.nOverlayFlags = uint8_t(overlay);
    p.nTextColor = uint8_t(color);
    std::strncpy(p.szCaption, caption, CAMERA_CAPTION_SIZE);
    return p;
}

// The checked items among the ids from..to.
std::vector<UINT> Checked(CMenu& menu, UINT from, UINT to) {
    std::vector<UINT> out;
    for (UINT id = from; id <= to; ++id)
        if (menu.GetMenuState(id, MF_BYCOMMAND) & MF_CHECKED) out.push_back(id);
    return out;
}

class ParameterMarksTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(menu.LoadMenu(IDR_VIEW_MENU)); }
    CMenu menu;
    ViewState view;
};

TEST_F(ParameterMarksTest, ResponsesSetEveryGroupAndTheOverlayByServerVersion) {
    for (const parameter_cases::Case& c : parameter_cases::Cases()) {
        SCOPED_TRACE(c.name);
        CMenu fresh;
        ASSERT_TRUE(fresh.LoadMenu(IDR_VIEW_MENU));
        ViewState v;
        const CameraParams params = Params(c.qbox, c.ambient, c.focus, c.quality, c.overlay, c.color, c.caption);
        ApplyCameraParameters(fresh, kViewIds, params, c.older, v.Targets());
        // 32769 to 32800: every command of the menu.
        EXPECT_EQ(Checked(fresh, 32769, 32800), parameter_cases::Ids(kViewIds, c.checked));
        EXPECT_FALSE(v.first);
        EXPECT_EQ(v.showText, c.showText);
        EXPECT_EQ(v.overlay, c.overlayItems);
        EXPECT_EQ(v.color, c.textColor);
        EXPECT_EQ(v.title, c.title);
        EXPECT_EQ(v.focus, c.focus);
        EXPECT_EQ(v.quality, c.quality);
    }
}

TEST_F(ParameterMarksTest, OnlyTheFirstResponseSetsShowText) {
    ApplyCameraParameters(menu, kViewIds, Params(0, 3, 5, 7, 0x0E, 1), FALSE, view.Targets());
    ASSERT_EQ(view.showText, 1);
    ApplyCameraParameters(menu, kViewIds, Params(0, 3, 5, 7, 0, 1), FALSE, view.Targets());
    EXPECT_EQ(view.overlay, 0);
    EXPECT_EQ(view.showText, 1);
    EXPECT_TRUE(menu.GetMenuState(ID_IMAGEINFO_SHOW, MF_BYCOMMAND) & MF_CHECKED);

    // A later response from an older server touches only the four groups.
    view.overlay = 3;
    ApplyCameraParameters(menu, kViewIds, Params(1, 2, 1, 2, 0, 0, "x"), TRUE, view.Targets());
    EXPECT_EQ(view.overlay, 3);
    EXPECT_EQ(view.showText, 1);
    EXPECT_EQ(view.color, 0xFFFFFF);
    EXPECT_EQ(view.title, "");
    EXPECT_EQ(Checked(menu, ID_QUALITY_LEVEL0, ID_QUALITY_LEVEL9), std::vector<UINT>{32793});
}

TEST_F(ParameterMarksTest, TheTitleIsRebuiltFromTheCaption) {
    ApplyCameraParameters(menu, kViewIds, Params(0, 1, 0, 0, 4, 0, "A&#66;C"), FALSE, view.Targets());
    EXPECT_EQ(view.title, "ABC");
    ApplyCameraParameters(menu, kViewIds, Params(0, 1, 0, 0, 4, 0, "R&D"), FALSE, view.Targets());
    EXPECT_EQ(view.title, "R&D");
}

// ---- character references ----

TEST(CharRefTest, CaptionsDecodeAsTheViewShowsThem) {
    struct Case {
        const char* caption;
        const char* title;
    };
    const Case cases[] = {
        {"A&#66;C", "ABC"},
        {"R&D", "R&D"},
        {"&#0;x", "x"},                 // 0: nothing
        {"&#65601;", "A"},              // 65536 + 65: the low 16 bits
        {"&#x41;z", "z"},               // hexadecimal reads as 0
        {"&#;z", "z"},
        {"&# 66;", "B"},                // atoi's leading blank
        {"&#000000066;!", "B!"},        // nine characters before the ";": read whole
        {"&#0000000066;", "&#0000000066;"},  // no ";" among the next ten: kept as text
        {"a&#12", "a&#12"},             // none at all before the end
        {"&&#67;", "&C"},
        {"&#233;", "\xe9"},             // CP1252
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(DecodeCaption(c.caption, CAMERA_CAPTION_SIZE), c.title);
    }
}

TEST(CharRefTest, JapaneseCharactersBecomeTheirTwoCodePage932Bytes) {
    ScopedLocale japanese("ja_JP.UTF-8");
    EXPECT_EQ(DecodeCaption("&#12354;&#65;", CAMERA_CAPTION_SIZE), "\x82\xa0" "A");  // あ
}

TEST(CharRefTest, ACaptionWithoutNulEndsAtItsLastByteAndReferencesStopThere) {
    char caption[CAMERA_CAPTION_SIZE + 1] = {};
    std::memset(caption, 'q', CAMERA_CAPTION_SIZE);
    EXPECT_EQ(DecodeCaption(caption, CAMERA_CAPTION_SIZE).GetLength(), CAMERA_CAPTION_SIZE);

    // A reference whose ";" would lie past the caption's end is plain text, and
    // nothing past the end is read (the byte after it is no NUL here).
    char tail[CAMERA_CAPTION_SIZE + 8];
    std::memset(tail, 'q', sizeof tail);
    std::memcpy(tail + CAMERA_CAPTION_SIZE - 4, "&#66;", 5);
    CString title = DecodeCaption(tail, CAMERA_CAPTION_SIZE);
    EXPECT_EQ(title.GetLength(), CAMERA_CAPTION_SIZE);
    EXPECT_EQ(title.Right(4), "&#66");
}

}  // namespace
