// The program's command line.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "jpeg_file.h"
#include "settings.h"

namespace camtest {
namespace {

using camserver::ParseSettings;
using camserver::Settings;

// Writes content to name in the test folder and returns the path; the temporary ofstream is
// flushed and closed at the end of the statement, before the path is used.
std::string TempFile(const std::string& name, const std::string& content) {
    const std::string path = camtest::TestFolder().File(name);
    std::ofstream(path) << content;
    return path;
}

TEST(Settings, ReadsEverySetting) {
    // The PIN ends in "\n" and the password in "\r\n", and both are expected back without them.
    const std::string pin = TempFile("camserver_pin", "4711\n");
    const std::string password = TempFile("camserver_password", "s3cret\r\n");
    // A wide and a tall gray JPEG are given as two --image settings, and their order must be kept.
    const std::string a = WriteGrayJpeg(16, 8, "camserver_a").string();
    const std::string b = WriteGrayJpeg(8, 16, "camserver_b").string();
    Settings s;
    // help starts true, so the parse has to clear it when --help is absent.
    bool help = true;
    std::string error;
    // --version-byte takes hex ("0x20"), --white-text sets textColor to 1, the caption keeps its
    // entity text as written, and --status server-full becomes 0x02.
    ASSERT_TRUE(ParseSettings({"--port", "0", "--version-byte", "0x20", "--pal", "--no-vitc", "--rotation", "2",
                               "--channel", "7", "--no-pantilt", "--no-zoom", "--pin-file", pin, "--quality", "9",
                               "--focus", "0", "--ambient", "1", "--overlay", "3", "--white-text", "--caption",
                               "A&#65;", "--auth-user", "op", "--auth-password-file", password, "--ask-login",
                               "--report-changes", "--no-video-right", "--no-ptz-right", "--status", "server-full", "--ptz-form",
                               "long", "--ptz-wait", "5", "--verbose", "--image", a, "--image", b},
                              &s, &help, &error))
        << error;
    EXPECT_FALSE(help);
    EXPECT_EQ(s.port, 0);
    EXPECT_EQ(s.version, 0x20);
    EXPECT_TRUE(s.pal && !s.vitc && s.noPanTilt && s.noZoom && s.noVideoRight && s.noPtzRight && s.verbose);
    EXPECT_TRUE(s.askLogin && s.reportChanges);
    EXPECT_EQ(s.rotation, 2);
    EXPECT_EQ(s.channel, 7);
    EXPECT_EQ(s.pin, "4711");
    EXPECT_EQ(s.quality, 9);
    EXPECT_EQ(s.focus, 0);
    EXPECT_EQ(s.ambient, 1);
    EXPECT_EQ(s.overlayFlags, 3);
    EXPECT_EQ(s.textColor, 1);
    EXPECT_EQ(s.caption, "A&#65;");
    EXPECT_EQ(s.authUser, "op");
    EXPECT_EQ(s.authPassword, "s3cret");
    EXPECT_EQ(s.status, 0x02);
    EXPECT_EQ(s.ptzForm, camserver::PtzForm::kLong);
    EXPECT_EQ(s.ptzWaitMs, 5);
    EXPECT_EQ(s.images, (std::vector<std::string>{a, b}));
}

TEST(Settings, DefaultsHaveNoAccountAndNoPin) {
    Settings s;
    bool help;
    std::string error;
    ASSERT_TRUE(ParseSettings({}, &s, &help, &error));
    EXPECT_EQ(s.port, 8839);
    EXPECT_EQ(s.version, 0x12);
    // authUser and pin convert to false when not given, while authPassword is simply empty.
    EXPECT_FALSE(s.authUser);
    EXPECT_TRUE(s.authPassword.empty());
    EXPECT_FALSE(s.askLogin || s.reportChanges);
    EXPECT_FALSE(s.pin);
}

TEST(Settings, HelpIsAskedFor) {
    Settings s;
    bool help = false;
    std::string error;
    // --help after another setting still gives a true result, with help set so that the caller
    // decides what to print.
    ASSERT_TRUE(ParseSettings({"--pal", "--help"}, &s, &help, &error));
    EXPECT_TRUE(help);
}

// Each case holds a list of arguments and a fragment that must appear in the error message.
struct BadCase {
    std::vector<std::string> args;
    const char* expected;  // part of the message
};

TEST(Settings, RefusesBadInputWithAMessage) {
    // A 12-digit PIN is outside the allowed 1 to 11; the same file is also used as a password file
    // given without --auth-user.
    const std::string longPin = TempFile("camserver_longpin", "123456789012\n");
    const std::string notJpeg = TempFile("camserver_notjpeg", "GIF89a");
    // 8193 pixels is one over the 8192 limit named in the expected message.
    const std::string wide = WriteGrayJpeg(8193, 8, "camserver_wide").string();
    // The test folder itself is passed where a file is expected.
    const std::string folder = camtest::TestFolder().path();
    // Each case is parsed alone; --listen is refused as unknown because the address the server
    // binds to is not a setting.
    const BadCase cases[] = {
        {{"--port"}, "needs a value"},
        {{"--port", "65536"}, "0 to 65535"},
        {{"--port", "12ab"}, "not \"12ab\""},
        {{"--version-byte", "256"}, "0 to 255"},
        {{"--rotation", "4"}, "0 to 3"},
        {{"--channel", "-1"}, "0 to 7"},
        {{"--quality", "10"}, "0 to 9"},
        {{"--ambient", "0"}, "1 to 5"},
        {{"--status", "busy"}, "unknown status"},
        {{"--ptz-form", "medium"}, "auto, short or long"},
        {{"--pin-file", "/nonexistent/pin"}, "cannot read the PIN file /nonexistent/pin: no such file"},
        {{"--pin-file", folder}, "it is a folder"},
        {{"--auth-user", "op", "--auth-password-file", folder}, "cannot read the password file"},
        {{"--image", "/nonexistent/a.jpg"}, "cannot read the JPEG file /nonexistent/a.jpg: no such file"},
        {{"--image", folder}, "it is a folder"},
        {{"--image", notJpeg}, "is not a JPEG file"},
        {{"--image", wide}, "is larger than 8192 pixels (8193 x 8)"},
        {{"--pin-file", longPin}, "1 to 11"},
        {{"--auth-password-file", longPin}, "needs --auth-user"},
        {{"--caption", std::string(129, 'x')}, "128 bytes"},
        {{"--listen", "0.0.0.0"}, "unknown setting"},
    };
    // A fresh Settings for each case keeps one case's values from carrying into the next, and
    // failures are labelled by their first argument.
    for (const BadCase& c : cases) {
        Settings s;
        bool help;
        std::string error;
        EXPECT_FALSE(ParseSettings(c.args, &s, &help, &error)) << c.args[0];
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.args[0] << ": " << error;
    }
}

TEST(Settings, HelpDescribesEverySetting) {
    for (const char* name : {"--port", "--version-byte", "--pal", "--no-vitc", "--rotation", "--channel",
                             "--no-pantilt", "--no-zoom", "--pin-file", "--image", "--quality", "--focus",
                             "--ambient", "--overlay", "--white-text", "--caption", "--auth-user",
                             "--auth-password-file", "--ask-login", "--report-changes", "--no-video-right", "--no-ptz-right", "--status",
                             "--ptz-form", "--ptz-wait", "--verbose", "--help"}) {
        // Each option name only has to occur somewhere in HelpText().
        EXPECT_NE(std::string(camserver::HelpText()).find(name), std::string::npos) << name;
    }
}

}  // namespace
}  // namespace camtest
