// What the files of the component layer share among themselves.
#pragma once

#include "com/com.h"

namespace qplatform {

// The platform's own classes, set up with the run time's table.
IClassFactory* CategoriesManagerFactory();

}  // namespace qplatform
