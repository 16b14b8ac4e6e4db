/*
 * Loads a plug-in shared library with dlopen, looks up its NP_GetEntryPoints, NP_Initialize and
 * NP_Shutdown entries and an optional version entry, then starts it by having it fill funcs_ and
 * handing it the browser's table. Unload calls the stored shutdown entry and closes the library,
 * and the destructor calls Unload. Every failure path in Load closes the library and resets the
 * handles, so Loaded() reports false afterwards.
 */
#include "plugin_module.h"

#include <dlfcn.h>

namespace browser {

PluginModule::~PluginModule() { Unload(); }

bool PluginModule::Load(const std::string& path, NPNetscapeFuncs* browserFuncs, std::string* error) {
    // RTLD_NOW resolves every symbol now, so a missing dependency fails here and not at the first
    // call; RTLD_LOCAL keeps the module's symbols out of lookups made for other libraries.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* e = dlerror();
        *error = "cannot load the plug-in " + path + ": " + (e ? e : "unknown error");
        return false;
    }
    path_ = path;
    using GetEntryPoints = NPError (*)(NPPluginFuncs*);
    using Initialize = NPError (*)(NPNetscapeFuncs*);
    using Shutdown = NPError (*)();
    using GetVersion = const qplatform::VersionResource* (*)();
    auto getEntryPoints = reinterpret_cast<GetEntryPoints>(dlsym(handle_, "NP_GetEntryPoints"));
    auto initialize = reinterpret_cast<Initialize>(dlsym(handle_, "NP_Initialize"));
    shutdown_ = reinterpret_cast<Shutdown>(dlsym(handle_, "NP_Shutdown"));
    // The version entry is optional; without it version_ stays null and VersionText returns empty.
    if (auto getVersion = reinterpret_cast<GetVersion>(dlsym(handle_, "NP_GetVersionResource")))
        version_ = getVersion();
    if (!getEntryPoints || !initialize || !shutdown_) {
        *error = "the plug-in " + path + " lacks the NP_GetEntryPoints, NP_Initialize or NP_Shutdown entry";
        dlclose(handle_);
        handle_ = nullptr;
        shutdown_ = nullptr;
        return false;
    }
    funcs_ = NPPluginFuncs{};
    // The size is set before the call so the plug-in knows how large a table it may fill.
    funcs_.size = sizeof funcs_;
    NPError e = getEntryPoints(&funcs_);
    // NP_Initialize runs only when the entry points came back without error, so the first error is
    // the one reported.
    if (e == NPERR_NO_ERROR) e = initialize(browserFuncs);
    if (e != NPERR_NO_ERROR) {
        *error = "the plug-in " + path + " refused to start (error " + std::to_string(e) + ")";
        // A module that failed to initialise is not shut down; it is only unloaded.
        dlclose(handle_);
        handle_ = nullptr;
        shutdown_ = nullptr;
        version_ = nullptr;
        return false;
    }
    return true;
}

void PluginModule::Unload() {
    if (!handle_) return;
    if (shutdown_) shutdown_();
    dlclose(handle_);
    handle_ = nullptr;
    shutdown_ = nullptr;
    version_ = nullptr;
}

std::string PluginModule::VersionText(const std::string& key) const {
    if (!version_) return {};
    // A linear search; when keys repeat, the first match wins.
    for (size_t i = 0; i < version_->count; ++i)
        if (key == version_->strings[i].key) return version_->strings[i].value;
    return {};
}

}  // namespace browser
