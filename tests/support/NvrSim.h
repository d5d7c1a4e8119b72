#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <string>
#include <sys/types.h>
#include <vector>

namespace wp::test {

// A running nvr-sim for one test: started on 127.0.0.1 with ephemeral ports,
// stopped when the object goes away. The constructor throws (failing the
// test with the reason) when the simulator does not come up within 60 s.
// It comes up with its cameras' clips made, so a test's waits for pictures
// never include an encoder's work; the simulators keep the clips in a folder
// beside the simulator's build, which extra arguments may replace
// (`--clip-cache DIR`).
class NvrSim {
public:
    explicit NvrSim(const std::string &scenarioJson = defaultScenario(),
                    std::vector<std::string> extraArgs = {});
    ~NvrSim();
    NvrSim(const NvrSim &) = delete;
    NvrSim &operator=(const NvrSim &) = delete;

    // A recorder going down and coming back: the process ends (its sessions
    // with it) and a new one starts on the same ports with the same scenario.
    // goDown() is true when the process ended by itself on the stop signal,
    // false when it had to be killed. comeBack() throws when it does not come
    // up again.
    bool goDown();
    void comeBack();
    void restart()
    {
        goDown();
        comeBack();
    }
    bool isUp() const { return mPid > 0; }

    int httpPort() const { return mHttpPort; }
    int httpsPort() const { return mHttpsPort; }
    QString fingerprint() const { return mFingerprint; }   // as printed in the ready line
    // "http://127.0.0.1:<port>" + pathAndQuery (https and the TLS port with tls)
    QString url(const QString &pathAndQuery, bool tls = false) const;

    nlohmann::json requests() const;   // the simulator's request log, oldest first
    void clearLog() const;
    void addFault(const nlohmann::json &fault) const;
    void clearFaults() const;
    // POST / GET of a control endpoint ("/sim/channels/2", "/sim/events",
    // "/sim/notify" ...); returns its JSON answer, throws on a refusal.
    nlohmann::json control(const std::string &path,
                           const nlohmann::json &body = nlohmann::json::object()) const;
    nlohmann::json controlGet(const std::string &path) const;
    // DELETE of a control endpoint ("/sim/playback/faults" ...); throws on a refusal.
    void controlDelete(const std::string &path) const;

    // Basic auth; users admin/admin-pass (all rights) and viewer/viewer-pass
    // (live on all channels, playback on channel 0); four channels: 0 a PTZ
    // camera with presets "Gate" and "Entrée", G711 audio and two streams
    // (k264 1280x720, kIVG 640x360), event trigger 1; 1 a kMP4 camera with
    // A711 audio, recording by hand; 2 a kIVG camera without audio, not
    // recording; 3 an empty slot. Two events (one a disk event), none generated.
    static std::string defaultScenario();

private:
    // Starts the process on those ports (0: ephemeral ones) and reads its ready line.
    void launch(int httpPort, int httpsPort);
    // Whether the process ended by itself on the stop signal (or was not running).
    bool stopProcess();
    void stop();

    pid_t mPid = -1;
    int mStdout = -1;
    std::string mScenarioPath;
    std::vector<std::string> mExtraArgs;
    int mHttpPort = 0;
    int mHttpsPort = 0;
    QString mFingerprint;
};

} // namespace wp::test
