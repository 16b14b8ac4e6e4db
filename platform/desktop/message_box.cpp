#include "desktop/desktop.h"

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    // A NULL caption shows the system's own default, "Error".
    return qplatform::GetDesktop().MessageBox(owner, text ? text : "", caption ? caption : "Error", type);
}
