#pragma once

#include <QObject>

// One window's word to its tiles that the record of one of its channels
// changed, by channel index. The window's handling of the service's channel
// changes emits it; each tile and status view connects to it and reads what
// it shows from the channel record again, so none keeps a state the record
// no longer holds.
//
// Threads: main thread only. Owned by the window, whose tiles it outlives;
// a receiver that goes first is disconnected with it.
class ChannelRecordChanges : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // Something a tile's buttons, menus, title or status icons show changed:
    // the camera, the name, the rights, the capabilities, the PTZ
    // capabilities, the presets or the streams.
    void recordChanged(qint64 channelIndex);
    // The recording, manual-recording or event state changed: the status
    // icons follow, and the tile's manual-recording button.
    void statusChanged(qint64 channelIndex);
    // A manual-recording command of the channel has run its course: its
    // state is the recorder's word, changed or not, and the tile's button,
    // which showed the state the press asked for, shows that instead.
    void manualRecordingCommandEnded(qint64 channelIndex);
    // The camera or the user's live right changed: a tile's stream follows.
    void connectionChanged(qint64 channelIndex);
};
