// The plug-in's class on the page side: scripts call these methods on the EMBED
// element; the natives are the plug-in module's.
import netscape.javascript.JSObject;
import netscape.plugin.Plugin;

public class QuelixPlugin extends Plugin {
    public QuelixPlugin() {
    }

    public native void Connect(String host, String port);

    public native void ConnectVtx(String relayHost, String relayPort, String cameraHost, String cameraPort,
                                  String camera);

    public native void ControlPTZ(String command, String value);

    public native void ControlPTZ2(String a, String b, String c, String d, String e);

    public native void ControlQBOX(String enable, String left, String top, String right, String bottom,
                                   String ambient);

    public native void Disconnect();

    public native void Height(String value);

    public native void Play();

    public native void PrintToStdout(String text);

    public native boolean SaveImage(String path);

    public native void SetAuthInfo(String user, String password);

    public native void SetFixedWinSize(String width, String height);

    public native void SetFrameRate(String rate);

    public native void SetGrayMode(String on);

    public native void SetImageExpand(String factor);

    public native void SetImageQuality(String level);

    public native void SetImageResolution(String code);

    public native void SetProgressiveMode(String on);

    public native void SetSingleShotMode(String on);

    public native void SetVCFactor(String begin, String end);

    public native void SetVideoSource(String camera);

    public native void ShowText(String value);

    public native void Stop();

    public native void Width(String value);

    // Runs a script in the page's window.
    public void EvalWindowJSObject(String script) {
        JSObject window = getWindow();
        if (window != null) {
            window.eval(script);
        }
    }

    public void PrintImageInfo(String info) {
        System.out.println(info);
    }

    public void PrintToJavaConsole(String text) {
        System.out.println(text);
    }
}
