/*
 * Turns an answers text into replies for the headless desktop, and plays the modeless replies once
 * their dialog appears. LoadAnswers queues each message box, menu, save and modal dialog answer in
 * file order, and each is taken by the next box of its kind, so it must run before the page shows
 * them. Modeless step lists wait in `modeless_` until DialogShown hands the first one to the
 * dialog just shown. That dialog's list goes into `waiting_`, keyed by its window, and a
 * one-millisecond timer on that window plays it later from the message loop.
 */
#include "scripted_desktop.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "desktop/desktop.h"

namespace host {

namespace {

// Set by DialogShown, because the timer callback is a plain function with no object; it points at
// the last desktop that showed a dialog with a modeless answer.
ScriptedDesktop* g_desktop = nullptr;
// The timer id on the dialog's own window, so each dialog has at most one answer timer.
constexpr UINT_PTR kAnswerTimer = 0x5154;

// Accepts only a whole decimal from 0 to 65535 with nothing after it: "12" gives 12, while "12x",
// "-1" and "70000" fail.
bool Number(const std::string& s, int* out) {
    if (s.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (*end || v < 0 || v > 0xFFFF) return false;
    *out = int(v);
    return true;
}

}  // namespace

// words[0] is the command and is skipped. A later word that is neither type: nor press: fails the
// whole list, and so does a line with no steps. "type:" with nothing after it makes a step that
// types nothing.
bool ScriptedDesktop::ParseSteps(const std::vector<std::string>& words, std::vector<Step>* steps) {
    for (size_t i = 1; i < words.size(); ++i) {
        const std::string& w = words[i];
        Step s;
        if (w.rfind("type:", 0) == 0) {
            s.text = w.substr(5);
        } else if (w.rfind("press:", 0) == 0) {
            s.press = true;
            if (!Number(w.substr(6), &s.id)) return false;
        } else {
            return false;
        }
        steps->push_back(s);
    }
    return !steps->empty();
}

// Every line is counted, blank and comment lines too, so the error names the file's own line. The
// first bad line ends the load, and answers queued from earlier lines stay queued.
bool ScriptedDesktop::LoadAnswers(const std::string& text, std::string* error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // A '#' anywhere cuts off the rest of the line. Because words split on whitespace as well,
        // a path or typed text can contain neither '#' nor a space.
        if (size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;
        bool ok = false;
        int n = 0;
        if (w[0] == "messagebox" && w.size() == 2) {
            static const std::map<std::string, int> kButtons = {
                {"OK", IDOK}, {"CANCEL", IDCANCEL}, {"YES", IDYES}, {"NO", IDNO}};
            auto it = kButtons.find(w[1]);
            // Button names are tried first, then a number, so "messagebox 6" answers with button
            // id 6.
            if (it != kButtons.end() || Number(w[1], &n)) {
                QueueMessageBoxAnswer(it != kButtons.end() ? it->second : n);
                ok = true;
            }
        } else if (w[0] == "menu" && w.size() == 2 && Number(w[1], &n)) {
            QueueMenuAnswer(UINT(n));
            ok = true;
        } else if (w[0] == "save" && w.size() == 2) {
            QueueSaveFileAnswer(w[1]);
            ok = true;
        } else if (w[0] == "save-cancel" && w.size() == 1) {
            QueueSaveFileCancel();
            ok = true;
        } else if (w[0] == "dialog" || w[0] == "modeless") {
            std::vector<Step> steps;
            if (ParseSteps(w, &steps)) {
                ok = true;
                if (w[0] == "modeless") {
                    // Modeless steps are kept here rather than queued on the platform, because
                    // they can only be played once the dialog window exists.
                    modeless_.push_back(steps);
                } else {
                    std::vector<qplatform::DialogStep> script;
                    for (const Step& s : steps)
                        script.push_back(s.press ? qplatform::DialogStep::PressButton(s.id)
                                                 : qplatform::DialogStep::TypeText(s.text));
                    QueueDialogScript(std::move(script));
                }
            }
        }
        // The message quotes the line after its comment was removed.
        if (!ok) {
            *error = "answers line " + std::to_string(number) + " is not an answer: " + line;
            return false;
        }
    }
    return true;
}

void ScriptedDesktop::DialogShown(HWND dialog) {
    HeadlessDesktop::DialogShown(dialog);
    // Printed for every dialog, answered or not; the flush keeps this line in order with other
    // output when stdout is piped.
    std::printf("dialog shown\n");
    std::fflush(stdout);
    if (modeless_.empty()) return;
    // Answered from the loop, once whoever showed it has gone on.
    waiting_[dialog] = modeless_.front();
    modeless_.pop_front();
    g_desktop = this;
    SetTimer(dialog, kAnswerTimer, 1, OnAnswerTimer);
}

void ScriptedDesktop::OnAnswerTimer(HWND dialog, UINT, UINT_PTR id, DWORD) {
    // Killed first, so the timer fires once.
    KillTimer(dialog, id);
    if (!g_desktop) return;
    auto it = g_desktop->waiting_.find(dialog);
    if (it == g_desktop->waiting_.end()) return;
    // The steps are moved out and the entry erased before playing. A step that shows another
    // dialog therefore cannot disturb the list being played.
    std::vector<Step> steps = std::move(it->second);
    g_desktop->waiting_.erase(it);
    for (const Step& s : steps) {
        // A press that closes the dialog ends the remaining steps.
        if (!IsWindow(dialog)) break;
        if (s.press)
            g_desktop->PressButton(dialog, s.id);
        else
            g_desktop->TypeText(dialog, s.text);
    }
}

}  // namespace host
