/*
 * Builds and runs the main monitoring window. The constructor creates the window, starts listening
 * to the service through the bridge, and builds the settings, view tree, tiles, trees, event-log
 * window and pointer handling in a set order. It then gives the event log what the store already
 * holds. The controller owns the live tiles and the playback tile and is deleted when its window
 * is destroyed. It sends toolbar clicks and tile reports to MainWindowModel. As the model's host,
 * it turns the model's decisions into tile frames, visibility, streams and colours, and keeps the
 * page selector in step.
 */
#include "ui/mainwindow/KLMainWindowController.h"

#include "media/audio/KLAudioQueuePlayer.h"
#include "ui/common/MallocArenas.h"
#include "ui/common/QtCoordinates.h"
#include "ui/common/ServiceBridge.h"
#include "service/core/KLLog.h"
#include "ui/common/UiLog.h"
#include "service/dataservice/KLDataService.h"
#include "ui/eventlog/AlertSound.h"
#include "ui/mainwindow/ChannelChangesController.h"
#include "ui/mainwindow/ChildWindowsController.h"
#include "ui/mainwindow/EventLogController.h"
#include "ui/mainwindow/GridPointerController.h"
#include "ui/mainwindow/MainWindowSettingsController.h"
#include "ui/mainwindow/SequentialPagingController.h"
#include "ui/playback/PlaybackExportController.h"
#include "ui/startup/TerminationSignals.h"
#include "ui/mainwindow/KLWatchpostMainWindow.h"
#include "ui/mainwindow/ToolbarButtons.h"
#include "ui/playback/PlaybackPanelController.h"
#include "service/records/KLNVRChannel.h"
#include "service/records/KLNVRServer.h"
#include "ui/tile/KLVideoViewController.h"
#include "ui/tree/ChannelTreesController.h"
#include "ui/widgets/KLCustomizedButton.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QPushButton>
#include <QEvent>
#include <QShortcut>
#include <QThreadPool>
#include <QSplitter>
#include <QTreeView>

using namespace wp::ui;

namespace {

// kSelectedBorder marks the selected live tile and, permanently, the playback tile; kOtherBorder
// marks every unselected live tile (see colourTile).
const QColor kSelectedBorder = QColor::fromRgbF(1.0f, 0.5f, 0.11f, 0.9f);
const QColor kOtherBorder = QColor::fromRgbF(0.4f, 0.45f, 0.5f, 0.8f);

} // namespace

// Each part of the environment that is not given falls back to a default: the shared data service,
// the default alert sound and the default audio device.
KLMainWindowController::KLMainWindowController(std::shared_ptr<KLNVRServer> server, QWidget *parentWindow,
                                               Environment environment)
    : mainServer_(std::move(server)),
      service_(environment.service ? *environment.service : KLDataService::sharedInstance()),
      alertSound_(environment.alertSound ? environment.alertSound : AlertSound::makeDefault()),
      audioQueuePlayer_(std::make_unique<KLAudioQueuePlayer>(
          environment.audioDevice ? environment.audioDevice : KLAudioQueuePlayer::defaultDevice())),
      model_(*this), exportSavePanel_(std::move(environment.exportSavePanel)),
      loginWindowFactory_(std::move(environment.loginWindowFactory))
{
    // With WA_DeleteOnClose, closing deletes the window, and the destroyed handler below then
    // deletes this controller, so one close tears everything down.
    window_ = new KLWatchpostMainWindow(parentWindow, Qt::Window);
    window_->setObjectName(QStringLiteral("KLMainWindowController"));
    window_->setWindowTitle(QStringLiteral("Watchpost"));
    window_->setAttribute(Qt::WA_DeleteOnClose);
    // Closing the window releases the controller; the window may also go
    // with its parent at the end of the program.
    connect(window_, &QObject::destroyed, this, [this] {
        // Going already: it must not be deleted again.
        window_ = nullptr;
        // window_ is cleared first, so the destructor neither deletes the window again nor touches
        // it; nothing after this line may use members.
        delete this;
    });

    // Listening starts before the window reads the channels: a change an
    // operation reports while the window is built then reaches it (after the
    // building, on this thread) instead of falling between read and listen.
    bridge_ = ServiceBridge::create();
    // Connected before listening starts, so nothing the bridge emits can arrive before its
    // receivers exist.
    connectBridge();
    bridge_->startListening(service_);
    settings_ = std::make_unique<MainWindowSettingsController>(environment.settings, *eventLog_, model_, sheets_);
    // Applied settings rebuild both channel trees and, when one-channel digital zoom is on, bring
    // crop mode back in step.
    connect(settings_.get(), &MainWindowSettingsController::settingsApplied, this, [this] {
        reloadTrees(Trees::Both);
        if (model_.bOneChannelDigitalZoom())
            cropModeEnabledNotify();
    });
    // The order matters: awakeFromNib builds the views, tiles and currentPlaybackView_, which
    // windowDidLoad then uses for its filters and the playback panel. The event log's first update
    // waits for both.
    awakeFromNib();
    windowDidLoad();
    eventLog_->takeWhatTheStoreHolds();
}

