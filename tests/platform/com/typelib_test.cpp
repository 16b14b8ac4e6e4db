/*
 * Builds a type library in memory from static description tables, checks what ITypeLib and
 * ITypeInfo report from it, then registers and unregisters it. kData names the library and points
 * to the interface and coclass tables. Each interface points to its members, each method to its
 * parameters, and the coclass lists the interfaces it implements by IID. The first test follows
 * names, member ids, descriptors, documentation and the coclass's source interface. The second
 * writes the registry keys with RegisterTypeLib into a TempRegistry and removes them with
 * UnRegisterTypeLib.
 */
#include <gtest/gtest.h>

#include "com/typelib.h"
#include "registry/registry.h"
#include "temp_registry.h"

namespace {

using qplatform::TypeLibMember;

// The four GUIDs differ only in their first field, which is enough to keep them distinct.
const GUID kLib = {0xA0000001, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}};
const IID kDisp = {0xA0000002, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}};
const IID kEvents = {0xA0000003, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}};
const CLSID kClass = {0xA0000004, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}};

const qplatform::TypeLibParam kConnectParams[] = {{"ip_addr", VT_BSTR}, {"tcp_port", VT_I2}};
// Each member gives a name, member id, kind, type, parameter list with its count, and
// documentation text. Properties come back as variables and methods as functions, so these three
// give one function and two variables.
const TypeLibMember kMembers[] = {
    {"FrameRate", 1, TypeLibMember::Property, VT_I2, nullptr, 0, nullptr},
    {"Connect", 2, TypeLibMember::Method, VT_BOOL, kConnectParams, 2, "connects"},
    {"BackColor", DISPID_BACKCOLOR, TypeLibMember::Property, VT_UI4, nullptr, 0, nullptr},
};
const TypeLibMember kEventMembers[] = {{"onConnect", 1, TypeLibMember::Method, VT_VOID, nullptr, 0, nullptr}};
const qplatform::TypeLibInterface kInterfaces[] = {
    {"_DTest", kDisp, TYPEFLAG_FHIDDEN | TYPEFLAG_FDISPATCHABLE, "Dispatch interface", kMembers, 3},
    {"_DTestEvents", kEvents, TYPEFLAG_FDISPATCHABLE, "Event interface", kEventMembers, 1},
};
// Index 1 is the event interface, marked as the default source; the test reaches it through
// GetImplTypeFlags and GetRefTypeOfImplType.
const qplatform::TypeLibImpl kImpls[] = {{kDisp, IMPLTYPEFLAG_FDEFAULT},
                                         {kEvents, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}};
const qplatform::TypeLibCoclass kCoclasses[] = {
    {"Test", kClass, TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL, "Test Control", kImpls, 2}};
// Version 1 and 2 shape the registry key "1.2", and LIBFLAG_FCONTROL is what the FLAGS key records
// as "2".
const qplatform::TypeLibraryData kData = {"TESTLib", kLib, 1, 2, 0x409, LIBFLAG_FCONTROL, "Test module", "Test.hlp",
                                          kInterfaces, 2, kCoclasses, 1};

// Converts an ANSI literal to the wide string that the OLE name arguments take.
std::u16string W(const char* s) { return qplatform::WideFromAnsi(s); }

