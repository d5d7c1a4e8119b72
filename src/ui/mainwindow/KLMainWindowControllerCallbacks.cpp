// The making of the window's listeners: its handling of channel changes and
// its event list.
#include "ui/mainwindow/KLMainWindowController.h"

#include "service/dataservice/KLDataService.h"
#include "ui/common/ServiceBridge.h"
#include "ui/mainwindow/ChannelChangesController.h"
#include "ui/mainwindow/EventLogController.h"
#include "ui/tree/ChannelTreesController.h"
#include "ui/tile/KLVideoViewController.h"

using namespace wp::ui;

// ChannelChangesController gets the window through its ChannelChangesHost base, which is private,
// so the reference is taken here inside the class; both controllers are made before the window's
// trees exist.
void KLMainWindowController::connectBridge()
{
    ChannelChangesHost &host = *this;
    channelChanges_ = std::make_unique<ChannelChangesController>(*bridge_, model_, host);
    eventLog_ = std::make_unique<EventLogController>(*bridge_, alertSound_, model_, fullScreen_,
                                                     service_.logEventManager(), mainServer_);
    connect(eventLog_.get(), &EventLogController::eventOnShownTile, this,
            [this](qint64 channelIndex) { tileOfChannel(channelIndex)->showAlarmRedFrame(); });
    // The server row's badge counts the list.
    connect(eventLog_.get(), &EventLogController::listChanged, this, [this] {
        // The list can change before the window loads and makes trees_, so the reload waits until
        // the trees exist.
        if (trees_)
            reloadTrees(Trees::Both);
    });
}

void KLMainWindowController::reloadTrees(Trees trees)
{
    // Trees::Playback skips the monitor tree and Trees::Monitor skips the playback tree;
    // Trees::Both reloads both.
    if (trees != Trees::Playback)
        trees_->reloadSourceList(views_.monitorSourceList);
    if (trees != Trees::Monitor) {
        trees_->reloadSourceList(views_.playbackSourceList);
        // The playback channel's name is set again right after its tree is listed anew.
        namePlaybackChannelInTree();
    }
}

qint64 KLMainWindowController::numberOfListedEvents() const
{
    // eventLog_ is made in connectBridge, so this count is only read after that call.
    return eventLog_->eventList().count();
}