KLMainWindowController::~KLMainWindowController()
{
    // Playback is stopped while the panel and its tile still exist.
    if (playbackPanel_)
        playbackPanel_->stopAllPlayback();
    // Listening ends before the tiles and window it feeds are destroyed.
    if (bridge_)
        bridge_->stopListening(service_);
    // Child windows go first: they may still report to this window.
    childWindows_.reset();
    // Tiles stop their streams and take their views with them.
    monitorTiles_.clear();
    currentPlaybackView_.reset();
    // This is still set only when the controller goes first. Disconnecting keeps the destroyed
    // handler from deleting this a second time, and clearing the callback leaves the window
    // without a pointer to this controller.
    if (window_) {
        disconnect(window_, nullptr, this, nullptr);
        window_->setFullscreenCallback(nullptr);
        delete window_;
    }
    // All that the login's windows and streams held is free now. Walking the
    // arenas takes a tenth of a second on a busy machine: not on the thread
    // that draws the login window.
    QThreadPool::globalInstance()->start(&MallocArenas::giveBackFreedPages);
}

// The controller is created on the heap with no owner, since its window's destruction deletes it,
// so only the window is returned. The other environment fields stay empty and take their defaults.
QWidget *KLMainWindowController::makeWindow(const std::shared_ptr<KLNVRServer> &server, QWidget *parentWindow,
                                            std::function<QWidget *(QWidget *parentWindow)> loginWindowFactory)
{
    Environment environment;
    environment.loginWindowFactory = std::move(loginWindowFactory);
    return (new KLMainWindowController(server, parentWindow, std::move(environment)))->window();
}

