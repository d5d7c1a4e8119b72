// nvr-sim: a simulated recording server for the client's integration tests.
#include "Authenticator.h"
#include "CameraHomePages.h"
#include "CommandLine.h"
#include "EventGenerator.h"
#include "LocalClock.h"
#include "Router.h"
#include "Scenario.h"
#include "ServerCertificate.h"
#include "SimServer.h"
#include "SimState.h"
#include "endpoints/Endpoints.h"
#include "media/CameraFormats.h"
#include "media/ClipStore.h"
#include "media/MediaClipCache.h"

#include <csignal>
#include <cstdio>
#include <optional>
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <stdexcept>
#include <string_view>

namespace {

int run(const CommandLine &options, const sigset_t &stopSignals)
{
    // The scenario's times of day are read on the simulator's clock.
    if (!options.timeZone.empty())
        LocalClock::pin(options.timeZone);
    const Scenario scenario = Scenario::load(options.scenarioPath);
    std::optional<ServerCertificate> certificate;
    if (options.httpsPort >= 0) {
        certificate = options.certificatePath.empty()
                          ? ServerCertificate::generateSelfSigned()
                          : ServerCertificate::loadPem(options.certificatePath, options.keyPath);
    }

    // The cameras' clips are made before the ready line: a client's first
    // stream then waits for no encoder, however busy the machine.
    MediaClipCache clips(options.clipCache.empty() ? nullptr : ClipStore::open(options.clipCache));
    const CameraFormats::Clips liveClips = CameraFormats::liveClips(scenario.channels);
    clips.prepare(liveClips.video, liveClips.audio);

    SimState state(scenario);
    for (const auto &fault : scenario.faults)
        state.faults.add(fault);
    const Authenticator authenticator(scenario);
    Router router(state, authenticator);
    registerControlEndpoints(router, scenario.channels.size(), clips);
    registerEventLogEndpoints(router);
    registerLiveStreamEndpoints(router, clips);
    registerLoginEndpoints(router);
    registerNotifyEndpoints(router);
    registerParamEndpoints(router);
    registerPlaybackEndpoints(router, clips);
    registerPtzEndpoints(router);
    registerRecordingEndpoints(router);
    registerStatusEndpoints(router);
    registerStreamEndpoints(router);
    registerTestSupportEndpoints(router);

    SimServer server(router, {options.bindAddress, options.httpPort, options.httpsPort,
                              certificate ? &*certificate : nullptr});
    CameraHomePages homePages(state.channels, state.cameraPageLog);
    server.start();
    homePages.start();
    const EventGenerator generator(state, scenario.eventIntervalSeconds);
    std::printf("nvr-sim ready http=%d https=%d fingerprint=%s\n", server.httpPort(),
                server.httpsPort(), certificate ? certificate->fingerprint().c_str() : "-");
    std::fflush(stdout);

    int received = 0;
    sigwait(&stopSignals, &received);
    state.stop.raise();
    homePages.stop();
    server.stop();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // A peer that hangs up mid-reply must not kill the simulator.
    std::signal(SIGPIPE, SIG_IGN);
    // Blocked before any thread starts, so only sigwait() below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // The simulator serves whoever started it (a test, the demo script): when
    // that process dies without stopping it, it stops too instead of holding
    // the port and its parent's output pipe.
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent)
        return 0;

    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        std::printf("%s\n", CommandLine::usage());
        return 0;
    }
    try {
        return run(CommandLine::parse(argc, argv), stopSignals);
    } catch (const std::invalid_argument &e) {
        std::fprintf(stderr, "nvr-sim: %s\n%s\n", e.what(), CommandLine::usage());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "nvr-sim: %s\n", e.what());
    }
    return 2;
}
