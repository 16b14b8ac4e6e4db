/*
 * Answers every message box as the scripted headless desktop does, then prints its caption, text
 * and answer and flushes stdout at once.
 */
#include "reporting_desktop.h"

#include <cstdio>

namespace host {

int ReportingDesktop::MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
    const int answer = HeadlessDesktop::MessageBox(owner, text, caption, type);
    std::printf("message box: %s: %s (answered %d)\n", caption.c_str(), text.c_str(), answer);
    std::fflush(stdout);
    return answer;
}

}  // namespace host
