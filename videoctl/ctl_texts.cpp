#include "videoctl/ctl_texts.h"

#include <string>

#include "desktop/resources.h"

namespace {
// English, then Japanese in UTF-8 (an ideographic space before コントロール).
constexpr const char* kTexts[CT_ROW_COUNT][2] = {
    {"Mismatched Version. You should install the Delvano Server ActiveX Control above",
     "バージョンが適していません。推奨されたバージョンのDelvano Server ActiveX　コントロールをインストールしてください。"},
    {"Invalid Image Resolution", "無効な解像度です。"},
    {"Bad VITC Information", "VITC情報が不正です。"},
    {"SetControlSize fails", "SetControlSizeが無効です。"},
    {"NO RESPONSE", "応答がありません。"},
};
}  // namespace

const char* CtlText(CtlTextRow row, int language) {
    if (language != 1) return kTexts[row][0];
    // Converted once, on first use; the frame road then only reads them.
    static const std::string* converted = [] {
        static std::string texts[CT_ROW_COUNT];
        for (int i = 0; i < CT_ROW_COUNT; ++i) texts[i] = qplatform::AnsiFromUtf8(kTexts[i][1]);
        return texts;
    }();
    return converted[row].c_str();
}
