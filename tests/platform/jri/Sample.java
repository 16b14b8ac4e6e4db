// A class for the Java bridge's tests: a field, natives of both result kinds, a
// Java-bodied method and an overload, on top of the browser's plug-in class.
import netscape.plugin.Plugin;

public class Sample extends Plugin {
    public int count;
    public static long big = 1L << 40;  // a two-slot constant in the pool
    public static double ratio = 0.5;

    public Sample() {
    }

    public native void Two(String a, String b);

    public native boolean Check(String text);

    public void Body(String text) {
    }

    public void Body(String a, String b) {
    }
}
