// Points the registry at a fresh file of the test's own for the life of the object.
#pragma once

#include <stdlib.h>

#include <string>

#include "temp_folder.h"

class TempRegistry {
public:
    TempRegistry() : folder_("quelix-reg"), path_(folder_.File("registry.db")) {
        setenv("QUELIX_REGISTRY", path_.c_str(), 1);
    }
    ~TempRegistry() { unsetenv("QUELIX_REGISTRY"); }
    const std::string& path() const { return path_; }
    const std::string& dir() const { return folder_.path(); }

private:
    TempFolder folder_;
    std::string path_;
};
