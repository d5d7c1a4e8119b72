// The snapshot window and its manager, with the save dialog faked.
#include "ChildWindowTestSupport.h"
#include "EventLoop.h"
#include "ScopedVariable.h"
#include "ui/common/QtCoordinates.h"
#include "ui/snapshot/KLSnaphotWindowController.h"
#include "ui/snapshot/KLSnaphotWindowManager.h"
#include "ui/snapshot/QtSnapshotSavePanel.h"
#include "ui/snapshot/SnapshotSavePanel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace wp::test {
namespace {

// Answers the dialog as a user would, and remembers the proposed names.
class FakeSavePanel : public SnapshotSavePanel {
public:
    // The answer is fixed at construction, and every runModal call returns that same answer:
    // std::nullopt acts as a cancelled dialog, and a Choice acts as a folder and name the user
    // confirmed.
    explicit FakeSavePanel(std::optional<Choice> answer) : answer_(std::move(answer)) {}

    // Each proposed name is recorded before the answer is returned, so a test can check both what
    // the manager offered and how many times it asked.
    std::optional<Choice> runModal(const QString &proposedName) override
    {
        proposals->push_back(proposedName);
        return answer_;
    }

    // The list is held through a shared_ptr so that it outlives the panel: makeManager moves the
    // panel into the manager and keeps only this pointer for the test to read.
    std::shared_ptr<QStringList> proposals = std::make_shared<QStringList>();

private:
    std::optional<Choice> answer_;
};

// Pairs the manager under test with the names its panel was offered, so tests can unpack both with
// a structured binding.
struct Manager {
    std::unique_ptr<KLSnaphotWindowManager> manager;
    std::shared_ptr<QStringList> proposals;
};

// The clock is a lambda returning the fixed now, which makes the proposed name predictable: with
// the default, the proposal is "Snapshot-1398074400".
Manager makeManager(const QImage &picture, std::optional<SnapshotSavePanel::Choice> answer, qint64 now = 1398074400)
{
    auto panel = std::make_unique<FakeSavePanel>(std::move(answer));
    // The pointer is copied here because panel is empty once it has been moved into the manager on
    // the next line.
    auto proposals = panel->proposals;
    return {std::make_unique<KLSnaphotWindowManager>(picture, std::move(panel), [now] { return now; }), proposals};
}

// Hidden entries are listed too, without "." and "..", sorted by name, so a stray or partial file
// left by a save shows up in the comparisons.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(SnapshotWindowManager, ProposesTheWholeUnixTimeAndCancelWritesNothing)
{
    QTemporaryDir folder;
    const LogCapture log;
    // The second value does not fit a signed 32-bit count of seconds, so the proposal must print
    // the whole 64-bit value to match.
    for (const qint64 now : {qint64(1398074400), qint64(4102444800)}) { // 2014-04-21 10:00 UTC; 2100, past 2038
        auto [manager, proposals] = makeManager(quarteredPicture(8, 6), std::nullopt, now);
        // A nullopt answer means cancel, so the save returns false and nothing may appear in the
        // folder.
        EXPECT_FALSE(manager->saveImageToFile());
        ASSERT_EQ(proposals->size(), 1);
        EXPECT_EQ(proposals->front(), QStringLiteral("Snapshot-%1").arg(now));
    }
    // One LogCapture gathers the messages of both runs, so a single cancel line is enough for this
    // check.
    EXPECT_TRUE(log.has("[Save image] Cancel process"));
    EXPECT_TRUE(entries(folder.path()).isEmpty());
}

// A name that ends in a picture suffix, in any case, is the file written, in
// that format; any other name gets ".jpg".
TEST(SnapshotWindowManager, WritesTheTypedNameWithJpgAddedUnlessItEndsInAPictureSuffix)
{
    QTemporaryDir folder;
    const LogCapture log;
    const QImage picture = quarteredPicture(64, 48);
    // Each case gives the name typed, the file expected on disk and the format to detect;
    // "my.shot" shows that a dot alone does not count as a picture suffix.
    const struct {
        const char *typed;
        const char *written;
        const char *format;
    } cases[] = {
        {"front door", "front door.jpg", "jpg"}, {"again.jpg", "again.jpg", "jpg"},
        {"back.JPG", "back.JPG", "jpg"},         {"wide.Jpeg", "wide.Jpeg", "jpg"},
        {"night.png", "night.png", "png"},       {"gate.PNG", "gate.PNG", "png"},
        {"my.shot", "my.shot.jpg", "jpg"},
    };
    QStringList written;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const QString name = QString::fromUtf8(c.typed);
        auto [manager, proposals] = makeManager(picture, SnapshotSavePanel::Choice{folder.path(), name});
        ASSERT_TRUE(manager->saveImageToFile());
        // saveFilePath is the joined path with any suffix added, while fileName keeps the name
        // exactly as it was typed.
        EXPECT_EQ(manager->saveFilePath(), folder.path() + "/" + c.written);
        EXPECT_EQ(manager->fileName(), name);
        EXPECT_EQ(manager->dirPath(), folder.path());
        QImageReader reader(manager->saveFilePath());
        // QImageReader reports JPEG files as "jpeg", so the case's "jpg" is mapped to that before
        // comparing.
        EXPECT_EQ(reader.format(), QByteArray(c.format) == "png" ? QByteArray("png") : QByteArray("jpeg"));
        written << QString::fromUtf8(c.written);
    }
    // Sorted to match the name order of entries, so the folder must hold exactly the files written
    // and nothing else.
    written.sort();
    EXPECT_EQ(entries(folder.path()), written);
    EXPECT_TRUE(log.has("[Save image] success"));

