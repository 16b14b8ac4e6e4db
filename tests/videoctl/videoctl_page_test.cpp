// The video control in the control container, as a page uses it: registration,
// live frames from the simulator painted into the page after Connect and Play from
// the page's script, onConnect reaching the script, two controls on one page.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "audio_service.h"
#include "camserver.h"
#include "control_fixture.h"
#include "host_process.h"
#include "loopback_http.h"
#include "played_capture.h"
#include "registry/registry.h"
#include "temp_registry.h"

namespace {

// Drives the control container as a separate process against a temporary registry, with a camera
// simulator started for each test, and checks what pages built around the video control print and
// paint. Container() builds the command line and can put a fault shim under it, and Page() and
// Object() write the HTML that the container loads. The tests read the results in three ways:
// registry keys through Key() and KeyExists(), console lines in the run's output, and pixels of
// the headless snapshot through PngPixels(). Each pixel check samples points relative to the
// control's placement at (8, 8) on the page.
constexpr char kClsid[] = "{21D12AA8-CD71-4584-A4C5-021CA6A65F1C}";

// env: "NAME=1" to run the container with the fault shim and that fault (faults), or
// the environment it runs in (no faults).
CommandRun Container(const std::string& args, const std::string& dir, const std::string& env = "", bool faults = true) {
    const std::string errFile = dir + "/stderr.txt";
    // Under the sanitizers their runtime must not insist on coming first.
    const char* asan = getenv("ASAN_OPTIONS");
    // Keeps any sanitizer options the suite already has and appends one more: "detect_leaks=0"
    // becomes "detect_leaks=0:verify_asan_link_order=0", and an unset or empty variable gives just
    // "verify_asan_link_order=0".
    const std::string asanOptions = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "verify_asan_link_order=0";
    // An empty env adds no prefix at all, so no shim is preloaded even when faults is true. With
    // faults false the variables are set but the shim is not preloaded, and only the faulted form
    // carries the sanitizer options.
    const std::string prefix = env.empty() ? ""
                               : !faults   ? "env " + env + " "
                                           : "env ASAN_OPTIONS=" + asanOptions + " LD_PRELOAD=" +
                                                 std::string(FAULT_SHIM_PATH) + " " + env + " ";
    // The container's standard error goes to a file in the test's directory, which RunCommandLine
    // reads back as the run's err text.
    return RunCommandLine(prefix + std::string(CONTAINER_PATH) + " " + args, errFile);
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string Key(const std::string& k, const char* name = nullptr) {
    // Starts with a marker that no expected value equals, so a key or value that cannot be read
    // fails the comparison instead of matching an empty string.
    std::string v = "<missing>";
    qplatform::GetRegistryText(k, name, &v);
    return v;
}

bool KeyExists(const std::string& k) {
    HKEY h = nullptr;
    // Paths are relative to HKEY_CLASSES_ROOT, so "CLSID\\{...}" names a class key under it; any
    // failure to open counts as absent.
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, k.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
    RegCloseKey(h);
    return true;
}

// Red, green and blue of pixels of a PNG file, read by an independent reader.
struct Rgb {
    // -1 marks a channel that was never parsed, so comparisons on a missing point fail instead of
    // reading as black.
    int r = -1, g = -1, b = -1;
};
// Asks the external converter for every point in one run. Each point's answer is parsed from the
// next '(' onward, so the result can hold fewer entries than there are points, and the callers
// check its size before indexing.
std::vector<Rgb> PngPixels(const std::string& file, const std::vector<std::pair<int, int>>& points) {
    std::string format;
    // For point (48, 208) this adds "%[pixel:p{48,208}];". The ';' separators are what the parser
    // below steps over, one point at a time.
    for (const auto& [x, y] : points) format += "%[pixel:p{" + std::to_string(x) + "," + std::to_string(y) + "}];";
    const std::string cmd = "/usr/bin/convert " + file + " -colorspace sRGB -format '" + format + "' info: 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    std::string text;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    pclose(p);
    std::vector<Rgb> out;
    size_t at = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        Rgb c;
        const size_t open = text.find('(', at);
        if (open == std::string::npos) break;
        // If fewer than three numbers follow the '(', the unread channels keep their -1.
        std::sscanf(text.c_str() + open, "(%d,%d,%d", &c.r, &c.g, &c.b);
        out.push_back(c);
        // Moves the search past this point's entry so the next '(' found belongs to the next
        // point.
        at = text.find(';', open);
        if (at == std::string::npos) break;
    }
    return out;
}

class VideoControlPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        camserver::Settings settings;
        // Port 0 lets the simulator take whatever port it is given, and the tests read that port
        // back through Port() when they build pages.
        settings.port = 0;
        server_ = std::make_unique<camserver::CamServer>(settings);
        std::string error;
        // An assertion failing here stops the test before its body runs, so no page is ever
        // pointed at a server that did not start.
        ASSERT_TRUE(server_->Start(&error)) << error;
    }
    void TearDown() override { server_->Stop(); }

    CommandRun Register() { return Container(std::string("register ") + QUELIX_PATH, reg_.dir()); }
    std::string Page(const std::string& body) {
        const std::string path = reg_.dir() + "/page.html";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is returned.
        std::ofstream(path) << "<!DOCTYPE html><html><head><title>Camera</title></head><body>" << body
                            << "</body></html>";
        return path;
    }
    std::string Object(const std::string& id, const std::string& params = "") const {
        // The class ID with its braces is 38 characters, and substr(1, 36) drops the braces
        // because the object tag's "clsid:" form takes the bare GUID.
        return "<object id=\"" + id + "\" classid=\"clsid:" + std::string(kClsid).substr(1, 36) +
               "\" width=\"360\" height=\"243\">" + params + "</object>";
    }
    // The simulator's port as the control's short parameter takes it: above 32767, negative.
    std::string Port() const { return std::to_string(static_cast<int16_t>(server_->Port())); }

    // The temporary registry's directory holds every page, snapshot and stderr file, and the
    // container runs against that registry.
    TempRegistry reg_;
    std::unique_ptr<camserver::CamServer> server_;
};

