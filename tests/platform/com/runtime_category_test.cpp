/*
 * Checks the component runtime against a temporary registry: creation before initialisation, how
 * missing or unloadable servers are reported, and the layout the category manager writes.
 * ComRuntimeTest initialises the runtime in SetUp and uninitialises it in TearDown. Its
 * TempRegistry member gives each test its own registry. The first test uses no fixture, so the
 * runtime is never initialised there. Manager creates the category manager for the tests that
 * register categories and class memberships and then read the keys back through the registry
 * helpers.
 */
#include <gtest/gtest.h>

#include "com/comcat.h"
#include "com/oleauto.h"
#include "registry/registry.h"
#include "temp_registry.h"

namespace {

const CLSID kClass = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};

class ComRuntimeTest : public ::testing::Test {
protected:
    // ASSERT in SetUp stops the test if the runtime does not report S_OK.
    void SetUp() override { ASSERT_EQ(CoInitialize(nullptr), S_OK); }
    void TearDown() override { CoUninitialize(); }
    TempRegistry reg_;
};

TEST(ComRuntime, NothingIsCreatedBeforeInitialisation) {
    // A non-null sentinel, so the check below shows that a failed creation clears the out pointer.
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ICatRegister, &p),
              CO_E_NOTINITIALIZED);
    EXPECT_EQ(p, nullptr);
}

TEST_F(ComRuntimeTest, UnregisteredOrMissingServersAreReported) {
    void* p = nullptr;
    EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p), REGDB_E_CLASSNOTREG);
    std::string key = "CLSID\\" + qplatform::GuidToString(kClass) + "\\InprocServer32";
    // Only InprocServer32 is written, naming a module that does not exist. In-process creation
    // then fails with CO_E_DLLNOTFOUND, while the local-server context still finds no
    // registration.
    ASSERT_EQ(qplatform::SetRegistryText(key, nullptr, reg_.dir() + "/no-such-module.so"), ERROR_SUCCESS);
    EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p), CO_E_DLLNOTFOUND);
    EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, &p), REGDB_E_CLASSNOTREG);
    EXPECT_STREQ(qplatform::HResultName(SELFREG_E_CLASS), "SELFREG_E_CLASS");
}

// Uses EXPECT rather than ASSERT because gtest's ASSERT needs a void function. On failure it
// returns the null pointer it started with, which the first caller checks.
ICatRegister* Manager() {
    ICatRegister* cr = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ICatRegister,
                               reinterpret_cast<void**>(&cr)),
              S_OK);
    return cr;
}

TEST_F(ComRuntimeTest, CategoriesManagerWritesTheUsualKeys) {
    ICatRegister* cr = Manager();
    ASSERT_NE(cr, nullptr);
    CATEGORYINFO info{};
    info.catid = CATID_SafeForScripting;
    info.lcid = 0x409;
    const char* text = "Controls safely scriptable!";
    // Copies the ASCII text one character at a time into the wide array; the zeroed CATEGORYINFO
    // supplies the terminator.
    for (int i = 0; text[i]; ++i) info.szDescription[i] = (OLECHAR)text[i];
    ASSERT_EQ(cr->RegisterCategories(1, &info), S_OK);
    CATID ids[] = {CATID_SafeForScripting, CATID_SafeForInitializing};
    ASSERT_EQ(cr->RegisterClassImplCategories(kClass, 2, ids), S_OK);
    cr->Release();

    std::string v;
    // The description is stored under the category's key, as a value named by the lcid in hex:
    // 0x409 becomes "409".
    ASSERT_TRUE(qplatform::GetRegistryText("Component Categories\\{7DD95801-9882-11CF-9FA9-00AA006C42C4}", "409", &v));
    EXPECT_EQ(v, text);
    std::string impl = "CLSID\\" + qplatform::GuidToString(kClass) + "\\Implemented Categories";
    // Each CATID passed becomes a subkey of Implemented Categories, named by its braced GUID
    // string.
    EXPECT_EQ(qplatform::RegistrySubkeys(impl),
              (std::vector<std::string>{"{7DD95801-9882-11CF-9FA9-00AA006C42C4}", "{7DD95802-9882-11CF-9FA9-00AA006C42C4}"}));

    cr = Manager();
    // Removing only the first of the two ids leaves one membership subkey.
    EXPECT_EQ(cr->UnRegisterClassImplCategories(kClass, 1, ids), S_OK);
    EXPECT_EQ(qplatform::RegistrySubkeys(impl).size(), 1u);
    EXPECT_EQ(cr->UnRegisterClassImplCategories(kClass, 2, ids), S_OK);  // one already gone
    HKEY h = nullptr;
    // Once the last membership goes, the Implemented Categories key itself is removed.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, impl.c_str(), 0, KEY_READ, &h), ERROR_FILE_NOT_FOUND);
    // The description stays: only memberships are removed.
    EXPECT_TRUE(qplatform::GetRegistryText("Component Categories\\{7DD95801-9882-11CF-9FA9-00AA006C42C4}", "409", &v));
    cr->Release();
}

TEST_F(ComRuntimeTest, DescriptionWithoutTerminatorIsCutAt127) {
    ICatRegister* cr = Manager();
    CATEGORYINFO info{};
    info.catid = CATID_SafeForInitializing;
    info.lcid = 0x409;
    for (OLECHAR& c : info.szDescription) c = u'x';  // all 128 filled, no NUL
    ASSERT_EQ(cr->RegisterCategories(1, &info), S_OK);
    cr->Release();
    std::string v;
    ASSERT_TRUE(qplatform::GetRegistryText("Component Categories\\{7DD95802-9882-11CF-9FA9-00AA006C42C4}", "409", &v));
    // With all 128 characters filled and no terminator, the stored text keeps 127 of them.
    EXPECT_EQ(v, std::string(127, 'x'));
}

}  // namespace
