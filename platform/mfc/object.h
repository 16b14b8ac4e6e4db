// The root of the class library's objects and its run-time class information:
// class names, base classes and dynamic creation.
#pragma once

#include <new>

#include "win/win.h"

class CObject;

// One static record per class; records are compared by address, so each class must have exactly
// one.
struct CRuntimeClass {
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    CObject* (*m_pfnCreateObject)();  // null unless dynamically creatable
    // Returns the base class's record, or null at the root.
    const CRuntimeClass* (*m_pfnGetBaseClass)();

    CObject* CreateObject() const;  // null when not creatable or out of memory
    BOOL IsDerivedFrom(const CRuntimeClass* base) const;
};

class CObject {
public:
    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    BOOL IsKindOf(const CRuntimeClass* cls) const;

    static const CRuntimeClass classCObject;
    // The null here is what ends every IsDerivedFrom walk.
    static const CRuntimeClass* _GetBaseClass() { return nullptr; }

protected:
    // Only derived classes can be constructed, and copying is refused for all of them.
    CObject() = default;
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
};

// RUNTIME_CLASS(CMenu) gives &CMenu::classCMenu, the record DECLARE_DYNAMIC declares.
#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)                      \
public:                                                  \
    static const CRuntimeClass class##class_name;        \
    static const CRuntimeClass* _GetBaseClass();         \
    const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
    DECLARE_DYNAMIC(class_name)       \
    static CObject* CreateObject();

// The record's name is the class name as text and its base function returns the base class's
// record, so IsDerivedFrom walks from the class through its bases to CObject.
#define AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, pfnNew)                           \
    const CRuntimeClass class_name::class##class_name = {#class_name, (int)sizeof(class_name),   \
                                                         pfnNew, &class_name::_GetBaseClass};   \
    const CRuntimeClass* class_name::_GetBaseClass() { return RUNTIME_CLASS(base_class_name); } \
    const CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
    AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, nullptr)

// Uses nothrow new, so CreateObject yields null on out of memory rather than throwing; the class
// needs a default constructor.
#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                          \
    CObject* class_name::CreateObject() { return new (std::nothrow) class_name; } \
    AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, &class_name::CreateObject)
