// A camera's parameters response as the view applies it: the caption's character
// references decoded in either code page, the marks set whatever the numbers. The title
// never grows past the caption, reads nothing past its 129 bytes, and exactly one of
// Enable and Disable QBOX stays checked, whatever the levels.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "mfc/mfc.h"
#include "res/npquelix_resource.h"
#include "view/common/char_ref.h"
#include "view/common/parameter_marks.h"

namespace {

const ParameterMenuIds kIds = {ID_QBOX_ENABLE, ID_QBOX_DISABLE, ID_AMBIENT_LEVEL1, ID_FOCUS_LEVEL0, ID_QUALITY_LEVEL0,
                               ID_IMAGEINFO_SHOW, ID_TEXT_WHITE, ID_TEXT_BLACK, false};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::FuzzInput in(data, size);
    const uint8_t mode = in.Byte();
    setenv("LC_ALL", (mode & 1) ? "ja_JP.UTF-8" : "C.UTF-8", 1);

    // The caption alone, exactly 129 bytes on the heap, so a read past it shows.
    std::vector<uint8_t> bytes = in.Bytes(CAMERA_CAPTION_SIZE);
    bytes.resize(CAMERA_CAPTION_SIZE, uint8_t(in.Byte() | 1));  // no NUL in the padding
    char* caption = static_cast<char*>(std::malloc(CAMERA_CAPTION_SIZE));
    std::memcpy(caption, bytes.data(), CAMERA_CAPTION_SIZE);
    CString title = DecodeCaption(caption, CAMERA_CAPTION_SIZE);
    FUZZ_CHECK(title.GetLength() <= CAMERA_CAPTION_SIZE);
    std::free(caption);

    // The whole response body.
    CameraParams params{};
    std::vector<uint8_t> body = in.Bytes(sizeof params);
    if (!body.empty()) std::memcpy(&params, body.data(), body.size());
    params.szCaption[CAMERA_CAPTION_SIZE] = 0;
    static CMenu* menu = [] {
        auto* m = new CMenu;
        m->LoadMenu(IDR_VIEW_MENU);
        return m;
    }();
    BOOL first = (mode & 2) != 0;
    int showText = 0, focus = 0, quality = 0;
    BYTE overlay = 0;
    int color = 0;
    CString t;
    ApplyCameraParameters(*menu, kIds, params, (mode & 4) != 0, {first, showText, overlay, color, t, focus, quality});
    const bool on = menu->GetMenuState(ID_QBOX_ENABLE, MF_BYCOMMAND) & MF_CHECKED;
    const bool off = menu->GetMenuState(ID_QBOX_DISABLE, MF_BYCOMMAND) & MF_CHECKED;
    // A level outside its group marks nothing, so never the QBOX pair's items.
    FUZZ_CHECK(on != off);
    FUZZ_CHECK(overlay <= 7);
    FUZZ_CHECK(t.GetLength() <= CAMERA_CAPTION_SIZE);
    return 0;
}