void KLMainWindowController::awakeFromNib()
{
    auto *mainView = new QWidget;
    window_->setCentralWidget(mainView);
    window_->setMinimumSize(1040, 600);
    window_->resize(1280, 800);
    // The content has its size before anything is placed in it.
    mainView->setGeometry(window_->rect());
    views_ = MainWindowViews::build(mainView);
    childWindows_ = std::make_unique<ChildWindowsController>(window_, views_.mainView);

    // This is set before the layout runs, because layoutMainView chooses the full-screen frame of
    // the monitor or playback view by it.
    bIsMonitoring_ = true;
    initTopToolBarBtns();
    layoutMainView();
    // Taken after layoutMainView, so it is the laid-out frame under the toolbar and not the view's
    // default geometry.
    fullScreen_.setInitialViewFrame(frameOf(views_.monitorView));
    views_.monitorSpliter->setGeometry(views_.monitorView->rect());
    views_.playbackSpliter->setGeometry(views_.playbackView->rect());
    // Both dividers start at the load-time tree-pane width (306) that FullScreenState also
    // remembers.
    for (QSplitter *splitter : {views_.monitorSpliter, views_.playbackSpliter})
        setDividerPosition(splitter, FullScreenState::kInitialDividerPosition);
    views_.playbackContainer->setGeometry(views_.playbackPane->rect());
    setFrame(views_.btnMonitorBackground,
             {0, 0, double(views_.monitorContainer->width()), double(views_.monitorContainer->height())});

    // The tiles must exist before the first page is shown, because each host method below does
    // nothing for a channel whose tile tileOfChannel cannot find.
    makeTiles();
    settings_->initDefaultSettings();
    model_.updateFilteredArray();
    model_.showFirstPage();

    // A single playback tile fills the playback area as layout 1, position 0.
    currentPlaybackView_ = std::make_unique<KLVideoViewController>(
        model_.getRectForLayout(1, 0, false), 0, mainServer_, false, service_, views_.playbackContainer);
    currentPlaybackView_->setViewControllerDelegate(this);
    currentPlaybackView_->setCustomButtonDelegate(this);
    currentPlaybackView_->followChanges(channelChanges_->recordChanges());
    // It keeps this colour for good, because colourTile recolours live tiles only.
    currentPlaybackView_->changeBackgroundColor(kSelectedBorder);

    views_.monitorView->show();
    views_.playbackView->hide();
    initTitleValueInPanels();
    ChannelTreesHost &treesHost = *this;
    trees_ = std::make_unique<ChannelTreesController>(mainServer_, service_, model_, treesHost, window_,
                                                      views_.monitorSourceList, views_.playbackSourceList);
    connect(trees_.get(), &ChannelTreesController::monitorSourceListDoubleClicked, this,
            &KLMainWindowController::monitorSourceListDoubleClicked);
    connect(trees_.get(), &ChannelTreesController::playbackSourceListDoubleClicked, this,
            &KLMainWindowController::playbackSourceListDoubleClicked);
    trees_->initSourceLists();
    eventLog_->initEventLogWindow(window_, notifyBtn());
    ChildWindowsController &childWindows = *childWindows_;
    // The pointer controller reads live tiles and the mode through callbacks, so it always sees
    // the current ones. The playback tile is a raw pointer that currentPlaybackView_ owns.
    gridPointer_ = std::make_unique<GridPointerController>(
        model_, window_, views_, childWindows,
        GridPointerController::Tiles{[this](qint64 channelIndex) { return tileOfChannel(channelIndex); },
                                     currentPlaybackView_.get(), [this] { return bIsMonitoring_; }});
}

void KLMainWindowController::windowDidLoad()
{
    // Registered here and cleared again in the destructor before the window is deleted.
    window_->setFullscreenCallback(this);

    // One filter covers several widgets, and eventFilter tells them apart to intercept the
    // window's close and lay out whatever was resized.
    for (QWidget *watched : {static_cast<QWidget *>(window_), views_.mainView, views_.monitorView,
                             views_.playbackView, views_.playbackPane, views_.monitorContainer,
                             views_.playbackContainer})
        watched->installEventFilter(this);
    // A drag of either divider runs splitViewDidResizeSubviews.
    for (QSplitter *splitter : {views_.monitorSpliter, views_.playbackSpliter})
        connect(splitter, &QSplitter::splitterMoved, this, [this] { splitViewDidResizeSubviews(); });
    // activated fires only on a user's choice, not on pagesChanged's setCurrentIndex, so the model
    // does not hear back its own page changes.
    connect(views_.pageSelectCombo, &QComboBox::activated, this, &KLMainWindowController::comboBoxSelected);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), window_);
    connect(escape, &QShortcut::activated, this, &KLMainWindowController::cancelOperation);
    // The panel takes currentPlaybackView_, its tile view and the bridge, so it can only be made
    // after awakeFromNib built them.
    playbackPanel_ = std::make_unique<PlaybackPanelController>(
        mainServer_, service_,
        PlaybackPanelController::Window{this, window_, views_.playbackPane, views_.playbackContainer,
                                        currentPlaybackView_.get(), currentPlaybackView_->tileView(),
                                        audioQueuePlayer_.get(), bridge_.get()},
        std::move(exportSavePanel_));
    connect(playbackPanel_.get(), &PlaybackPanelController::currentPlaybackChannelChanged, trees_.get(),
            &ChannelTreesController::selectPlaybackChannel);
}