// Registers the module, checks each key it should write, then unregisters it. The class, ProgID,
// type library, interface and property-page keys must all be removed, while the MIME type and
// extension mapping stay behind.
TEST_F(VideoControlPageTest, RegistrationWritesTheClassesMimeTypeAndCategoriesAndUnregistrationKeepsTheMimeType) {
    CommandRun r = Register();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "DllRegisterServer: 0x00000000 (S_OK)\n");
    const std::string cls = std::string("CLSID\\") + kClsid;
    EXPECT_EQ(Key(cls), "Delvano Server Control");
    EXPECT_EQ(Key(cls + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(Key(cls + "\\ProgID"), "QUELIX.QuelixCtrl.1");
    EXPECT_EQ(Key("QUELIX.QuelixCtrl.1\\CLSID"), kClsid);
    EXPECT_EQ(Key(cls + "\\MiscStatus\\1"), "131473");
    EXPECT_EQ(Key(cls + "\\Version"), "1.2");
    EXPECT_TRUE(KeyExists(cls + "\\Control"));
    EXPECT_TRUE(KeyExists(cls + "\\EnableFullPage\\.qlx"));
    // A second class, registered alongside the control, whose default value is the property page's
    // name.
    EXPECT_EQ(Key("CLSID\\{43FF49E5-FE65-4814-B307-A8C527DB36A9}"), "Delvano Server Property Page");
    EXPECT_EQ(Key("MIME\\DataBase\\Content Type\\application/x-quelix", "Extension"), ".qlx");
    EXPECT_EQ(Key("MIME\\DataBase\\Content Type\\application/x-quelix", "CLSID"), kClsid);
    EXPECT_EQ(Key(".qlx", "Content Type"), "application/x-quelix");
    const std::string scripting = "{7DD95801-9882-11CF-9FA9-00AA006C42C4}";
    const std::string initializing = "{7DD95802-9882-11CF-9FA9-00AA006C42C4}";
    EXPECT_EQ(Key("Component Categories\\" + scripting, "409"), "Controls safely scriptable!");
    EXPECT_EQ(Key("Component Categories\\" + initializing, "409"),
              "Controls safely initializable from persistent data!");
    EXPECT_TRUE(KeyExists(cls + "\\Implemented Categories\\" + scripting));
    EXPECT_TRUE(KeyExists(cls + "\\Implemented Categories\\" + initializing));
    // The type library and its two interfaces.
    const std::string libId = "{3600CDA9-85D5-44F9-85A4-73FBB5F774B7}";
    const std::string typeLib = "TypeLib\\" + libId;
    const std::string interfaces[] = {"Interface\\{579BB64C-6006-4E08-84AB-5414DDB28911}",   // _DQuelix
                                      "Interface\\{D61244E2-1A41-4328-948F-F62A59E2C87E}"};  // _DQuelixEvents
    EXPECT_TRUE(KeyExists(typeLib + "\\1.2"));
    EXPECT_EQ(Key(cls + "\\TypeLib"), libId);
    for (const std::string& key : interfaces) EXPECT_TRUE(KeyExists(key)) << key;

    r = Container(std::string("unregister ") + QUELIX_PATH, reg_.dir());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "DllUnregisterServer: 0x00000000 (S_OK)\n");
    EXPECT_FALSE(KeyExists(cls));
    EXPECT_FALSE(KeyExists("QUELIX.QuelixCtrl.1"));
    EXPECT_FALSE(KeyExists(typeLib));
    for (const std::string& key : interfaces) EXPECT_FALSE(KeyExists(key)) << key;
    EXPECT_FALSE(KeyExists("CLSID\\{43FF49E5-FE65-4814-B307-A8C527DB36A9}")) << "the property page";
    // These two keys are checked again after unregistration because they are expected to outlive
    // it.
    EXPECT_EQ(Key("MIME\\DataBase\\Content Type\\application/x-quelix", "Extension"), ".qlx");
    EXPECT_EQ(Key(".qlx", "Content Type"), "application/x-quelix");
}

