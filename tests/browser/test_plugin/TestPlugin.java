// The test plug-in's class: two natives and one page-side method.
import netscape.plugin.Plugin;

public class TestPlugin extends Plugin {
    public TestPlugin() {
    }

    public native void Say(String a, String b);

    public native boolean Ready(String text);

    public void Note(String text) {
        System.out.println(text);
    }
}