    QFile file(folder.path() + "/front door.jpg");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    // The data must open with the JPEG start marker, which shows that a name without a suffix was
    // written as JPEG and not just given the name.
    EXPECT_TRUE(data.startsWith("\xff\xd8"));
    const QImage decoded = QImage::fromData(data, "jpg");
    ASSERT_EQ(decoded.size(), picture.size());
    // Highest quality: each quarter keeps its colour to within a few steps.
    for (const QPoint p : {QPoint(8, 8), QPoint(56, 8), QPoint(8, 40), QPoint(56, 40)}) {
        const QColor want = picture.pixelColor(p);
        const QColor got = decoded.pixelColor(p);
        // The summed channel differences may reach 12, so a drift of 4 in each of red, green and
        // blue is the most that passes evenly.
        EXPECT_LE(std::abs(want.red() - got.red()) + std::abs(want.green() - got.green()) +
                      std::abs(want.blue() - got.blue()),
                  12)
            << p.x() << "," << p.y();
    }
    // The expected picture is converted to the format the PNG was read back in, so the comparison
    // is of pixels rather than of in-memory formats.
    EXPECT_EQ(QImage(folder.path() + "/night.png"), picture.convertToFormat(QImage(folder.path() + "/night.png").format()))
        << "PNG keeps every pixel";
}

TEST(SnapshotWindowManager, AFailedSaveReturnsFalseAndLeavesNoPartialFile)
{
    QTemporaryDir folder;
    // A folder the file cannot go into, a name taken by a folder, and no picture at all.
    ASSERT_TRUE(QDir(folder.path()).mkdir("taken.jpg"));
    struct Case {
        const char *label;
        QString directory;
        QString name;
        QImage picture;
    } cases[] = {
        {"missing folder", folder.path() + "/missing", "shot", quarteredPicture(8, 6)},
        {"name taken by a folder", folder.path(), "taken", quarteredPicture(8, 6)},
        {"no picture", folder.path(), "empty", QImage()},
    };
    // A fresh LogCapture for each case ties each FAIL line to its own case.
    for (const auto &c : cases) {
        const LogCapture log;
        auto [manager, proposals] = makeManager(c.picture, SnapshotSavePanel::Choice{c.directory, c.name});
        EXPECT_FALSE(manager->saveImageToFile()) << c.label;
        EXPECT_FALSE(manager->saveError().isEmpty()) << c.label;
        EXPECT_TRUE(log.has("[Save image] FAIL")) << c.label;
        // Only the pre-made folder may remain, so no case may leave a partial or temporary file
        // behind.
        EXPECT_EQ(entries(folder.path()), QStringList({"taken.jpg"})) << c.label;
    }
}

