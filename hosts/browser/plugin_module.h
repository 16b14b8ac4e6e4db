// A plug-in module loaded as a browser loads it: dlopen, the entry points, and
// initialisation with the browser's function table; unloading in reverse.
#pragma once

#include <string>

#include "desktop/resources.h"
#include "npapi/npapi.h"

namespace browser {

class PluginModule {
public:
    PluginModule() = default;
    ~PluginModule();  // shuts down and unloads when still loaded
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    // Loads the module, asks for its entry points and initialises it with the
    // browser's table. False with a message on any failure (the module is unloaded again).
    bool Load(const std::string& path, NPNetscapeFuncs* browserFuncs, std::string* error);
    // NP_Shutdown, then unload.
    void Unload();

    bool Loaded() const { return handle_ != nullptr; }
    const NPPluginFuncs& Funcs() const { return funcs_; }
    NPPluginFuncs& Funcs() { return funcs_; }
    const std::string& Path() const { return path_; }
    // The module's version data, or null when it offers none.
    const qplatform::VersionResource* Version() const { return version_; }
    // The value of one of its version texts ("MIMEType"), empty when missing.
    std::string VersionText(const std::string& key) const;

private:
    void* handle_ = nullptr;
    std::string path_;
    NPPluginFuncs funcs_{};
    NPError (*shutdown_)() = nullptr;
    const qplatform::VersionResource* version_ = nullptr;
};

}  // namespace browser