TEST_F(VideoControlPageTest, AnUnopenableClassKeyIsReportedAndRegistrationStillSucceeds) {
    // The shim refuses to open the class key when QX_REFUSE_CLASS_KEY is set. Registration reports
    // a message box but still returns S_OK.
    const CommandRun r = Container(std::string("register ") + QUELIX_PATH, reg_.dir(), "QX_REFUSE_CLASS_KEY=1");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "messagebox Registration Error: Cannot register player for mime type\n"
              "DllRegisterServer: 0x00000000 (S_OK)\n");
    const std::string cls = std::string("CLSID\\") + kClsid;
    EXPECT_EQ(Key("MIME\\DataBase\\Content Type\\application/x-quelix", "Extension"), ".qlx");
    EXPECT_EQ(Key(".qlx", "Content Type"), "application/x-quelix");
    // Only the full-page entry under the refused key is missing, while the category entries under
    // the same class are still written.
    EXPECT_FALSE(KeyExists(cls + "\\EnableFullPage\\.qlx"));
    EXPECT_TRUE(KeyExists(cls + "\\Implemented Categories\\{7DD95801-9882-11CF-9FA9-00AA006C42C4}"));
    EXPECT_TRUE(KeyExists(cls + "\\Implemented Categories\\{7DD95802-9882-11CF-9FA9-00AA006C42C4}"));
}

TEST_F(VideoControlPageTest, TheModuleDoesNotLoadWhenWindowsSocketsCannotStart) {
    // With the socket start-up refused, the container exits with status 1 and the module writes no
    // class key at all.
    const CommandRun r = Container(std::string("register ") + QUELIX_PATH, reg_.dir(), "QX_REFUSE_WINSOCK=1");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, "its initialisation failed")) << r.err;
    EXPECT_FALSE(KeyExists(std::string("CLSID\\") + kClsid));
}

