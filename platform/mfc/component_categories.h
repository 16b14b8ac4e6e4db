// Component categories of a control module's self-registration, each step through a
// fresh categories manager that is released afterwards.
#pragma once

#include "com/comcat.h"

// Creates the category with its description (locale 0x0409, at most 127 characters).
HRESULT AddComponentCategory(const CATID& catid, const OLECHAR* description);
HRESULT AddClassToCategory(REFCLSID clsid, const CATID& catid);
// The category itself stays registered.
HRESULT RemoveClassFromCategory(REFCLSID clsid, const CATID& catid);