void KLMainWindowController::initTopToolBarBtns()
{
    const Size size{double(views_.mainView->width()), double(views_.mainView->height())};
    // Buttons are stored in the same order as toolbarButtons(), and placeToolbarButtons relies on
    // this by matching specs and buttons by index.
    for (const ToolbarButtonSpec &spec : toolbarButtons()) {
        auto *button = new KLCustomizedButton(toolbarButtonFrame(spec, size), QString::fromLatin1(spec.image),
                                              spec.statesCount, spec.reactToSelection, views_.mainView);
        button->setObjectName(QString::fromLatin1(spec.name));
        button->setDelegate(this);
        button->setTag(spec.tag);
        button->changeButtonStateTo(spec.initialState);
        button->setHidden(spec.initiallyHidden);
        toolbarButtons_.push_back(button);
    }
}

void KLMainWindowController::makeTiles()
{
    // Without a server there are no channels and so no tiles.
    const qint64 count = mainServer_ ? mainServer_->channelCount() : 0;
    for (qint64 i = 0; i < count; ++i) {
        // One tile per channel, first put at position i % 16 of the 16-tile layout, so channel 17
        // starts at position 1. Tiles start hidden until the model shows them.
        auto tile = std::make_unique<KLVideoViewController>(model_.getRectForLayout(16, i % 16, true), i,
                                                            mainServer_, true, service_, views_.monitorContainer);
        tile->setViewControllerDelegate(this);
        tile->setCustomButtonDelegate(this);
        tile->followChanges(channelChanges_->recordChanges());
        tile->view()->hide();
        monitorTiles_.push_back(std::move(tile));
    }
    model_.makeTiles(count);
}

KLVideoViewController *KLMainWindowController::tileOfChannel(qint64 channelIndex) const
{
    // A channel index is the tile's index in monitorTiles_, as makeTiles builds them, and an index
    // out of range gives null.
    if (channelIndex < 0 || channelIndex >= qint64(monitorTiles_.size()))
        return nullptr;
    return monitorTiles_[std::size_t(channelIndex)].get();
}

std::shared_ptr<KLNVRChannel> KLMainWindowController::channelOfTile(qint64 channelIndex) const
{
    const KLVideoViewController *tile = tileOfChannel(channelIndex);
    return tile ? tile->mainChannel() : nullptr;
}

const MainWindowGestures &KLMainWindowController::gestures() const
{
    return gridPointer_->gestures();
}

bool KLMainWindowController::beginRowDrag(qint64 channelSortOrder)
{
    return gridPointer_->beginRowDrag(channelSortOrder);
}

void KLMainWindowController::endRowDrag(Point point)
{
    gridPointer_->endRowDrag(point);
}

KLCustomizedButton *KLMainWindowController::toolbarButton(qint64 tag) const
{
    // A linear search by tag that gives null when no button has it.
    for (KLCustomizedButton *button : toolbarButtons_)
        if (button->tag() == tag)
            return button;
    return nullptr;
}

// --- Toolbar, layouts, pages ---

void KLMainWindowController::customBtnClickedInside(KLCustomizedButton *sender)
{
    if (!sender)
        return;
    const qint64 tag = sender->tag();
    // The full-screen button goes through switchToLayout as layout 0, which toggles the
    // full-screen state in either mode.
    if (tag == kFullScreenTag) {
        switchToLayout(0);
    } else if (isLayoutTag(tag)) {
        model_.setOriginLayoutNumber(-1);
        switchToLayout(tag);
    } else if (tag == kNotifyTag) {
        eventLog_->popupLogEventWindow();
    } else if (tag == kSequentialEnableTag) {
        sequence_->toggleSequentialMode();
    } else if (tag == kSequentialSettingTag) {
        sheets_.open(sheets_.panelInterval);
    } else if (tag == kOptionTag) {
        settings_->showSettingsSheet();
    } else if (tag == kAboutTag) {
        sheets_.open(sheets_.panelAbout);
    } else if (tag == kLogoutTag) {
        logoutBtnClicked();
    } else if (tag == kMonitorTag) {
        monitorBtnClicked();
    } else if (tag == kPlaybackTag) {
        playbackBtnClicked();
    }
}

