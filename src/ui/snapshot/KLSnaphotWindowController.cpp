/*
 * Builds the snapshot window on the first window() call, wires Save As and Cancel to the manager,
 * and turns the window's first accepted close, from any route, into one close report.
 * windowDidLoad runs only inside window() and makes the default manager there, so its save dialog
 * is modal over this window. windowWillClose posts the notification that undoes the one sent at
 * load, then posts the close-and-release for the delegate.
 */
#include "ui/snapshot/KLSnaphotWindowController.h"

#include "ui/common/ChildWindowStyle.h"
#include "ui/common/QtCoordinates.h"
#include "ui/common/WindowMouseNotifications.h"
#include "service/core/KLLog.h"
#include "ui/common/UiLog.h"
#include "service/dataservice/KLNotificationCenter.h"
#include "ui/snapshot/KLSnaphotWindowLayout.h"
#include "ui/snapshot/KLSnaphotWindowManager.h"
#include "ui/snapshot/QtSnapshotSavePanel.h"
#include "ui/widgets/StretchedImageView.h"

#include <QDir>
#include <QEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

using namespace wp::ui;

KLSnaphotWindowController::KLSnaphotWindowController(const QImage &image, QWidget *parentWindow,
                                                     std::unique_ptr<KLSnaphotWindowManager> manager)
    : snapshotImage_(image)
    , ssManager_(std::move(manager))
    , parentWindow_(parentWindow)
{
}

KLSnaphotWindowController::~KLSnaphotWindowController()
{
    // The controller owns the window; window_ is a QPointer, so a window already destroyed
    // elsewhere reads as null and this delete does nothing.
    delegate_ = nullptr;
    delete window_;
}

QWidget *KLSnaphotWindowController::window()
{
    if (!window_) {
        window_ = new QWidget(parentWindow_);
        windowDidLoad();
    }
    return window_;
}

void KLSnaphotWindowController::windowDidLoad()
{
    // Paired with the false notification in windowWillClose; the two bracket the window's life.
    KLNotificationCenter::defaultCenter().postNotificationName(kSetWindowIgnoresMouseEventsTrue);
    applyChildWindowStyle(window_);
    window_->setWindowTitle(tr("Snapshot"));
    window_->setFixedSize(kWindowWidth, kWindowHeight);
    window_->installEventFilter(this);
    if (!ssManager_)
        ssManager_ = std::make_unique<KLSnaphotWindowManager>(snapshotImage_,
                                                              std::make_unique<QtSnapshotSavePanel>(window_));

    mainView = new QWidget(window_);
    mainView->setGeometry(0, 0, kWindowWidth, kWindowHeight);
    const auto layout = KLSnaphotWindowLayout::forSize({double(kWindowWidth), double(kWindowHeight)});
    m_ssView = new StretchedImageView(mainView);
    setFrame(m_ssView, layout.m_ssView);
    m_ssView->setImage(snapshotImage_);
    m_saveasBtn = new QPushButton(tr("Save As"), mainView);
    setFrame(m_saveasBtn, layout.m_saveasBtn);
    connect(m_saveasBtn, &QPushButton::clicked, this, &KLSnaphotWindowController::saveasBtnClicked);
    m_cancelBtn = new QPushButton(tr("Cancel"), mainView);
    setFrame(m_cancelBtn, layout.m_cancelBtn);
    connect(m_cancelBtn, &QPushButton::clicked, this, &KLSnaphotWindowController::cancelBtnClicked);
}

bool KLSnaphotWindowController::saveImageToFile()
{
    // Makes sure the window, and with it a default manager, exists before saving, since the
    // manager may only be created in windowDidLoad.
    window();
    return ssManager_->saveImageToFile();
}

void KLSnaphotWindowController::saveasBtnClicked()
{
    // A cancelled dialog leaves saveError empty, so only a real write failure shows the alert.
    if (!saveImageToFile() && !ssManager_->saveError().isEmpty())
        tellSaveFailed();
}

void KLSnaphotWindowController::tellSaveFailed()
{
    auto *alert = new QMessageBox(
        QMessageBox::Warning, QString(),
        tr("The picture could not be saved to %1.").arg(QDir::toNativeSeparators(ssManager_->saveFilePath())),
        QMessageBox::Ok, window_);
    alert->setObjectName(QStringLiteral("snapshotSaveFailureAlert"));
    alert->setInformativeText(ssManager_->saveError());
    // The alert deletes itself when closed and is window-modal, so open() returns at once and no
    // pointer to it is kept.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->open();
}

void KLSnaphotWindowController::cancelBtnClicked()
{
    if (window_)
        window_->close();
}

bool KLSnaphotWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // Qt sends a close to a window that is already closed, too; it ends once.
    if (watched == window_ && event->type() == QEvent::Close && event->isAccepted() && !closed_) {
        // Set before windowWillClose so a repeated close cannot report a second time.
        closed_ = true;
        windowWillClose();
    }
    return QObject::eventFilter(watched, event);
}

void KLSnaphotWindowController::windowWillClose()
{
    KLLogDebug(wpUi(), QStringLiteral("=== CLOSE WINDOW ==="));
    KLNotificationCenter::defaultCenter().postNotificationName(kSetWindowIgnoresMouseEventsFalse);
    postCloseAndRelease(*this, InstantWindowCloseDelegate::kSnapshotWindow);
}
