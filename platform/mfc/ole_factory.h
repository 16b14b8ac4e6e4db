// Class factories of a module: static objects that join the module's list when
// constructed, create objects of a run-time class, and register their class.
#pragma once

#include "com/com.h"
#include "mfc/object.h"

// What a factory can create: an object answering for its interfaces, whose
// reference starts with the factory's QueryInterface.
class CComObjectBase {
public:
    virtual ~CComObjectBase() = default;
    virtual HRESULT InternalQueryInterface(REFIID riid, void** ppv) = 0;
};

class COleObjectFactory : public CObject, public IClassFactory {
public:
    COleObjectFactory(REFCLSID clsid, const CRuntimeClass* pRuntimeClass, BOOL bMultiInstance, LPCSTR lpszProgID);
    ~COleObjectFactory() override;

    // Writes (TRUE) or removes (FALSE) the class's registration; the base does nothing.
    virtual BOOL UpdateRegistry(BOOL bRegister);
    // Each factory of the module in turn; FALSE at the first that fails.
    static BOOL UpdateRegistryAll(BOOL bRegister = TRUE);

    REFCLSID GetClassID() const { return m_clsid; }
    LPCSTR m_lpszProgID;

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return 1; }  // static objects: never freed through references
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) override;
    HRESULT LockServer(BOOL fLock) override;

    static COleObjectFactory* FindFactory(REFCLSID clsid);

protected:
    CLSID m_clsid;
    const CRuntimeClass* m_pRuntimeClass;
    COleObjectFactory* m_pNextFactory = nullptr;
};

// The control-aware form is the same object here.
typedef COleObjectFactory COleObjectFactoryEx;

// Declares the class's factory object (class_name::factory, with its own
// UpdateRegistry) and class identifier (class_name::guid); GetClassID answers it.
#define DECLARE_OLECREATE_EX(class_name)                                                        \
public:                                                                                         \
    class class_name##Factory : public COleObjectFactoryEx {                                   \
    public:                                                                                     \
        class_name##Factory(REFCLSID clsid, const CRuntimeClass* pRuntimeClass, BOOL bMulti,   \
                            LPCSTR lpszProgID)                                                 \
            : COleObjectFactoryEx(clsid, pRuntimeClass, bMulti, lpszProgID) {}                 \
        BOOL UpdateRegistry(BOOL bRegister) override;                                           \
    };                                                                                          \
    static class_name##Factory factory;                                                         \
    static const GUID guid;                                                                     \
    HRESULT GetClassID(LPCLSID pclsid) override;

#define IMPLEMENT_OLECREATE_EX(class_name, external_name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
    const GUID class_name::guid = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}};                     \
    class_name::class_name##Factory class_name::factory(class_name::guid, RUNTIME_CLASS(class_name), \
                                                        FALSE, external_name);                       \
    HRESULT class_name::GetClassID(LPCLSID pclsid) {                                                 \
        if (!pclsid) return E_POINTER;                                                               \
        *pclsid = guid;                                                                              \
        return NOERROR;                                                                              \
    }

// The module's exports answer through these.
HRESULT AfxDllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv);
HRESULT AfxDllCanUnloadNow();

// ---- registration helpers ----
#define afxRegDefault 0x0000
#define afxRegInsertable 0x0001
#define afxRegApartmentThreading 0x0002

// The control's class keys: type name (string idTypeName), InprocServer32 with
// "ThreadingModel", ProgID both ways, "Control", "ToolboxBitmap32", "MiscStatus" with
// its "1", "TypeLib", "Version", and "Insertable" when asked.
BOOL AfxOleRegisterControlClass(HINSTANCE hInstance, REFCLSID clsid, LPCSTR pszProgID, UINT idTypeName,
                                UINT idBitmap, int nRegFlags, DWORD dwMiscStatus, REFGUID tlid, WORD wVerMajor,
                                WORD wVerMinor);
BOOL AfxOleRegisterPropertyPageClass(HINSTANCE hInstance, REFCLSID clsid, UINT idTypeName, int nRegFlags = 0);
// Removes the class key and, when given, the ProgID key, with everything below them.
BOOL AfxOleUnregisterClass(REFCLSID clsid, LPCSTR pszProgID);
// The module's TYPELIB 1, registered with the module's path.
BOOL AfxOleRegisterTypeLib(HINSTANCE hInstance, REFGUID tlid, LPCSTR pszFileName = nullptr,
                           LPCSTR pszHelpDir = nullptr);
BOOL AfxOleUnregisterTypeLib(REFGUID tlid, WORD wVerMajor = 0, WORD wVerMinor = 0, LCID lcid = 0);
