#include <dlfcn.h>
#include <gtest/gtest.h>

#include "desktop/headless/headless_desktop.h"
#include "win/loop_seam.h"
#include "win/system.h"

namespace {

TEST(ModuleSharingTest, AModuleLoadedByAHostUsesTheHostsQueueAndDesktop) {
    void* module = dlopen(FIXTURE_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto create = reinterpret_cast<HWND (*)()>(dlsym(module, "FixtureCreateWindow"));
    ASSERT_NE(create, nullptr);
    HWND h = create();
    ASSERT_TRUE(IsWindow(h));
    EXPECT_NE(GetModuleHandleA("quelix_module_fixture.dll"), nullptr);

    auto& desk = qplatform::GetHeadlessDesktop();
    desk.Clear();
    PostMessageA(h, WM_USER + 1, 0, 0);
    qplatform::PumpPendingMessages();  // the host's loop runs the module's window procedure
    auto shown = desk.TakeShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "from the module");
    EXPECT_EQ(shown[0].owner, h);
    DestroyWindow(h);
    // The class names the module's procedure: it goes before the module does.
    EXPECT_TRUE(UnregisterClassA("FixtureWindow", nullptr));
    dlclose(module);
}

}  // namespace
