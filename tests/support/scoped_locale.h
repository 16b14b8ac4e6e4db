// Sets LC_ALL for one test and puts the old value back.
#pragma once

#include <cstdlib>
#include <string>

class ScopedLocale {
public:
    explicit ScopedLocale(const char* value) {
        const char* old = getenv("LC_ALL");
        had_ = old != nullptr;
        old_ = old ? old : "";
        setenv("LC_ALL", value, 1);
    }
    ~ScopedLocale() {
        if (had_)
            setenv("LC_ALL", old_.c_str(), 1);
        else
            unsetenv("LC_ALL");
    }

private:
    bool had_ = false;
    std::string old_;
};
