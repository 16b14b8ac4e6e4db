// camserver: the camera server simulator as a program. See --help.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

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
        std::fputs(camserver::kHelpText, stdout);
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
    std::printf("camserver listening on 127.0.0.1:%u\n", server.Port());
    std::fflush(stdout);

    // Commands from standard input; at its end the server keeps running until a signal.
    std::thread commands([&server] {
        std::string line;
        while (std::getline(std::cin, line)) {
            camserver::Fault fault;
            if (line == "quit") {
                kill(getpid(), SIGTERM);
                return;
            }
            if (camserver::ParseFault(line, &fault)) server.Inject(fault);
            else if (!line.empty()) std::fprintf(stderr, "camserver: unknown command \"%s\"\n", line.c_str());
        }
    });
    commands.detach();

    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.Stop();
    return 0;
}