TEST_F(VideoControlPageTest, ThePageConnectsPlaysAndShowsLiveFramesWithOnConnectHandled) {
    ASSERT_EQ(Register().status, 0);
    const std::string page = Page(
        Object("Cam", "<param name=\"ShowText\" value=\"1\"><param name=\"ClientPullingDelay\" value=\"0\">"
                      "<param name=\"SRC\" value=\"\">") +
        "<script for=\"Cam\" event=\"onConnect()\">console.log('onConnect ' + Cam.GetStatusMsg()); Cam.Play();</script>"
        "<script>\n"
        "console.log('showtext ' + Cam.ShowText + ' resolution ' + Cam.ImgResolution);\n"
        "console.log('connect ' + Cam.Connect('127.0.0.1', " + Port() + "));\n"
        "setTimeout(function () { console.log('vitc ' + Cam.GetVITCMsg()); }, 5000);\n"
        "</script>");
    const std::string shot = reg_.dir() + "/shot.png";
    // Generous: the suite runs beside others and under the sanitizers.
    CommandRun r = Container("--seconds 6 --headless --snapshot " + shot + " " + page, reg_.dir());
    EXPECT_EQ(r.status, 0) << r.err;
    // The printed values are the ShowText param as set and ImgResolution as the control reports it
    // by default.
    EXPECT_TRUE(Has(r.out, "showtext 1 resolution 2")) << r.out;
    EXPECT_TRUE(Has(r.out, "connect true")) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, "event Cam.onConnect()")) << r.out;
    EXPECT_TRUE(Has(r.out, "onConnect Set Video Source")) << r.out;
    // The first Connect of a new control turns the overlay on: a time stamp and the channel.
    EXPECT_TRUE(Has(r.out, "vitc ")) << r.out;
    // Rules out an empty VITC message, which would print as "vitc " followed directly by the
    // newline.
    EXPECT_FALSE(Has(r.out, "vitc \n")) << r.out;
    EXPECT_FALSE(Has(r.err, "did not unload")) << r.err;
    // More than three requests shows that the control kept asking the simulator for data after
    // connecting.
    EXPECT_GT(server_->Requests().size(), 3u);

    // The simulator's pattern: blue rises to the right, green to the top, over the
    // control's 360 x 243 picture at (8, 8) of the page.
    const std::vector<Rgb> px = PngPixels(shot, {{8 + 40, 8 + 200}, {8 + 320, 8 + 200}, {8 + 40, 8 + 60}});
    ASSERT_EQ(px.size(), 3u) << "no snapshot pixels";
    EXPECT_GT(px[1].b - px[0].b, 40) << "blue rises to the right";
    EXPECT_GT(px[2].g - px[0].g, 40) << "green rises to the top";
}

TEST_F(VideoControlPageTest, ThePageShowsUrlImagesPulledFromALoopbackServerAndHearsTheReadyState) {
    ASSERT_EQ(Register().status, 0);
    LoopbackHttp http;
    // Serves one stored frame with the control's MIME type. The pixel checks below expect a mostly
    // red picture at the control's centre.
    http.Set("/cam/still.qlx", {200, videoctl_test::StoredFrame(230, 20, 20), "application/x-quelix"});
    const std::string page = Page(
        Object("Cam", "<param name=\"SRC\" value=\"" + http.Url("/cam/still.qlx") +
                          "\"><param name=\"ClientPullingDelay\" value=\"500\">") +
        "<script for=\"Cam\" event=\"ReadyStateChange(state)\">console.log('ready ' + state);</script>"
        "<script>setTimeout(function () { console.log('path ' + Cam.ImagePath); }, 2500);</script>");
    const std::string shot = reg_.dir() + "/url.png";
    CommandRun r = Container("--seconds 3 --headless --snapshot " + shot + " " + page, reg_.dir());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "ready 3")) << r.out;
    // A pulling control reports ready state 3 and never 4, because it keeps reloading.
    EXPECT_FALSE(Has(r.out, "ready 4")) << "a pulling control stays at 3: " << r.out;
    EXPECT_TRUE(Has(r.out, "path " + http.Url("/cam/still.qlx?dummy="))) << r.out;
    // The bare path is fetched exactly once; each later pull carries a "?dummy=" query, and the
    // rfind(..., 0) == 0 test below counts those by prefix.
    EXPECT_EQ(http.Requests("/cam/still.qlx"), 1);
    int pulls = 0;
    for (const std::string& p : http.Paths()) pulls += p.rfind("/cam/still.qlx?dummy=", 0) == 0;
    // A 500 ms pulling delay in a three-second run should give at least two pulls.
    EXPECT_GE(pulls, 2) << "pulled every half second";
    // The control's centre: (180, 120) inside the 360 x 243 picture.
    const std::vector<Rgb> px = PngPixels(shot, {{8 + 180, 8 + 120}});
    ASSERT_EQ(px.size(), 1u) << "no snapshot pixels";
    EXPECT_GT(px[0].r, 180);
    EXPECT_LT(px[0].g, 70);
    EXPECT_LT(px[0].b, 70);
}

