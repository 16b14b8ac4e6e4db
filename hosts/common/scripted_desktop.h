// The hosts' scripted desktop: answers read from a file (--answers) and everything
// it shows also printed, so a person running a page headless sees the boxes the page
// would have shown.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "reporting_desktop.h"

namespace host {

class ScriptedDesktop : public ReportingDesktop {
public:
    // Reads answers, one a line ('#' starts a comment):
    //   messagebox OK|CANCEL|YES|NO|<button id>   the next message box
    //   menu <command id>                          the next popup menu (0 dismisses it)
    //   save <path>                                the next save dialog saves there
    //   save-cancel                                the next save dialog is cancelled
    //   dialog <step>...                           the next modal dialog
    //   modeless <step>...                         the next modeless dialog, once it is shown
    // where a step is type:TEXT (typed into the focused control) or press:ID
    // (OK is 1, Cancel 2). False with the line that is wrong.
    bool LoadAnswers(const std::string& text, std::string* error);

    void DialogShown(HWND dialog) override;

private:
    struct Step {
        bool press = false;
        std::string text;
        int id = 0;
    };
    static bool ParseSteps(const std::vector<std::string>& words, std::vector<Step>* steps);
    static void OnAnswerTimer(HWND dialog, UINT, UINT_PTR id, DWORD);

    std::deque<std::vector<Step>> modeless_;
    std::map<HWND, std::vector<Step>> waiting_;
};

}  // namespace host