void KLMainWindowController::switchToLayout(qint64 layout)
{
    // In playback only layout 0 does anything; other layout numbers are ignored there.
    if (!bIsMonitoring_) {
        if (layout == 0) {
            switchFullScreenState();
            views_.playbackSourceList->setFocus();
        }
        return;
    }
    if (layout != 0) {
        model_.switchLayout(layout);
        updateLayoutBtnImages();
        return;
    }
    // In live mode the toggle also moves to the page that holds the selected tile.
    switchFullScreenState();
    views_.monitorSourceList->setFocus();
    model_.showPageOfSelection();
}

void KLMainWindowController::updateLayoutBtnImages()
{
    for (KLCustomizedButton *button : toolbarButtons_)
        if (isLayoutTag(button->tag()))
            button->changeButtonStateTo(button->tag() == model_.currentLayoutNumber() ? 3 : 0);
}

void KLMainWindowController::comboBoxSelected(int index)
{
    // No item (-1) and the page already shown are ignored, and a new page opens at position 0.
    if (index >= 0 && index != model_.currentSelectedPage())
        changeMonitorViewContentToPage(index, 0);
}

void KLMainWindowController::changeMonitorViewContentToPage(qint64 page, qint64 position)
{
    model_.changeMonitorViewContentToPage(page, position);
}

// --- What the tiles report ---

void KLMainWindowController::userChangedSelection(qint64 windowIndex, qint64 filteredIndex)
{
    model_.userChangedSelection(windowIndex, filteredIndex);
}

void KLMainWindowController::userDoubleClickOnPoint(Point point, qint64 windowNumber, qint64 filteredIndex)
{
    // The model answers a double click with a layout only when the click should zoom, and only
    // then is the layout switched.
    if (const auto layout = model_.doubleClickZoom(point, windowNumber, filteredIndex, gridPaneOrigin()))
        switchToLayout(*layout);
}

Point KLMainWindowController::gridPaneOrigin() const
{
    const QWidget *pane = bIsMonitoring_ ? views_.monitorContainer : views_.playbackPane;
    const QPoint topLeft = pane->mapTo(window_, QPoint(0, 0));
    // Qt's top-left y becomes a bottom-left origin: a pane 600 high whose top is 40 below the
    // window's top, in an 800-high window, gets y = 800 - 40 - 600 = 160.
    return {double(topLeft.x()), double(window_->height() - topLeft.y() - pane->height())};
}

void KLMainWindowController::cropModeEnabledNotify()
{
    model_.cropModeEnabledNotify();
}

void KLMainWindowController::popupPlaybackWindow(const std::shared_ptr<KLNVRServer> &server,
                                                 const std::shared_ptr<KLNVRChannel> &channel)
{
    childWindows_->popupPlaybackWindow(server, channel);
}

void KLMainWindowController::popupSnapshotWindow(const QImage &picture)
{
    childWindows_->popupSnapshotWindow(picture);
}

void KLMainWindowController::popupIPCAMHomePageWindow(const QString &url)
{
    childWindows_->popupIPCAMHomePageWindow(url);
}

void KLMainWindowController::didReceiveEncodedFrameAudio(const QByteArray &audio, const AudioInfo &audioInfo)
{
    // takeAudioReset is asked once per frame, and a frame that follows a true answer is pushed
    // with the reset flag.
    if (model_.takeAudioReset())
        audioQueuePlayer_->pushAudioFrame(audio, audioInfo, true);
    else
        audioQueuePlayer_->pushAudioFrame(audio, audioInfo);
}

