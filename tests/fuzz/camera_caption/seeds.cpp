// Seeds for the camera caption harness: references of one and two bytes in both code
// pages, a lone "&", hexadecimal and overlong references, a caption without a NUL.
#include <cstring>
#include <string>
#include <vector>

#include "quelixnet/quelixmsg.h"
#include "seed_writer.h"

namespace {

std::vector<uint8_t> Seed(uint8_t mode, const std::string& caption, uint8_t qbox, int32_t ambient, int32_t focus,
                          int32_t quality, uint8_t overlay, uint8_t color) {
    std::vector<uint8_t> s{mode};
    std::string c = caption.substr(0, CAMERA_CAPTION_SIZE);
    c.resize(CAMERA_CAPTION_SIZE, '\0');
    s.insert(s.end(), c.begin(), c.end());
    s.push_back('p');
    CameraParams p{};
    p.bQboxEnabled = qbox;
    p.nQboxAmbient = ambient;
    p.nFocusLevel = focus;
    p.nQualityLevel = quality;
    p.nOverlayFlags = overlay;
    p.nTextColor = color;
    std::memcpy(p.szCaption, c.data(), CAMERA_CAPTION_SIZE);
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&p);
    s.insert(s.end(), raw, raw + sizeof p);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    fuzzing::SeedWriter out(argc, argv);
    out.Write("latin", Seed(2, "A&#66;C R&D &#233;&#x41;", 0, 3, 5, 7, 0x0E, 1));
    out.Write("japanese", Seed(3, "&#12354;&#26085;&#65601;&#;", 1, 1, 0, 9, 7, 0));
    out.Write("older-server", Seed(6, "&#000000066;&#0000000066;&#12", 1, 0x105, 10, -1, 0, 0));
    out.Write("no-nul", Seed(0, std::string(CAMERA_CAPTION_SIZE - 3, 'q') + "&#6", 0, 0, 0, 0, 0, 0));
    return 0;
}
