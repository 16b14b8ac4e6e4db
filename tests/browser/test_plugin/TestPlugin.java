// The test plug-in's class: three natives and one page-side method.
import netscape.plugin.Plugin;

public class TestPlugin extends Plugin {
    public TestPlugin() {
    }

    public native void Say(String a, String b);

    public native boolean Ready(String text);

    public native void Resize(String width, String height);

    public void Note(String text) {
        System.out.println(text);
    }
}
