// The browser's base class of plug-in objects: the peer is the browser's handle
// of the plug-in instance, the window the page's script window.
package netscape.plugin;

import netscape.javascript.JSObject;

public class Plugin {
    private int peer;
    private JSObject window;

    public Plugin() {
    }

    public int getPeer() {
        return peer;
    }

    public void init() {
    }

    public void destroy() {
    }

    public boolean isActive() {
        return peer != 0;
    }

    public JSObject getWindow() {
        return window;
    }
}