TEST(TypeLib, NamesIdsAndClassInformationFromTheData) {
    ITypeLib* lib = nullptr;
    ASSERT_EQ(qplatform::CreateTypeLibFromData(&kData, &lib), S_OK);
    // Three type infos: the two interfaces and the one coclass.
    EXPECT_EQ(lib->GetTypeInfoCount(), 3u);
    ITypeInfo* disp = nullptr;
    ASSERT_EQ(lib->GetTypeInfoOfGuid(kDisp, &disp), S_OK);
    TYPEATTR* ta = nullptr;
    ASSERT_EQ(disp->GetTypeAttr(&ta), S_OK);
    EXPECT_EQ(ta->typekind, TKIND_DISPATCH);
    EXPECT_EQ(ta->cFuncs, 1);
    EXPECT_EQ(ta->cVars, 2);
    EXPECT_EQ(ta->wTypeFlags, TYPEFLAG_FHIDDEN | TYPEFLAG_FDISPATCHABLE);
    disp->ReleaseTypeAttr(ta);

    // The first name is looked up as a member and the rest as its parameters, ignoring case.
    // "connect" gives member id 2, "TCP_PORT" gives 1 and "ip_addr" gives 0, which are the
    // parameters' positions in kConnectParams.
    std::u16string names[] = {W("connect"), W("TCP_PORT"), W("ip_addr")};
    LPOLESTR ptrs[] = {reinterpret_cast<LPOLESTR>(names[0].data()), reinterpret_cast<LPOLESTR>(names[1].data()),
                       reinterpret_cast<LPOLESTR>(names[2].data())};
    MEMBERID ids[3];
    ASSERT_EQ(disp->GetIDsOfNames(ptrs, 3, ids), S_OK);
    EXPECT_EQ(ids[0], 2);
    EXPECT_EQ(ids[1], 1);
    EXPECT_EQ(ids[2], 0);
    std::u16string nope = W("Nope");
    LPOLESTR np = reinterpret_cast<LPOLESTR>(nope.data());
    // A single unknown name fails the whole lookup.
    EXPECT_EQ(disp->GetIDsOfNames(&np, 1, ids), DISP_E_UNKNOWNNAME);

    BSTR got[4];
    UINT n = 0;
    // For member 2 the names come back as declared, the method first and then its two parameters.
    // So n is 3, though the array has room for 4.
    ASSERT_EQ(disp->GetNames(2, got, 4, &n), S_OK);
    ASSERT_EQ(n, 3u);
    EXPECT_EQ(qplatform::AnsiFromBstr(got[0]), "Connect");
    EXPECT_EQ(qplatform::AnsiFromBstr(got[2]), "tcp_port");
    // Each returned BSTR belongs to the caller and is freed here.
    for (UINT i = 0; i < n; ++i) SysFreeString(got[i]);
    FUNCDESC* fd = nullptr;
    // Function index 0 is Connect, the only method; variable index 1 (read below) is BackColor,
    // the second property.
    ASSERT_EQ(disp->GetFuncDesc(0, &fd), S_OK);
    EXPECT_EQ(fd->memid, 2);
    EXPECT_EQ(fd->cParams, 2);
    EXPECT_EQ(fd->lprgelemdescParam[1].vt, VT_I2);
    EXPECT_EQ(fd->elemdescFunc.vt, VT_BOOL);
    disp->ReleaseFuncDesc(fd);
    VARDESC* vd = nullptr;
    ASSERT_EQ(disp->GetVarDesc(1, &vd), S_OK);
    EXPECT_EQ(vd->memid, DISPID_BACKCOLOR);
    disp->ReleaseVarDesc(vd);
    BSTR doc = nullptr;
    // Only the doc-string output is requested; the other outputs are passed as null.
    ASSERT_EQ(disp->GetDocumentation(2, nullptr, &doc, nullptr, nullptr), S_OK);
    EXPECT_EQ(qplatform::AnsiFromBstr(doc), "connects");
    SysFreeString(doc);
    disp->Release();

    // The coclass leads to its default source interface.
    ITypeInfo* cls = nullptr;
    ASSERT_EQ(lib->GetTypeInfoOfGuid(kClass, &cls), S_OK);
    INT flags = 0;
    ASSERT_EQ(cls->GetImplTypeFlags(1, &flags), S_OK);
    EXPECT_EQ(flags, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE);
    HREFTYPE ref = 0;
    ASSERT_EQ(cls->GetRefTypeOfImplType(1, &ref), S_OK);
    ITypeInfo* events = nullptr;
    // The href from the coclass resolves to the event interface's own type info, whose GUID is
    // checked below.
    ASSERT_EQ(cls->GetRefTypeInfo(ref, &events), S_OK);
    cls->Release();
    ASSERT_EQ(events->GetTypeAttr(&ta), S_OK);
    EXPECT_EQ(ta->guid, kEvents);
    events->ReleaseTypeAttr(ta);
    events->Release();
    lib->Release();
}

TEST(TypeLib, RegistrationWritesAndRemovesItsKeys) {
    TempRegistry reg;
    ITypeLib* lib = nullptr;
    ASSERT_EQ(qplatform::CreateTypeLibFromData(&kData, &lib), S_OK);
    std::u16string path = W("/opt/q/libTest.so");
    // No help directory is passed; the HELPDIR later read as "/opt/q" is the directory part of
    // this path.
    ASSERT_EQ(RegisterTypeLib(lib, reinterpret_cast<LPCOLESTR>(path.c_str()), nullptr), S_OK);
    lib->Release();
    // The library's key is its GUID followed by the major.minor version.
    std::string top = "TypeLib\\" + qplatform::GuidToString(kLib) + "\\1.2", v;
    ASSERT_TRUE(qplatform::GetRegistryText(top, nullptr, &v));
    EXPECT_EQ(v, "Test module");
    ASSERT_TRUE(qplatform::GetRegistryText(top + "\\0\\win32", nullptr, &v));
    EXPECT_EQ(v, "/opt/q/libTest.so");
    ASSERT_TRUE(qplatform::GetRegistryText(top + "\\FLAGS", nullptr, &v));
    EXPECT_EQ(v, "2");
    ASSERT_TRUE(qplatform::GetRegistryText(top + "\\HELPDIR", nullptr, &v));
    EXPECT_EQ(v, "/opt/q");
    // Each interface is registered under Interface by its IID, with its name as the default value
    // and its library version under TypeLib.
    std::string iface = "Interface\\" + qplatform::GuidToString(kEvents);
    ASSERT_TRUE(qplatform::GetRegistryText(iface, nullptr, &v));
    EXPECT_EQ(v, "_DTestEvents");
    ASSERT_TRUE(qplatform::GetRegistryText(iface + "\\TypeLib", "Version", &v));
    EXPECT_EQ(v, "1.2");
    // An unrelated interface entry, which unregistering must leave in place.
    qplatform::SetRegistryText("Interface\\{OTHER}\\TypeLib", nullptr, "{SOMETHING-ELSE}");

    // The registered path is no module: finding the library fails cleanly.
    ITypeLib* found = nullptr;
    // Version 1.2 is registered, but the stored path is not a loadable module; version 2.0 was
    // never registered.
    EXPECT_EQ(LoadRegTypeLib(kLib, 1, 2, 0x409, &found), TYPE_E_CANTLOADLIBRARY);
    EXPECT_EQ(LoadRegTypeLib(kLib, 2, 0, 0, &found), TYPE_E_LIBNOTREGISTERED);

    // Removes the GUID's whole TypeLib key together with the library's own Interface entries.
    ASSERT_EQ(UnRegisterTypeLib(kLib, 1, 2, 0), S_OK);
    HKEY h = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, ("TypeLib\\" + qplatform::GuidToString(kLib)).c_str(), 0, 0, &h),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(qplatform::RegistrySubkeys("Interface"), std::vector<std::string>{"{OTHER}"});
    // A second removal finds nothing registered.
    EXPECT_EQ(UnRegisterTypeLib(kLib, 1, 2, 0), TYPE_E_LIBNOTREGISTERED);
}

}  // namespace