// Answers the real save dialog as a user would: types a name into it,
// confirms, and answers Yes to a replace question, whose text it keeps.
class SaveDialogUser {
public:
    // The active modal widget is polled every 10 ms because the file dialog and the message box
    // run their own event loops, and the test cannot act between its own statements while they do.
    explicit SaveDialogUser(const QString &typed)
    {
        QObject::connect(&poll_, &QTimer::timeout, [this, typed] {
            QWidget *modal = QApplication::activeModalWidget();
            // Every replace question is kept and answered Yes; the test then checks that exactly
            // one was asked.
            if (auto *question = qobject_cast<QMessageBox *>(modal)) {
                questions << question->text();
                question->button(QMessageBox::Yes)->click();
            } else if (auto *dialog = qobject_cast<QFileDialog *>(modal); dialog && !typedOnce_) {
                typedOnce_ = true;
                // This depends on the widget-based dialog naming its file name edit
                // "fileNameEdit", which is why the fixture turns native dialogs off.
                dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(typed);
                // Later: a replace question then runs while this poll is not on the stack.
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            }
        });
        // The timer starts at construction, so the user must exist before the call that opens the
        // dialog; the dialog's modal loop is what lets the timer fire.
        poll_.start(10);
    }

    QStringList questions;

private:
    QTimer poll_;
    bool typedOnce_ = false;
};

// The real dialog, in a home of the test's own.
class SnapshotSaveDialog : public ::testing::Test {
protected:
    // Native dialogs cannot be driven through their widgets, so the attribute is set for each test
    // and cleared in the destructor so that it does not carry into other tests.
    SnapshotSaveDialog() { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }
    ~SnapshotSaveDialog() override { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, false); }

    QString pictures() const { return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation); }

    // Members are built in declaration order, so the temporary home exists before the variables
    // point at it, and the variables are restored before the home is removed.
    QTemporaryDir home;
    const ScopedVariable homeVariable{"HOME", home.path()};
    const ScopedVariable configVariable{"XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config"))};
    QWidget parentWindow;
};

// The proposed name lies in a folder that exists: the pictures folder, made
// when missing, or the home folder when it cannot be made.
TEST_F(SnapshotSaveDialog, ProposesThePicturesFolderMadeWhenMissingElseHome)
{
    // This guards the removals below: if the pictures folder lay outside the temporary home, the
    // test would delete a real folder.
    ASSERT_TRUE(pictures().startsWith(home.path())) << pictures().toStdString();
    for (const bool blocked : {false, true}) {
        SCOPED_TRACE(blocked ? "a file where the folder would be" : "no pictures folder");
        // Each run starts with no pictures folder; in the blocked run, a plain file then takes its
        // path so that the folder cannot be made.
        QDir(pictures()).removeRecursively();
        if (blocked) {
            QFile file(pictures());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        QString proposed;
        QTimer poll;
        // Reads the proposed path from the dialog and then rejects it, which makes runModal return
        // nullopt.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                proposed = dialog->selectedFiles().value(0);
                dialog->reject();
            }
        });
        poll.start(10);
        QtSnapshotSavePanel panel(&parentWindow);
        EXPECT_FALSE(panel.runModal(QStringLiteral("Snapshot-1398074400")));
        const QFileInfo file(proposed);
        EXPECT_EQ(file.completeBaseName(), QStringLiteral("Snapshot-1398074400"));
        EXPECT_TRUE(file.dir().exists()) << proposed.toStdString();
        // With the folder blocked, the proposal falls back to the home folder; otherwise it lies
        // in the pictures folder that was just made.
        EXPECT_EQ(file.absolutePath(), QFileInfo(blocked ? home.path() : pictures()).absoluteFilePath());
        // Removes the blocking file of the blocked run; after the other run, the folder is removed
        // at the top of the next iteration.
        QFile::remove(pictures());
    }
}