TEST_F(VideoControlPageTest, TwoControlsOnOnePageBothShowTheCamera) {
    ASSERT_EQ(Register().status, 0);
    const std::string page = Page(
        Object("A") + Object("B") +
        "<script for=\"A\" event=\"onConnect()\">console.log('A connected'); A.Play();</script>"
        "<script for=\"B\" event=\"onConnect()\">console.log('B connected'); B.Play();</script>"
        "<script>A.Connect('127.0.0.1', " + Port() + "); B.Connect('127.0.0.1', " + Port() + ");</script>");
    const std::string shot = reg_.dir() + "/two.png";
    CommandRun r = Container("--seconds 5 --headless --snapshot " + shot + " " + page, reg_.dir());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "A connected")) << r.out;
    EXPECT_TRUE(Has(r.out, "B connected")) << r.out;
    // Side by side: A at x 8, B at x 8 + 360 + 8.
    const std::vector<Rgb> px = PngPixels(shot, {{48, 208}, {328, 208}, {376 + 40, 208}, {376 + 320, 208}});
    ASSERT_EQ(px.size(), 4u);
    EXPECT_GT(px[1].b - px[0].b, 40);
    EXPECT_GT(px[3].b - px[2].b, 40);
}

// The bundled page with both controls: the camera's live picture in the snapshot and
// its live sound in SDL's disk capture, from the simulator's video and audio services.
TEST_F(VideoControlPageTest, TheDemoPageWithBothControlsShowsLiveVideoAndPlaysLiveAudio) {
    ASSERT_EQ(Register().status, 0);
    // The audio control's module is registered as well, because the demo page holds both controls.
    ASSERT_EQ(Container(std::string("register ") + QUELIXAUDIO_PATH, reg_.dir()).status, 0);
    camserver::AudioSettings audioSettings;
    audioSettings.port = 0;
    camserver::AudioService audio(audioSettings);
    std::string error;
    ASSERT_TRUE(audio.Start(&error)) << error;
    // As the demo starts it: a login per connection, after which the control asks for the parameters.
    server_->Update([](camserver::Settings& s) { s.askLogin = s.reportChanges = true; });

    // The page as shipped, with the test's ports in place of the simulator's defaults.
    std::ifstream in(DEMO_BOTH_PAGE);
    std::string page((std::istreambuf_iterator<char>(in)), {});
    // Each replacement must find its text in the shipped page. The assertion only ends the lambda,
    // but its failure still fails the test.
    const auto replace = [&](const std::string& from, const std::string& to) {
        const size_t at = page.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        page.replace(at, from.size(), to);
    };
    // The audio control persists its port as a signed short.
    replace("<param name=\"PORT\" value=\"8839\">",
            "<param name=\"PORT\" value=\"" + std::to_string((int16_t)audio.Port()) + "\">");
    replace("cameraPort = 8839", "cameraPort = " + Port());
    const std::string path = reg_.dir() + "/both.html";
    std::ofstream(path) << page;
    const std::string shot = reg_.dir() + "/both.png";
    const std::string capture = reg_.dir() + "/capture.raw";
    // Generous: the suite runs beside others and under the sanitizers.
    const CommandRun r = Container("--seconds 5 --headless --snapshot " + shot + " " + path, reg_.dir(),
                                "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + capture + " SDL_DISKAUDIODELAY=0",
                                /*faults=*/false);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(Has(r.err, "did not unload")) << r.err;
    EXPECT_TRUE(Has(r.out, "camera connected: Set Video Source")) << r.out;

    // Live video: the simulator's pattern in the video control's 360 x 243 picture at (8, 8).
    const std::vector<Rgb> px = PngPixels(shot, {{8 + 40, 8 + 200}, {8 + 320, 8 + 200}, {8 + 40, 8 + 60}});
    ASSERT_EQ(px.size(), 3u) << "no snapshot pixels";
    EXPECT_GT(px[1].b - px[0].b, 40) << "blue rises to the right";
    EXPECT_GT(px[2].g - px[0].g, 40) << "green rises to the top";
    // The overlay the camera's parameters name (time and caption), in black letters on their
    // white box along the picture's top: pure white and black, which the pattern has not there.
    EXPECT_TRUE(Has(r.out, " Quelix Camera ")) << r.out;
    std::vector<std::pair<int, int>> row;
    // 120 points along page row 15, from x 10 to 129: the top strip of the picture where the
    // overlay's box and letters are drawn.
    for (int x = 8 + 2; x < 8 + 122; ++x) row.push_back({x, 8 + 7});
    int white = 0, black = 0;
    for (const Rgb& c : PngPixels(shot, row)) {
        white += c.r == 255 && c.g == 255 && c.b == 255;
        // Anti-aliased letters are not exactly black, so channels below 0x30 count as black.
        black += c.r < 0x30 && c.g < 0x30 && c.b < 0x30;
    }
    EXPECT_GT(white, 20) << "the overlay's box";
    EXPECT_GT(black, 10) << "the overlay's letters";

    // Live audio: started, its volume set from the page, and sound in the capture.
    std::vector<int> codes;
    // Folds each command into one number, code * 100 + value: code 4 with value 9 gives 409, and
    // 100 and 200 are the codes 1 and 2 with value 0.
    for (const auto& c : audio.Commands()) codes.push_back(c.code * 100 + c.value);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), 100) << "START";
    EXPECT_NE(std::find(codes.begin(), codes.end(), 409), codes.end()) << "VOLUME 9";
    // The last command must be the stop, sent when the page closes at the end of the run.
    EXPECT_EQ(codes.back(), 200) << "STOP when the page closes";
    // The sound is the service's blocks decoded, in order (played_capture.h); a second at least.
    std::ifstream pcm(capture, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(pcm)), {});
    // Compares the captured samples with the decode of every packet the service sent, split into
    // its configured blocks per packet.
    EXPECT_TRUE(played_capture::PlaysTheDecodeInOrder(
        played_capture::Samples(bytes), played_capture::DecodeOfSent(audio.PacketsSent(), audioSettings.blocksPerPacket),
        8000));
    audio.Stop();
}

