// A browser host of its own for each test, with a page written to a temporary
// folder, and the status line and the host's reports collected.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "browser.h"
#include "temp_folder.h"

class BrowserFixture : public ::testing::Test {
protected:
    void TearDown() override { b.reset(); }  // before its folder goes

    browser::Browser& Open(const std::string& html, const std::string& plugin,
                           std::vector<std::string> classPath, uint16 version = 9) {
        browser::BrowserOptions o;
        o.pluginPath = plugin;
        o.classPath = std::move(classPath);
        o.version = version;
        o.statusOut = [this](const std::string& line) {
            size_t at = line.find(" status: ");
            statuses.push_back(at == std::string::npos ? line : line.substr(at + 9));
        };
        o.reportOut = [this](const std::string& text) { reports.push_back(text); };
        b = std::make_unique<browser::Browser>(std::move(o));
        std::string page = (dir / "page.html").string();
        std::ofstream(page) << html;
        std::string error;
        EXPECT_TRUE(b->Open(page, &error)) << error;
        return *b;
    }

    bool Saw(const std::string& status) const {
        return std::find(statuses.begin(), statuses.end(), status) != statuses.end();
    }
    bool SawPrefix(const std::string& prefix) const {
        for (const auto& s : statuses)
            if (s.rfind(prefix, 0) == 0) return true;
        return false;
    }

    const TempFolder folder_{"browser"};
    const std::filesystem::path dir = folder_.path();
    std::unique_ptr<browser::Browser> b;
    std::vector<std::string> statuses;  // the status line's texts, without their time stamps
    std::vector<std::string> reports;   // script errors, failed URLs
};
