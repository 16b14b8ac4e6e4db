/*
 * Installs every seam's default backend at most once under a call_once guard, and a
 * namespace-scope initializer runs that install while the library loads, so explicit calls made
 * later return without reinstalling anything.
 */
#include "platform_startup.h"

#include <mutex>

#include "acm/acm_seam.h"
#include "desktop/headless/headless_desktop.h"
#include "dsound/dsound_seam.h"
#include "win/paint_seam.h"
#include "winsock/socket_seam.h"

namespace qplatform {

void StartPlatform() {
    static std::once_flag once;
    std::call_once(once, [] {
        SetPaintSeam(GdiPaintBackend());
        winsock::SetSocketSeam(BsdSocketBackend());
        SetDefaultDesktop(&GetHeadlessDesktop());
        acm::InstallDrivers(acm::BuiltinDrivers());
        dsound::InstallOutput(&dsound::SdlOutput());
    });
}

namespace {
// The library's load is the platform's start-up.
[[maybe_unused]] const bool g_started = (StartPlatform(), true);
}  // namespace

}  // namespace qplatform
