// The registry's store: keys by path below HKEY_CLASSES_ROOT ("" is the root itself,
// levels joined by '\'), each operation one SQLite transaction.
#pragma once

#include <string>
#include <vector>

#include "win/win.h"

namespace qplatform::reg {

LONG CreateKey(const std::string& path, bool* created);
LONG OpenKey(const std::string& path);  // ERROR_SUCCESS when it exists
LONG SetValue(const std::string& path, const std::string& name, DWORD type, const std::string& data);
LONG QueryValue(const std::string& path, const std::string& name, DWORD* type, std::string* data);
LONG DeleteValue(const std::string& path, const std::string& name);
// tree: with everything below it; else refused (ERROR_ACCESS_DENIED) while it has subkeys.
LONG DeleteKey(const std::string& path, bool tree);
// Names of the subkeys, in name order.
LONG EnumKeys(const std::string& path, std::vector<std::string>* names);

}  // namespace qplatform::reg
