// wp-probe login: prints the records of a logged-in server as JSON.
#include "ProbeCommand.h"
#include "ProbeListener.h"
#include "ProbeSession.h"
#include "RecordsJson.h"

#include "service/dataservice/KLDataService.h"

#include <QJsonDocument>

#include <cstdio>

namespace {

// Logs in, refuses to print when the event log failed, and otherwise writes the server, its
// channels and its events as one indented JSON document.
int runLogin(const ProbeOptions &options)
{
    ProbeSession session(options);
    // A nonzero login status becomes the exit code.
    if (const int status = session.login())
        return status;
    // Records without the log's would pass for a server that logged nothing.
    if (const auto &failure = session.listener()->eventLogError()) {
        ProbeSession::printError(QStringLiteral("wp-probe: the event log could not be read: %1 %2: %3")
                                     .arg(failure->domain)
                                     .arg(failure->code)
                                     .arg(failure->description));
        // Exits 1 before anything is written to standard output, so a reader never gets a document
        // without its events.
        return 1;
    }
    // Builds the records from the logged-in server and the shared data service's event-log
    // manager.
    const QJsonDocument document(RecordsJson::server(session.server(), KLDataService::sharedInstance().logEventManager()));
    // toJson returns UTF-8 bytes, which are written to standard output as they are.
    std::fputs(document.toJson(QJsonDocument::Indented).constData(), stdout);
    return 0;
}

// Registers the name, the usage text that states the output format, and the handler.
const ProbeCommandRegistrar loginRegistrar({QStringLiteral("login"), QStringLiteral(R"(login
  Waits until the login chain is quiet (no server query waiting or running
  or due to be asked again; the long poll does not count), prints the records
  as one JSON document on standard output and logs out. When the server's
  event log could not be read (its query and the tries again after it
  failed), it prints nothing on standard output and exits 1, with
  "wp-probe: the event log could not be read: <domain> <code>: <text>" on
  standard error.

  Output (keys of each object in alphabetical order, four-space indentation):
  {
    "server": {"address", "port", "ssl", "serverName", "model",
               "systemVersion", "buildNumber", "isOrvo", "diskStatus",
               "diskUsage", "diskSize"},
    "channels": [ one object per channel in list order:
      {"index", "sortOrder", "name", "isSettingAble", "noDriver",
       "camera": {"brand", "umsid", "ipAddress", "port", "wanIpAddress",
                  "wanPort", "userName"},
       "permissions": {"monitor", "playback", "ptz", "audio"},
       "status": {"recording", "manualRecording", "eventTrigger",
                  "connection"},
       "streams": [{"streamId", "codec", "codecName", "resolution",
                    "resolutionName"}],
       "capability": {"motion_dection", "audio", "audio_out",
                      "audio_out_type", "motion_detection_setting_supported",
                      "video_setting_supported", "ptz", "fisheye_type",
                      "alarm": [flags of the alarm inputs from 1]},
       "ptzCapbility": {"pan", "tilt", "zoom", "focus", "preset", "home",
                        "setPose", "tracking", "continuousMove",
                        "continuousMoveX"},
       "presets": [names]} ],
    "events": [ the event-log records, newest first:
      {"seq_num", "eventId", "type", "cameraNum", "level",
       "date_time" (ISO 8601, UTC), "message", "isDiskEvent"} ]
  }
  The camera's own password is never printed.)"),
                                       runLogin});

} // namespace
