// A page's controls as script globals: each object is a global by its id whose
// properties and methods go through IDispatch by name; the page's handlers
// (<script for="ID" event="onConnect()"> and ID_onConnect functions) get its events.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "hosted_control.h"
#include "page_reader.h"
#include "script_engine.h"

namespace container {

class PageObjects {
public:
    explicit PageObjects(host::ScriptEngine* engine) : engine_(engine) {}

    // Makes the control a global of the page by its id (null when it could not be created).
    void Bind(HostedControl* control, const std::string& id);
    // A <script for=... event=...> element: its code becomes the handler of that event.
    bool AddHandler(const std::string& id, const std::string& event, const std::string& code,
                    const std::string& file, int line);
    // Hands one event to the page's handlers of that object.
    void Fire(const std::string& id, const std::string& event, const std::vector<Value>& args);

private:
    host::ScriptEngine* engine_;
};

}  // namespace container
