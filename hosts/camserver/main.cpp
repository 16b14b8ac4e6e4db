// camserver: the camera server simulator as a program. See --help. Exit status: 0
// stopped, 1 cannot listen, 2 a setting or a file it names refused.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "audio_service.h"
#include "camserver.h"

int main(int argc, char** argv) {
    camserver::Settings settings;
    bool help = false;
    std::string error;
    if (!camserver::ParseSettings(std::vector<std::string>(argv + 1, argv + argc), &settings, &help, &error)) {
        std::fprintf(stderr, "camserver: %s\n", error.c_str());
        return 2;
    }
    if (help) {
        std::fputs(camserver::HelpText().c_str(), stdout);
        return 0;
    }

    // The signals are taken by sigwait below, in every thread.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    camserver::CamServer server(settings);
    if (!server.Start(&error)) {
        std::fprintf(stderr, "camserver: %s\n", error.c_str());
        return 1;
    }
    camserver::AudioSettings audioSettings;
    audioSettings.port = settings.audioPort;
    audioSettings.verbose = settings.verbose;
    camserver::AudioService audio(audioSettings);
    if (!audio.Start(&error)) {
        std::fprintf(stderr, "camserver: %s\n", error.c_str());
        return 1;
    }
    std::printf("camserver listening on 127.0.0.1:%u\n", server.Port());
    std::printf("camserver audio on 127.0.0.1:%u\n", audio.Port());
    std::fflush(stdout);

    // Commands from standard input; at its end the server keeps running until a signal.
    std::thread commands([&server, &audio] {
        std::string line;
        while (std::getline(std::cin, line)) {
            // A command typed or piped with stray spaces or a CR still counts.
            const size_t first = line.find_first_not_of(" \t\r");
            line = first == std::string::npos ? "" : line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
            camserver::Fault fault;
            camserver::AudioFault audioFault;
            if (line == "quit") {
                kill(getpid(), SIGTERM);
                return;
            }
            if (camserver::ParseFault(line, &fault)) server.Inject(fault);
            else if (camserver::ParseAudioFault(line, &audioFault)) audio.Inject(audioFault);
            else if (!line.empty()) std::fprintf(stderr, "camserver: unknown command \"%s\"\n", line.c_str());
        }
    });
    commands.detach();

    int signal = 0;
    sigwait(&stopSignals, &signal);
    audio.Stop();
    server.Stop();
    return 0;
}