// The question is about the file that is written, whatever suffix the name
// has, and Yes replaces that file with the new picture in its format.
TEST_F(SnapshotSaveDialog, ReplacingAPictureAsksAboutTheFileThatIsWritten)
{
    const QImage picture = quarteredPicture(64, 48);
    // Typing "front" or "my.shot" must lead to the existing ".jpg" file, because the suffix is
    // added before the replace question is asked.
    const struct {
        const char *existing;
        const char *typed;
        const char *format;
    } cases[] = {
        {"front.jpg", "front", "jpeg"},     {"front.jpg", "front.jpg", "jpeg"}, {"back.JPG", "back.JPG", "jpeg"},
        {"back.jpeg", "back.jpeg", "jpeg"}, {"night.png", "night.png", "png"},  {"my.shot.jpg", "my.shot", "jpeg"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // A new folder for each case keeps the single-entry check exact.
        QTemporaryDir folder;
        const QString existingName = QString::fromUtf8(c.existing);
        QFile existing(folder.filePath(existingName));
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("an older picture");
        existing.close();

        // The real panel is used with the default clock, since this test types its own name and
        // never reads the proposal.
        KLSnaphotWindowManager manager(picture, std::make_unique<QtSnapshotSavePanel>(&parentWindow));
        const SaveDialogUser user(folder.filePath(QString::fromUtf8(c.typed)));
        ASSERT_TRUE(manager.saveImageToFile());
        ASSERT_EQ(user.questions.size(), 1);
        // The question must name the file that ends up written, suffix included, and not the text
        // that was typed.
        EXPECT_TRUE(user.questions[0].startsWith(existingName + " already exists")) << user.questions[0].toStdString();
        EXPECT_EQ(manager.saveFilePath(), folder.filePath(existingName));
        EXPECT_EQ(entries(folder.path()), QStringList{existingName});
        // The old file held plain text, so reading an image format back shows that the new picture
        // overwrote it.
        EXPECT_EQ(QImageReader(existing.fileName()).format(), QByteArray(c.format)) << "the new picture replaced the old";
    }
}

class SnapshotWindowTest : public ::testing::Test {
protected:
    // The QPointer lets tests see when the controller has been deleted after its window closes.
    QPointer<KLSnaphotWindowController> open(std::optional<SnapshotSavePanel::Choice> answer)
    {
        auto [manager, proposals] = makeManager(picture, std::move(answer));
        auto *controller = new KLSnaphotWindowController(picture, &parentWindow, std::move(manager));
        controller->setDelegate(&recorder);
        controller->window()->show();
        return controller;
    }

    QWidget parentWindow;
    CloseRecorder recorder;
    const QImage picture = quarteredPicture(320, 180);
};

TEST_F(SnapshotWindowTest, LaysOutThePictureAboveTheTwoButtons)
{
    const auto controller = open(std::nullopt);
    QWidget *window = controller->window();
    const double w = KLSnaphotWindowController::kWindowWidth;
    const double h = KLSnaphotWindowController::kWindowHeight;
    EXPECT_EQ(window->size(), QSize(int(w), int(h)));
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(window->parentWidget(), &parentWindow);
    QPushButton *save = nullptr;
    QPushButton *cancel = nullptr;
    for (auto *button : window->findChildren<QPushButton *>())
        (button->text() == "Save As" ? save : cancel) = button;
    ASSERT_TRUE(save && cancel);
    // Both buttons are 100 by 25 and sit 60 units in from either side, at a height of h / 3 - 90
    // rounded.
    EXPECT_EQ(ui::frameOf(save), (ui::Rect{60, std::round(h / 3 - 90), 100, 25}));
    EXPECT_EQ(ui::frameOf(cancel), (ui::Rect{w - 160, std::round(h / 3 - 90), 100, 25}));
    EXPECT_EQ(cancel->text(), "Cancel");
    // In Qt's top-left terms the buttons lie under the picture.
    EXPECT_GT(save->geometry().top(), int(h / 3));
    delete controller;
}

TEST_F(SnapshotWindowTest, SaveAsKeepsTheWindowOpen)
{
    QTemporaryDir folder;
    const auto controller = open(SnapshotSavePanel::Choice{folder.path(), "first"});
    for (auto *button : controller->window()->findChildren<QPushButton *>())
        if (button->text() == "Save As")
            button->click();
    EXPECT_TRUE(QFile::exists(folder.path() + "/first.jpg"));
    // Waits for queued work, so that a close reported from the event loop would show up before the
    // visibility check.
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    EXPECT_TRUE(controller->window()->isVisible());
    EXPECT_TRUE(recorder.reports.empty());
    delete controller;
}

// A save that fails is told in an alert over the window naming the file; a
// cancelled dialog says nothing.
TEST_F(SnapshotWindowTest, AFailedSaveIsToldInAnAlertNamingTheFile)
{
    QTemporaryDir folder;
    const QString missing = folder.filePath(QStringLiteral("missing"));
    for (const bool cancelled : {true, false}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "missing folder");
        const auto controller =
            open(cancelled ? std::nullopt : std::optional(SnapshotSavePanel::Choice{missing, "shot"}));
        // The handler is called directly; the faked answer decides whether a save is attempted at
        // all.
        controller->saveasBtnClicked();
        // The alert is found by object name among the window's children, so it must be parented to
        // the window.
        auto *alert = controller->window()->findChild<QMessageBox *>(QStringLiteral("snapshotSaveFailureAlert"));
        if (cancelled) {
            EXPECT_EQ(alert, nullptr);
        } else {
            ASSERT_TRUE(alert);
            EXPECT_TRUE(alert->isVisible());
            // The file named is the one the save tried to write, with ".jpg" added and shown with
            // native separators.
            EXPECT_EQ(alert->text(), QStringLiteral("The picture could not be saved to %1.")
                                         .arg(QDir::toNativeSeparators(missing + "/shot.jpg")));
            EXPECT_FALSE(alert->informativeText().isEmpty());
        }
        EXPECT_TRUE(controller->window()->isVisible()) << "the window stays for another try";
        delete controller;
    }
}

