#pragma once

#include "ui/common/RemoveCameraQuestion.h"

#include <QtGlobal>

#include <memory>

class KLDataService;
class KLNVRServer;
class QMessageBox;
class QUrl;

// What a tile asks of its camera through the data service: PTZ moves,
// presets and click-and-go, manual recording, the camera's settings page and,
// once the user said yes, removing the camera. The commands are sent and
// forgotten; the service logs the server's replies.
//
// Threads: main thread only. Owned by its tile; shares the server record;
// the service outlives it.
class KLCameraCommands {
public:
    // The camera's own PTZ commands for the overlay's six buttons.
    enum class Move : qint64 { Up = 0, Down = 1, Left = 2, Right = 3, Far = 10, Near = 11 };

    KLCameraCommands(KLDataService &service, std::shared_ptr<KLNVRServer> server, qint64 channelIndex);

    // One command per press; a camera that moves continuously is told so.
    void move(Move move, bool continuous);
    void goToPreset(qint64 presetIndex);
    // A point in the camera's 640 x 480 click-and-go space.
    void clickAndGo(qint64 x, qint64 y);
    void setManualRecording(bool on);
    // Orvo servers open their own page through the service; the others' page
    // opens in the user's browser.
    void configureCamera();
    // Removes the camera when the user answers yes.
    void askToRemoveCamera();
    // The removal question while it is open.
    QMessageBox *removeAlert() const { return removeQuestion_.alert(); }

    // The camera-settings page of servers that are not Orvo: the user name
    // but never the password, over https when the login used SSL.
    static QUrl cameraSettingsUrl(const KLNVRServer &server, qint64 channelIndex);

private:
    void sendPtzCommand(qint64 command, qint64 argument1, qint64 argument2);

    KLDataService &service_;
    const std::shared_ptr<KLNVRServer> server_;
    const qint64 channelIndex_;
    RemoveCameraQuestion removeQuestion_;
};