// --- Layout of the view tree ---

bool KLMainWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true from the filter swallows the close, which windowShouldClose does while it
    // asks about a running export.
    if (event->type() == QEvent::Close && watched == window_)
        return windowShouldClose(static_cast<QCloseEvent *>(event));
    if (event->type() != QEvent::Resize)
        return QObject::eventFilter(watched, event);
    // Each resized widget re-lays what it holds: the main view lays out the toolbar and both
    // views, each view sizes its splitter, and the containers place their tiles.
    if (watched == views_.mainView)
        layoutMainView();
    else if (watched == views_.monitorView)
        views_.monitorSpliter->setGeometry(views_.monitorView->rect());
    else if (watched == views_.playbackView)
        views_.playbackSpliter->setGeometry(views_.playbackView->rect());
    else if (watched == views_.playbackPane && playbackPanel_)
        playbackPanel_->layoutPlaybackPane();
    else if (watched == views_.monitorContainer)
        viewIsResizing();
    else if (watched == views_.playbackContainer)
        layoutPlaybackTile();
    return QObject::eventFilter(watched, event);
}

bool KLMainWindowController::windowShouldClose(QCloseEvent *event)
{
    // A running export is stopped only when the user agrees (a termination
    // signal does not ask: the export then ends without a file).
    if (leavingAgreed_ || TerminationSignals::requested() || !playbackPanel_ ||
        !playbackPanel_->exportController().isExporting())
        return false;
    // Otherwise the close is refused for now. The QPointer covers a window that is gone by the
    // time the user answers.
    event->ignore();
    QPointer<QWidget> window(static_cast<QWidget *>(window_));
    playbackPanel_->exportController().askToEnd([this, window] {
        // With the flag set, the repeated close passes straight through the first check.
        leavingAgreed_ = true;
        if (window)
            window->close();
    });
    return true;
}

void KLMainWindowController::layoutMainView()
{
    // In bottom-left coordinates the toolbar is the top strip (y = H minus its height), and the
    // views fill the rest from y = 0. In full screen the active mode's view takes the whole
    // content instead.
    const double W = views_.mainView->width(), H = views_.mainView->height();
    const Rect underToolbar{0, 0, W, H - MainWindowViews::kToolbarHeight}, whole{0, 0, W, H};
    const bool fullScreen = fullScreen_.bIsFullScreen();
    setFrame(views_.upToolBar, {0, H - MainWindowViews::kToolbarHeight, W, MainWindowViews::kToolbarHeight});
    setFrame(views_.monitorView, fullScreen && bIsMonitoring_ ? whole : underToolbar);
    setFrame(views_.playbackView, fullScreen && !bIsMonitoring_ ? whole : underToolbar);
    views_.placeToolbarDecorations(W, H);
    placeToolbarButtons();
}

void KLMainWindowController::placeToolbarButtons()
{
    const Size size{double(views_.mainView->width()), double(views_.mainView->height())};
    const auto &specs = toolbarButtons();
    // Buttons are paired with specs by index, and bounding by both sizes keeps a mismatch from
    // reading past either list.
    for (std::size_t i = 0; i < specs.size() && i < toolbarButtons_.size(); ++i)
        setFrame(toolbarButtons_[i], toolbarButtonFrame(specs[i], size));
}

void KLMainWindowController::layoutPlaybackTile()
{
    if (!currentPlaybackView_)
        return;
    // After the container resizes, the playback tile is refitted to layout 1 at the new size and
    // its font follows.
    setFrame(currentPlaybackView_->view(), model_.getRectForLayout(1, 0, false));
    currentPlaybackView_->updateFontSize();
}

// --- MainWindowModelHost ---

std::int64_t KLMainWindowController::channelCount() const
{
    return mainServer_ ? mainServer_->channelCount() : 0;
}

