// The audio control module in quelix-container: its registration, and pages whose
// audio control talks to the simulator's audio service (run in this process on
// its own clock) and plays into SDL's disk driver, whose file the tests measure.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "audio_service.h"
#include "com/olectl.h"
#include "host_process.h"
#include "played_capture.h"
#include "registry/registry.h"
#include "saved_property_bag.h"
#include "temp_registry.h"

namespace {

constexpr char kClassId[] = "{16FCFC39-7E77-4943-9AA1-6266C989503E}";
constexpr char kPageClassId[] = "{6C5A0FF9-EABA-4C0A-8FDD-D602E5BFB230}";
constexpr char kLibId[] = "{0BB4C1C7-F60B-4900-926F-280C264A752E}";
constexpr char kSafeForScripting[] = "{7DD95801-9882-11CF-9FA9-00AA006C42C4}";
constexpr char kSafeForInitializing[] = "{7DD95802-9882-11CF-9FA9-00AA006C42C4}";

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The value of a key (null name: its default value), or nullopt-like "<none>" when the key or value is missing.
std::string RegText(const std::string& key, const char* name = nullptr) {
    HKEY h = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return "<no key>";
    char buf[512] = "";
    DWORD type = 0, size = sizeof buf;
    LSTATUS rc = RegQueryValueExA(h, name, nullptr, &type, reinterpret_cast<LPBYTE>(buf), &size);
    RegCloseKey(h);
    return rc == ERROR_SUCCESS ? std::string(buf) : "<no value>";
}
bool KeyExists(const std::string& key) {
    HKEY h = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
    RegCloseKey(h);
    return true;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// How long a run may take to come where a test needs it: generous, a bound for a host
// that never gets there, not a measure.
constexpr int kBoundMs = 60000;
// The sound a playing test wants to hear, in samples (half a second at 8 kHz).
constexpr size_t kMinSound = 4000;

// The samples from the first sound to the last (silence around them left out).
size_t SoundSamples(const std::vector<int16_t>& samples) {
    const auto first = std::find_if(samples.begin(), samples.end(), [](int16_t v) { return v != 0; });
    const auto last = std::find_if(samples.rbegin(), samples.rend(), [](int16_t v) { return v != 0; });
    return first == samples.end() ? 0 : size_t(samples.rend() - last) - size_t(first - samples.begin());
}

class QuelixAudioContainer : public testing::Test {
protected:
    void SetUp() override {
        capture_ = reg_.dir() + "/capture.raw";
        ASSERT_EQ(Run(std::string("register ") + QUELIXAUDIO_PATH).status, 0);
    }

    // Starts the audio service on a free port.
    void StartService() {
        camserver::AudioSettings settings;
        settings.port = 0;
        service_ = std::make_unique<camserver::AudioService>(settings);
        std::string error;
        ASSERT_TRUE(service_->Start(&error)) << error;
    }
    uint16_t Port() const { return service_->Port(); }
    // The port as the control persists it: a signed 16-bit number.
    std::string PersistedPort() const { return std::to_string(static_cast<int16_t>(Port())); }

    CommandRun Run(const std::string& args, const std::string& environment = "") {
        return RunCommandLine(environment + " " + CONTAINER_PATH + " " + args, reg_.dir() + "/stderr.txt");
    }

    // A page with the audio control (its PARAMs as given) and a script, shown until the
    // page has run (--seconds 0): the control is created and activated, the script runs,
    // and the host tears the control down. Then the service has read all the host sent.
    CommandRun Show(const std::string& params, const std::string& script, const std::string& driver = "disk") {
        CommandRun r = ShowPage(params, script, driver, {"--seconds", "0"}, nullptr);
        ExpectTheServiceReadAllSent();
        return r;
    }
    // The same page, shown until at least kMinSound samples of sound were played; then
    // stopped by SIGTERM, so its status is 143.
    CommandRun ShowUntilPlayed(const std::string& params, const std::string& script) {
        bool played = false;
        CommandRun r = ShowPage(params, script, "disk", {}, [&](pid_t) {
            played = WaitUntil([&] { return SoundSamples(played_capture::Samples(ReadFile(capture_))) >= kMinSound; },
                               std::chrono::seconds(kBoundMs / 1000));
            return true;
        });
        EXPECT_TRUE(played) << "no sound was played in " << kBoundMs / 1000 << " s";
        ExpectTheServiceReadAllSent();
        return r;
    }
    // The host has exited, so everything it sent waits at the service: read, once this passes.
    void ExpectTheServiceReadAllSent() {
        if (service_) {
            EXPECT_TRUE(service_->WaitUntilRead(kBoundMs)) << "the service did not read what was sent";
        }
    }
    CommandRun ShowPage(const std::string& params, const std::string& script, const std::string& driver,
                     const std::vector<std::string>& options, std::function<bool(pid_t)> whileRunning) {
        const std::string page = reg_.dir() + "/page.html";
        std::ofstream(page) << "<!DOCTYPE html><html><head><title>Audio</title></head><body>"
                            << "<object id=\"Audio\" classid=\"clsid:" << kClassId
                            << "\" width=\"16\" height=\"16\">" << params << "</object><script>" << script
                            << "</script></body></html>";
        std::remove(capture_.c_str());
        HostRunOptions o;
        o.args = {CONTAINER_PATH, "--headless"};
        o.args.insert(o.args.end(), options.begin(), options.end());
        o.args.push_back(page);
        o.environment = {"SDL_AUDIODRIVER=" + driver, "SDL_DISKAUDIOFILE=" + capture_, "SDL_DISKAUDIODELAY=0"};
        o.outFile = reg_.dir() + "/stdout.txt";
        o.errFile = reg_.dir() + "/stderr.txt";
        o.whileRunning = std::move(whileRunning);
        o.boundSeconds = 2.0 * kBoundMs / 1000;
        const HostRun run = RunHost(o);
        return CommandRun{run.exited ? run.status : -1, run.out, run.err};
    }
    std::string Params(const std::string& host, const std::string& port) {
        return "<param name=\"IP_ADDR\" value=\"" + host + "\"><param name=\"PORT\" value=\"" + port + "\">";
    }

    // The commands the service received, as "code:value".
    std::vector<std::string> Commands() const {
        std::vector<std::string> out;
        for (const auto& c : service_->Commands()) out.push_back(std::to_string(c.code) + ":" + std::to_string(c.value));
        return out;
    }

    // The capture is what the service sent since its START, decoded, in order: see played_capture.h.
    void ExpectDecodedAudio() {
        const std::vector<int16_t> decode =
            played_capture::DecodeOfSent(service_->PacketsSent(), camserver::AudioSettings{}.blocksPerPacket);
        EXPECT_TRUE(
            played_capture::PlaysTheDecodeInOrder(played_capture::Samples(ReadFile(capture_)), decode, kMinSound));
    }
    void ExpectCleanExit(const CommandRun& r, int status = 0) {
        EXPECT_EQ(r.status, status) << r.err;
        EXPECT_FALSE(Has(r.err, "did not unload")) << r.err;
    }

    TempRegistry reg_;
    std::string capture_;
    std::unique_ptr<camserver::AudioService> service_;
};

TEST_F(QuelixAudioContainer, RegistersItsClassesTypeLibraryAndCategoriesAndRemovesThem) {
    const std::string cls = std::string("CLSID\\") + kClassId;
    EXPECT_EQ(RegText(cls), "Delvano Server Audio Control");
    EXPECT_TRUE(Has(RegText(cls + "\\InprocServer32"), "libQuelixAudio.so"));
    EXPECT_EQ(RegText(cls + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(RegText(cls + "\\ProgID"), "QUELIXAUDIO.QuelixAudioCtrl.1");
    EXPECT_EQ(RegText("QUELIXAUDIO.QuelixAudioCtrl.1\\CLSID"), kClassId);
    EXPECT_TRUE(KeyExists(cls + "\\Insertable"));
    EXPECT_TRUE(KeyExists("QUELIXAUDIO.QuelixAudioCtrl.1\\Insertable"));
    EXPECT_TRUE(KeyExists(cls + "\\Control"));
    EXPECT_EQ(RegText(cls + "\\MiscStatus\\1"), "131473");
    EXPECT_EQ(RegText(cls + "\\TypeLib"), kLibId);
    EXPECT_EQ(RegText(cls + "\\Version"), "1.0");
    EXPECT_TRUE(KeyExists(cls + "\\Implemented Categories\\" + kSafeForScripting));
    EXPECT_TRUE(KeyExists(cls + "\\Implemented Categories\\" + kSafeForInitializing));
    EXPECT_EQ(RegText(std::string("CLSID\\") + kPageClassId), "Delvano Server Audio Property Page");
    EXPECT_TRUE(KeyExists(std::string("TypeLib\\") + kLibId + "\\1.0"));

    CommandRun r = Run(std::string("unregister ") + QUELIXAUDIO_PATH);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "DllUnregisterServer: 0x00000000 (S_OK)\n");
    EXPECT_FALSE(KeyExists(cls));
    EXPECT_FALSE(KeyExists("QUELIXAUDIO.QuelixAudioCtrl.1"));
    EXPECT_FALSE(KeyExists(std::string("CLSID\\") + kPageClassId));
    EXPECT_FALSE(KeyExists(std::string("TypeLib\\") + kLibId));
    // The categories themselves stay.
    EXPECT_TRUE(KeyExists(std::string("Component Categories\\") + kSafeForScripting));
    r = Run(std::string("unregister ") + QUELIXAUDIO_PATH);
    EXPECT_EQ(r.out, "DllUnregisterServer: 0x80040200 (SELFREG_E_TYPELIB)\n");
}

// Activation connects to IP_ADDR:PORT and plays the decoded stream; teardown with
// the player running stops the stream and leaves nothing ticking in the unloaded module.
TEST_F(QuelixAudioContainer, ConnectsWhenActivatedAndPlaysDecodedAudioUntilTornDown) {
    StartService();
    CommandRun r = ShowUntilPlayed(Params("127.0.0.1", PersistedPort()),
                                "console.log('volume ' + Audio.Volume + ' mute ' + Audio.Mute);");
    ExpectCleanExit(r, 128 + SIGTERM);
    EXPECT_TRUE(Has(r.out, "volume 0 mute false")) << r.out;
    const std::vector<std::string> commands = Commands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.front(), "1:0");
    EXPECT_EQ(commands.back(), "2:0");
    EXPECT_FALSE(service_->Streaming());
    ExpectDecodedAudio();
}

TEST_F(QuelixAudioContainer, WithoutASoundDeviceTheControlWarnsAndHasNoWindow) {
    StartService();
    CommandRun r = Show(Params("127.0.0.1", PersistedPort()), "", "no-such-driver");
    EXPECT_TRUE(Has(r.out, "message box: Warnning: You must install the DirectX before using audio functions."))
        << r.out;
    EXPECT_TRUE(Has(r.err, "Audio: activation failed")) << r.err;
    EXPECT_TRUE(Commands().empty());
}

TEST_F(QuelixAudioContainer, OnlyVolumesOneToNineReachTheServer) {
    StartService();
    CommandRun r = Show(Params("127.0.0.1", PersistedPort()),
                     "Audio.Volume = 0; Audio.Volume = 1; Audio.Volume = 9; Audio.Volume = 10;"
                     "console.log('volume ' + Audio.Volume);");
    ExpectCleanExit(r);
    EXPECT_TRUE(Has(r.out, "volume 10")) << r.out;
    std::vector<std::string> volumes;
    for (const std::string& c : Commands())
        if (c.rfind("4:", 0) == 0) volumes.push_back(c);
    EXPECT_EQ(volumes, (std::vector<std::string>{"4:1", "4:9"}));
}

// With no IP_ADDR nothing is sent until Connect; the new player plays unmuted even
// though Mute was set before it.
TEST_F(QuelixAudioContainer, AnEmptyAddressWaitsForConnectWhosePlayerIsUnmuted) {
    StartService();
    CommandRun r = Show(Params("", std::to_string(Port())), "Audio.Mute = true;");
    ExpectCleanExit(r);
    EXPECT_TRUE(Commands().empty());
    r = ShowUntilPlayed(Params("", std::to_string(Port())), "Audio.Mute = true; console.log('connect ' + Audio.Connect('127.0.0.1', " +
                                                std::to_string(Port()) + "));");
    ExpectCleanExit(r, 128 + SIGTERM);
    EXPECT_TRUE(Has(r.out, "connect true")) << r.out;
    ASSERT_FALSE(Commands().empty());
    EXPECT_EQ(Commands().front(), "1:0");
    ExpectDecodedAudio();
}

// A second Connect closes the first player (its STOP) before the new one starts.
TEST_F(QuelixAudioContainer, ASecondConnectStopsTheFirstPlayerBeforeStarting) {
    StartService();
    const std::string port = std::to_string(Port());
    CommandRun r = Show(Params("", "0"), "Audio.Connect('127.0.0.1', " + port + "); Audio.Connect('127.0.0.1', " + port + ");");
    ExpectCleanExit(r);
    std::vector<std::string> c = Commands();
    c.erase(std::remove(c.begin(), c.end(), "3:0"), c.end());  // keep-alives
    ASSERT_GE(c.size(), 4u) << testing::PrintToString(c);
    EXPECT_EQ(c[0], "1:0");
    EXPECT_EQ(c[1], "2:0");
    const auto second = std::find(c.begin() + 1, c.end(), "1:0");
    ASSERT_NE(second, c.end()) << testing::PrintToString(c);
    EXPECT_TRUE(std::all_of(c.begin() + 1, second, [](const std::string& s) { return s == "2:0"; }));
}

// A port above 32767 is held as a negative short and still reaches that port.
TEST_F(QuelixAudioContainer, APortAboveTheShortRangeStillReachesThatPort) {
    StartService();
    // The system hands out free ports from its ephemeral range, above 32767 unless set otherwise.
    if (Port() <= 32767) GTEST_SKIP() << "free ports here lie below 32768: " << Port();
    CommandRun r = Show(Params("", "0"), "Audio.Connect('127.0.0.1', " + std::to_string(Port()) + "); Audio.Volume = 5;");
    ExpectCleanExit(r);
    std::vector<std::string> c = Commands();
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(c.front(), "1:0");
    EXPECT_NE(std::find(c.begin(), c.end(), "4:5"), c.end());
    // Persisted, that port is negative.
    const size_t before = c.size();
    r = Show(Params("127.0.0.1", PersistedPort()), "");
    ExpectCleanExit(r);
    c = Commands();
    ASSERT_GT(c.size(), before);
    EXPECT_EQ(c[before], "1:0");
}

// The control holds the port as a signed short: 40000 is kept, and saved, as -25536.
TEST_F(QuelixAudioContainer, APortAboveTheShortRangeIsSavedAsItsNegativeShort) {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromString(u"{16FCFC39-7E77-4943-9AA1-6266C989503E}", &clsid), S_OK);
    IDispatch* disp = nullptr;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&disp)),
              S_OK);
    OLECHAR name[] = u"Connect";
    LPOLESTR names[] = {name};
    DISPID id = 0;
    ASSERT_EQ(disp->GetIDsOfNames(IID_NULL, names, 1, 0x409, &id), S_OK);
    VARIANT args[2];  // in reverse: port, then host (empty: nothing is sent)
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    args[1].vt = VT_BSTR;
    args[1].bstrVal = SysAllocString(u"");
    args[0].vt = VT_I4;
    args[0].lVal = 40000;
    DISPPARAMS dp{args, nullptr, 2, 0};
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(disp->Invoke(id, IID_NULL, 0x409, DISPATCH_METHOD, &dp, &result, nullptr, nullptr), S_OK);
    VariantClear(&args[1]);
    IPersistPropertyBag* persist = nullptr;
    ASSERT_EQ(disp->QueryInterface(IID_IPersistPropertyBag, reinterpret_cast<void**>(&persist)), S_OK);
    {
        SavedBag bag;
        EXPECT_EQ(persist->Save(&bag, TRUE, TRUE), S_OK);
        ASSERT_NE(std::find(bag.names.begin(), bag.names.end(), "PORT"), bag.names.end());
        EXPECT_EQ(bag.Number("PORT"), -25536);
    }
    persist->Release();
    disp->Release();
    CoUninitialize();
}

}  // namespace
