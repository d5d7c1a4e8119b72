/*
 * Runs the nvr-sim executable as a child process for tests and talks to it over HTTP control
 * endpoints. The constructor writes the scenario JSON to a temporary file and launches the child.
 * The child must print one ready line on stdout naming its HTTP and HTTPS ports and a fingerprint.
 * goDown stops the child, and comeBack relaunches it on the same ports, retrying while they are
 * still held. Every control call opens a fresh httplib client on the HTTP port and throws unless
 * the reply is 200. Destruction stops the child and deletes the scenario file.
 */
#include "NvrSim.h"

#include <httplib.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// posix_spawn is given this, so the child inherits the test's environment.
extern char **environ;

namespace wp::test {
namespace {

// A simulator is ready once its cameras' clips are made. The first start
// after a build encodes them (the demo scenario's take 6 to 8 s on two busy
// cores) into the clip folder the simulators share; later starts read them.
constexpr auto readyLimit = std::chrono::seconds(60);
// How long the child gets after SIGTERM before stopProcess falls back to SIGKILL.
constexpr auto exitLimit = std::chrono::seconds(10);

std::string writeTempScenario(const std::string &json)
{
    // mkstemps replaces the X's and keeps the 5-character ".json" suffix. It writes into the
    // string's buffer, which is why path.data() is passed.
    std::string path = (std::filesystem::temp_directory_path() / "nvr-sim-XXXXXX.json").string();
    const int fd = mkstemps(path.data(), 5);
    if (fd < 0)
        throw std::runtime_error("NvrSim: cannot create the scenario file");
    // write may return short counts, so the loop resumes after what was written. EINTR is retried,
    // while zero or an error removes the file and throws.
    std::size_t written = 0;
    while (written < json.size()) {
        const ssize_t n = ::write(fd, json.data() + written, json.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            std::filesystem::remove(path);
            throw std::runtime_error("NvrSim: cannot write the scenario file");
        }
        written += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return path;
}

// Reads up to the first newline, giving up at the deadline or at EOF.
std::string readLine(int fd, std::chrono::steady_clock::time_point deadline)
{
    std::string line;
    // Reads one byte at a time so nothing past the newline is taken from the pipe. The remaining
    // time is recomputed on each pass, so the whole wait stays within the deadline. On timeout or
    // EOF the line comes back partial, or empty, and without a newline.
    while (line.empty() || line.back() != '\n') {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd readable{fd, POLLIN, 0};
        const int ready = poll(&readable, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char c;
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        line.push_back(c);
    }
    return line;
}

// Each call builds a new client; the short connection timeout fails fast when nothing listens,
// while the longer read timeout allows slow control replies.
httplib::Client controlClient(int port)
{
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(std::chrono::seconds(5));
    client.set_read_timeout(std::chrono::seconds(20));
    return client;
}

void expectOk(const httplib::Result &result, const char *what)
{
    // A null result means the request never completed; a non-200 reply adds its body to the
    // message.
    if (!result || result->status != 200)
        throw std::runtime_error(std::string("NvrSim: ") + what + " failed"
                                 + (result ? ": " + result->body : ""));
}

} // namespace

NvrSim::NvrSim(const std::string &scenarioJson, std::vector<std::string> extraArgs)
    : mScenarioPath(writeTempScenario(scenarioJson)), mExtraArgs(std::move(extraArgs))
{
    // A throwing constructor runs no destructor, so stop() is called here to end any child and
    // delete the scenario file before rethrowing.
    try {
        launch(0, 0);
    } catch (...) {
        stop();
        throw;
    }
}

void NvrSim::launch(int httpPort, int httpsPort)
{
    // Port 0 on the first launch lets the simulator choose; the chosen ports come back in the
    // ready line. The extra arguments are appended last.
    std::vector<std::string> args{WP_NVR_SIM_PATH, "--scenario", mScenarioPath, "--bind", "127.0.0.1",
                                  "--port", std::to_string(httpPort), "--https-port", std::to_string(httpsPort),
                                  "--clip-cache", WP_NVR_SIM_CLIP_CACHE};
    args.insert(args.end(), mExtraArgs.begin(), mExtraArgs.end());
    std::vector<char *> argv;
    for (auto &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    // O_CLOEXEC keeps both pipe ends out of the child. The dup2 copy on stdout does not carry that
    // flag, so it survives the exec.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        stopProcess();
        throw std::runtime_error("NvrSim: no pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    const int spawned = posix_spawn(&mPid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    mStdout = pipeFds[0];
    // mStdout is already set so that stopProcess closes it. mPid is reset so that no signal goes
    // to a process that was never started.
    if (spawned != 0) {
        mPid = -1;
        stopProcess();
        throw std::runtime_error(std::string("NvrSim: cannot start ") + WP_NVR_SIM_PATH);
    }

    const std::string line = readLine(mStdout, std::chrono::steady_clock::now() + readyLimit);
    char fingerprint[128] = {};
    // %127s fits the 128-byte buffer with its terminator and stops at whitespace. All three fields
    // must parse, otherwise the child is stopped and launch throws.
    if (std::sscanf(line.c_str(), "nvr-sim ready http=%d https=%d fingerprint=%127s", &mHttpPort,
                    &mHttpsPort, fingerprint)
        != 3) {
        stopProcess();
        throw std::runtime_error("NvrSim: no ready line from nvr-sim within 60 s (got \"" + line
                                 + "\"); see its stderr above");
    }
    mFingerprint = QString::fromLatin1(fingerprint);
}

NvrSim::~NvrSim() { stop(); }

bool NvrSim::goDown()
{
    return stopProcess();
}

void NvrSim::comeBack()
{
    // Does nothing while a child is running; otherwise it reuses the ports from the last ready
    // line.
    if (mPid > 0)
        return;
    // A port the old process held may take a moment to be free again.
    const auto deadline = std::chrono::steady_clock::now() + readyLimit;
    // A failed launch has already cleaned up through stopProcess, so retrying is allowed. Once the
    // deadline passes, the last error propagates. Each attempt can itself wait up to readyLimit
    // for its ready line.
    for (;;) {
        try {
            launch(mHttpPort, mHttpsPort);
            return;
        } catch (const std::runtime_error &) {
            if (std::chrono::steady_clock::now() > deadline)
                throw;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

bool NvrSim::stopProcess()
{
    // Stays true when there is no child or when it exits within exitLimit of SIGTERM; it becomes
    // false only when SIGKILL was needed.
    bool endedByItself = true;
    if (mPid > 0) {
        ::kill(mPid, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + exitLimit;
        int status = 0;
        // Polls every 5 ms. waitpid returns the pid once the child is reaped, or -1 on error, and
        // either one ends the loop.
        while (::waitpid(mPid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(mPid, SIGKILL);
                ::waitpid(mPid, &status, 0);
                endedByItself = false;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // -1 marks "no child", which comeBack and a second stopProcess both check.
        mPid = -1;
    }
    if (mStdout >= 0) {
        ::close(mStdout);
        mStdout = -1;
    }
    return endedByItself;
}

void NvrSim::stop()
{
    stopProcess();
    // Clearing the path makes a second stop() call, such as the destructor's after an explicit
    // stop, leave the file system alone.
    if (!mScenarioPath.empty()) {
        std::error_code ignored;
        std::filesystem::remove(mScenarioPath, ignored);
        mScenarioPath.clear();
    }
}

QString NvrSim::url(const QString &pathAndQuery, bool tls) const
{
    // tls picks both the scheme and the port. pathAndQuery is appended right after the port, so it
    // should start with "/".
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(tls ? mHttpsPort : mHttpPort)
        .arg(pathAndQuery);
}

nlohmann::json NvrSim::requests() const
{
    auto client = controlClient(mHttpPort);
    const auto result = client.Get("/sim/log");
    expectOk(result, "GET /sim/log");
    // parse throws if the body is not JSON, after expectOk has already checked for a 200 reply.
    return nlohmann::json::parse(result->body);
}

void NvrSim::clearLog() const
{
    auto client = controlClient(mHttpPort);
    expectOk(client.Post("/sim/log/clear"), "POST /sim/log/clear");
}

void NvrSim::addFault(const nlohmann::json &fault) const
{
    auto client = controlClient(mHttpPort);
    expectOk(client.Post("/sim/faults", fault.dump(), "application/json"), "POST /sim/faults");
}

void NvrSim::clearFaults() const
{
    auto client = controlClient(mHttpPort);
    expectOk(client.Delete("/sim/faults"), "DELETE /sim/faults");
}

void NvrSim::controlDelete(const std::string &path) const
{
    auto client = controlClient(mHttpPort);
    expectOk(client.Delete(path), ("DELETE " + path).c_str());
}

std::string NvrSim::defaultScenario()
{
    const nlohmann::json all = "all";
    // Builds the fields every camera shares; the callers below add the model, audio and streams.
    const auto camera = [](const char *umsid, const char *ip) {
        return nlohmann::json{{"brand", "SimCam"}, {"model", "SC-200"}, {"umsid", umsid},
                              {"ip", ip},          {"port", 80},        {"wan_ip", ""},
                              {"wan_port", 0},     {"user", "cam"},     {"password", "cam-pass"}};
    };
    const auto stream = [](int id, const char *codec, int width, int height, int fps) {
        return nlohmann::json{{"id", id}, {"codec", codec}, {"width", width}, {"height", height},
                              {"fps", fps}};
    };
    auto ptzCamera = camera("0001A2B3C4D5E601", "127.0.0.11");
    ptzCamera["model"] = "SC-410 PTZ";
    ptzCamera["ptz"] = true;
    ptzCamera["presets"] = {"Gate", "Entr\u00e9e"};
    ptzCamera["audio"] = {{"codec", "G711"}, {"sample_rate", 8000}, {"channels", 1}};
    // Stream ids count from 1 within each camera.
    ptzCamera["streams"] = {stream(1, "k264", 1280, 720, 25), stream(2, "kIVG", 640, 360, 10)};
    auto audioCamera = camera("0001A2B3C4D5E602", "127.0.0.12");
    audioCamera["audio"] = {{"codec", "A711"}, {"sample_rate", 8000}, {"channels", 1}};
    audioCamera["streams"] = {stream(1, "kMP4", 1280, 720, 25)};
    auto plainCamera = camera("0001A2B3C4D5E603", "127.0.0.13");
    plainCamera["audio"] = nullptr;
    plainCamera["streams"] = {stream(1, "kIVG", 640, 360, 10)};
    const nlohmann::json scenario = {
        {"server",
         {{"name", "Test NVR"},
          {"model", "SIM-4"},
          {"version", "5.2.0"},
          {"build", "20261201"},
          {"disk", {{"status", 0}, {"usage", 37}, {"size", "1863"}}}}},
        {"auth", "basic"},
        {"users",
         {{{"name", "admin"},
           {"password", "admin-pass"},
           {"rights", {{"monitor", all}, {"playback", all}, {"ptz", all}, {"audio", all}}}},
          {{"name", "viewer"},
           {"password", "viewer-pass"},
           {"rights",
            {{"monitor", all},
             {"playback", nlohmann::json::array({0})},
             {"ptz", nlohmann::json::array()},
             {"audio", nlohmann::json::array()}}}}}},
        {"channels",
         {{{"name", "Entrance"}, {"camera", ptzCamera}, {"status", {{"event_trigger", 1}}}},
          {{"name", "Yard"}, {"camera", audioCamera}, {"status", {{"manual_recording", true}}}},
          {{"name", "Garage"}, {"camera", plainCamera}, {"status", {{"recording", 0}}}},
          {{"name", ""}, {"camera", nullptr}}}},
        {"events",
         {{{"event_id", 1}, {"type", "Motion"}, {"camera", 1}, {"level", 1},
           {"msg", "Motion detected"}, {"age_s", 600}},
          {{"event_id", 3}, {"type", "System"}, {"camera", 0}, {"level", 3},
           {"msg", "Disk space is almost full"}, {"age_s", 300}}}},
        {"faults", nlohmann::json::array()}};
    // Pretty-printed with two-space indentation, unlike the compact dump of playbackScenario().
    return scenario.dump(2);
}

nlohmann::json NvrSim::control(const std::string &path, const nlohmann::json &body) const
{
    auto client = controlClient(mHttpPort);
    // The fault helpers in the playback support go through this call; the reply body must be JSON,
    // or parse throws.
    const auto result = client.Post(path, body.dump(), "application/json");
    expectOk(result, ("POST " + path).c_str());
    return nlohmann::json::parse(result->body);
}

nlohmann::json NvrSim::controlGet(const std::string &path) const
{
    auto client = controlClient(mHttpPort);
    const auto result = client.Get(path);
    expectOk(result, ("GET " + path).c_str());
    return nlohmann::json::parse(result->body);
}

} // namespace wp::test