TEST_F(SnapshotWindowTest, CancelAndTheCloseControlBothReportAndRelease)
{
    for (const bool byCancel : {true, false}) {
        // Reports are cleared so that each run counts only its own close report.
        recorder.reports.clear();
        const MouseBlockingNotices notices;
        const LogCapture log;
        const auto controller = open(std::nullopt);
        if (byCancel)
            controller->cancelBtnClicked();
        else
            controller->window()->close();
        // This is checked right after the close call, before the event loop has run.
        EXPECT_TRUE(recorder.reports.empty()) << "reported from the event loop, not from inside the close";
        // spinUntil runs the event loop until the QPointer goes null, which means the controller
        // has been deleted.
        ASSERT_TRUE(spinUntil([&] { return controller.isNull(); })) << byCancel;
        ASSERT_EQ(recorder.reports.size(), 1u);
        EXPECT_EQ(recorder.reports[0].kind, InstantWindowCloseDelegate::kSnapshotWindow);
        EXPECT_TRUE(log.has("=== CLOSE WINDOW ==="));
        // The window ignores mouse events while it closes and takes them again afterwards, in that
        // order.
        EXPECT_EQ(notices.seen, QStringList({"setWindowIgnoresMouseEventsTrue", "setWindowIgnoresMouseEventsFalse"}));
    }
    EXPECT_EQ(recorder.bareCalls, 0);
}

} // namespace
} // namespace wp::test
