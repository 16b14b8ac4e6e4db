// A page script object as the browser hands it to Java.
package netscape.javascript;

public abstract class JSObject {
    public abstract Object eval(String script);

    public abstract Object call(String name, Object[] args);
}
