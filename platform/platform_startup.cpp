#include "platform_startup.h"

#include <mutex>

#include "desktop/headless/headless_desktop.h"

namespace qplatform {

void StartPlatform() {
    static std::once_flag once;
    std::call_once(once, [] {
        SetDefaultDesktop(&GetHeadlessDesktop());
    });
}

namespace {
// The library's load is the platform's start-up.
[[maybe_unused]] const bool g_started = (StartPlatform(), true);
}  // namespace

}  // namespace qplatform
