#pragma once

#include <string>

// nvr-sim --scenario FILE [--bind 127.0.0.1] [--port N] [--https-port N] [--cert PEM --key PEM] [--tz ZONE]
//         [--clip-cache DIR]
struct CommandLine {
    std::string scenarioPath;
    std::string bindAddress = "127.0.0.1";
    int httpPort = 0;
    int httpsPort = 0;          // -1 disables HTTPS
    std::string certificatePath;
    std::string keyPath;
    std::string timeZone;       // empty: the process's own local zone (TZ)
    std::string clipCache;      // empty: the encoded clips are not kept on disk

    // Throws std::invalid_argument with the reason.
    static CommandLine parse(int argc, char **argv);
    static const char *usage();
};
