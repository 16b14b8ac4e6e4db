// Points the registry at a fresh file of the test's own for the life of the object.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <string>

class TempRegistry {
public:
    TempRegistry() {
        char dir[] = "/tmp/quelix-reg-XXXXXX";
        dir_ = mkdtemp(dir);
        path_ = dir_ + "/registry.db";
        setenv("QUELIX_REGISTRY", path_.c_str(), 1);
    }
    ~TempRegistry() {
        unsetenv("QUELIX_REGISTRY");
        std::string cmd = "rm -rf '" + dir_ + "'";
        if (system(cmd.c_str()) != 0) {}
    }
    const std::string& path() const { return path_; }
    const std::string& dir() const { return dir_; }

private:
    std::string dir_, path_;
};