TEST_F(VideoControlPageTest, APageSavesAFrameThatAnImageReaderOpensAtTheFramesSize) {
    ASSERT_EQ(Register().status, 0);
    const std::string saved = reg_.dir() + "/saved.bmp";
    const std::string answers = reg_.dir() + "/answers.txt";
    // The answers file feeds the path of the saved file to the save dialog that SaveImage opens.
    std::ofstream(answers) << "save " << saved << "\n";
    const std::string page = Page(
        Object("Cam") +
        "<script for=\"Cam\" event=\"onConnect()\">Cam.Play();</script>"
        "<script>\n"
        "Cam.Connect('127.0.0.1', " + Port() + ");\n"
        "setTimeout(function () { Cam.SaveImage(); console.log('status ' + Cam.GetStatusMsg()); }, 3000);\n"
        "</script>");
    CommandRun r = Container("--seconds 5 --headless --answers " + answers + " " + page, reg_.dir());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "message box: Delvano Server: Saved current uncompressed bitmap Image as " + saved)) << r.out;
    EXPECT_TRUE(Has(r.out, "status Save Current Frame As " + saved)) << r.out;
    // ImageMagick reads the file: a 24-bit BMP of the frame's 360 x 243.
    FILE* p = popen(("/usr/bin/identify -format '%m %wx%h %[bit-depth]x3' " + saved + " 2>&1").c_str(), "r");
    char buf[256] = {};
    const size_t n = fread(buf, 1, sizeof buf - 1, p);
    pclose(p);
    EXPECT_EQ(std::string(buf, n), "BMP3 360x243 8x3");
}

}  // namespace