ChannelAccess KLMainWindowController::channelAccess(std::int64_t channelIndex) const
{
    const auto channel = mainServer_ ? mainServer_->channelAt(channelIndex) : nullptr;
    // A missing server or channel gives default-constructed access.
    if (!channel)
        return {};
    return {channel->isSettingAble(), channel->mMonitorPermission(), channel->mPlaybackAuthorization()};
}

Size KLMainWindowController::gridAreaSize(bool live) const
{
    const QWidget *area = live ? views_.monitorContainer : views_.playbackContainer;
    // A missing area reports a zero size.
    return area ? Size{double(area->width()), double(area->height())} : Size{};
}

TileFractions KLMainWindowController::tileFractions(std::int64_t layout, std::int64_t position) const
{
    return settings_->tileFractions(layout, position);
}

void KLMainWindowController::tileIndicesChanged(const GridTile &tile)
{
    if (KLVideoViewController *t = tileOfChannel(tile.channelIndex)) {
        t->setWindowIndex(tile.windowIndex);
        t->setFilteredIndex(tile.filteredIndex);
        t->setFilteredChannelIndex(tile.filteredChannelIndex);
    }
}

void KLMainWindowController::showTile(std::int64_t channelIndex, const Rect &frame)
{
    if (KLVideoViewController *t = tileOfChannel(channelIndex)) {
        setFrame(t->view(), frame);
        // The tile is placed before it is shown, and its font is then sized to the new frame.
        t->view()->show();
        t->updateFontSize();
    }
}

void KLMainWindowController::hideTile(std::int64_t channelIndex)
{
    if (KLVideoViewController *t = tileOfChannel(channelIndex))
        t->view()->hide();
}

bool KLMainWindowController::isTileShown(std::int64_t channelIndex) const
{
    const KLVideoViewController *t = tileOfChannel(channelIndex);
    // A channel without a tile counts as hidden.
    return t && !t->view()->isHidden();
}

void KLMainWindowController::startTile(std::int64_t channelIndex)
{
    if (KLVideoViewController *t = tileOfChannel(channelIndex))
        t->startManager();
}

void KLMainWindowController::stopTile(std::int64_t channelIndex)
{
    if (KLVideoViewController *t = tileOfChannel(channelIndex))
        t->stopManager();
}

void KLMainWindowController::colourTile(std::int64_t channelIndex, bool selected)
{
    if (KLVideoViewController *t = tileOfChannel(channelIndex))
        t->changeBackgroundColor(selected ? kSelectedBorder : kOtherBorder);
}

void KLMainWindowController::setTileSelected(std::int64_t channelIndex, bool selected)
{
    if (KLVideoViewController *t = tileOfChannel(channelIndex))
        t->setSelectedWindow(selected);
}

bool KLMainWindowController::isTileCropEnabled(std::int64_t channelIndex) const
{
    const KLVideoViewController *t = tileOfChannel(channelIndex);
    return t && t->bIsCropEnable();
}

void KLMainWindowController::forceDisableCropMode(std::int64_t channelIndex)
{
    if (KLVideoViewController *t = tileOfChannel(channelIndex))
        t->forceDisableCropMode();
}

void KLMainWindowController::pagesChanged(std::int64_t numberOfPages, std::int64_t currentSelectedPage)
{
    // Items are added or taken at the end only, so a list the user has open
    // keeps its place. The selector's own change signal tells whoever follows
    // the page shown; a user's choice comes through `activated` alone.
    QComboBox *combo = views_.pageSelectCombo;
    while (combo->count() > numberOfPages)
        combo->removeItem(combo->count() - 1);
    while (combo->count() < numberOfPages)
        combo->addItem(QString::number(combo->count() + 1));
    // A page out of range leaves nothing selected (-1): with 3 pages, page 5 gives -1.
    combo->setCurrentIndex(currentSelectedPage >= 0 && currentSelectedPage < numberOfPages ? int(currentSelectedPage)
                                                                                           : -1);
}

void KLMainWindowController::log(const std::string &line)
{
    // Model traces go to the UI input category at debug level.
    KLLogDebug(wpUiInput(), QString::fromStdString(line));
}
