// Netscape plug-in interface: the records, tables and constants that pass
// between a browser and a plug-in module. Windows are the platform's windows.
#pragma once

#include <cstdint>

#include "npapi/jritypes.h"
#include "win/win.h"

typedef uint16_t uint16;
typedef int16_t int16;
typedef uint32_t uint32;
typedef int32_t int32;

typedef unsigned char NPBool;
typedef int16 NPError;
typedef int16 NPReason;
typedef char* NPMIMEType;

// The version a plug-in built on this interface reports: major 0, minor 9.
#define NP_VERSION_MAJOR 0
#define NP_VERSION_MINOR 9

// ---- error codes ----
#define NPERR_NO_ERROR 0
#define NPERR_GENERIC_ERROR 1
#define NPERR_INVALID_INSTANCE_ERROR 2
#define NPERR_INVALID_FUNCTABLE_ERROR 3
#define NPERR_OUT_OF_MEMORY_ERROR 5
#define NPERR_INVALID_PLUGIN_ERROR 6
#define NPERR_INCOMPATIBLE_VERSION_ERROR 8

// ---- display modes (NPP_New, NPPrint) ----
#define NP_EMBED 1
#define NP_FULL 2

// ---- stream types ----
#define NP_NORMAL 1

// One plug-in instance as the browser knows it.
struct NPP_t {
    void* pdata;  // the plug-in's instance object
    void* ndata;  // the browser's own
};
typedef NPP_t* NPP;

struct NPStream {
    void* pdata;  // the plug-in's stream object
    void* ndata;  // the browser's own
    const char* url;
    uint32 end;  // total length, 0 when the browser does not know it
    uint32 lastmodified;
    void* notifyData;
};

struct NPByteRange {
    int32 offset;
    uint32 length;
    NPByteRange* next;
};

struct NPSavedData {
    int32 len;
    void* buf;
};

struct NPWindow {
    HWND window;
    int32 x;
    int32 y;
    uint32 width;
    uint32 height;
};

struct NPFullPrint {
    NPBool pluginPrinted;  // set by the plug-in: it printed the page itself
    NPBool printOne;
    void* platformPrint;
};

struct NPEmbedPrint {
    NPWindow window;
    void* platformPrint;
};

struct NPPrint {
    uint16 mode;  // NP_FULL or NP_EMBED
    union {
        NPFullPrint fullPrint;
        NPEmbedPrint embedPrint;
    } print;
};

// The plug-in's entry points, filled in by the module for the browser.
struct NPPluginFuncs {
    uint16 size;
    uint16 version;  // major in the high byte, minor in the low byte
    NPError (*newp)(NPMIMEType type, NPP instance, uint16 mode, int16 argc, char* argn[],
                    char* argv[], NPSavedData* saved);
    NPError (*destroy)(NPP instance, NPSavedData** save);
    NPError (*setwindow)(NPP instance, NPWindow* window);
    NPError (*newstream)(NPP instance, NPMIMEType type, NPStream* stream, NPBool seekable,
                         uint16* stype);
    NPError (*destroystream)(NPP instance, NPStream* stream, NPReason reason);
    void (*asfile)(NPP instance, NPStream* stream, const char* fname);
    int32 (*writeready)(NPP instance, NPStream* stream);
    int32 (*write)(NPP instance, NPStream* stream, int32 offset, int32 len, void* buffer);
    void (*print)(NPP instance, NPPrint* platformPrint);
    int16 (*event)(NPP instance, void* event);
    void (*urlnotify)(NPP instance, const char* url, NPReason reason, void* notifyData);
    jref javaClass;
};

// The browser's services, handed to the module once at start-up.
struct NPNetscapeFuncs {
    uint16 size;
    uint16 version;  // major in the high byte, minor in the low byte
    NPError (*geturl)(NPP instance, const char* url, const char* target);
    NPError (*posturl)(NPP instance, const char* url, const char* target, uint32 len,
                       const char* buf, NPBool file);
    NPError (*requestread)(NPStream* stream, NPByteRange* rangeList);
    NPError (*newstream)(NPP instance, NPMIMEType type, const char* target, NPStream** stream);
    int32 (*write)(NPP instance, NPStream* stream, int32 len, void* buffer);
    NPError (*destroystream)(NPP instance, NPStream* stream, NPReason reason);
    void (*status)(NPP instance, const char* message);
    const char* (*uagent)(NPP instance);
    void* (*memalloc)(uint32 size);
    void (*memfree)(void* ptr);
    void (*reloadplugins)(NPBool reloadPages);
    JRIEnv* (*getJavaEnv)();
    jref (*getJavaPeer)(NPP instance);
    NPError (*geturlnotify)(NPP instance, const char* url, const char* target, void* notifyData);
    NPError (*posturlnotify)(NPP instance, const char* url, const char* target, uint32 len,
                             const char* buf, NPBool file, void* notifyData);
};
