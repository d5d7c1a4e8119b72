/*
 * Builds the main window's view tree on an existing mainView: a toolbar strip, a monitor and a
 * playback view, each split into a source-list tree and a grid area, plus the toolbar's separators
 * and page selector. MainWindowViews keeps a pointer to each. Plain panels get their colour from
 * palettes with auto-fill, and widgets that need borders or hover states get style sheets. No
 * frames are set here except the toolbar decorations, which placeToolbarDecorations places from
 * the window size.
 */
#include "ui/mainwindow/MainWindowViews.h"

#include "ui/common/QtCoordinates.h"
#include "ui/tree/KLSourceListView.h"

#include <QComboBox>
#include <QPushButton>
#include <QSplitter>
#include <QTreeView>

namespace wp::ui {

namespace {

// These are the same shades the sheets' style sheet uses as #1e2226, #2a2f35 and #4a525c.
const QColor kWindowBackground(0x1e, 0x22, 0x26);
const QColor kPanel(0x2a, 0x2f, 0x35);
const QColor kSeparator(0x4a, 0x52, 0x5c);

// Without autoFillBackground a plain QWidget does not paint its palette's Window colour and shows
// its parent through.
QWidget *filled(QWidget *widget, const QString &name, const QColor &colour)
{
    widget->setObjectName(name);
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    return widget;
}

// The tag tells the two lists apart: 0 for monitor and 1 for playback. A minimum width of 0 lets
// the splitter collapse the tree completely.
KLSourceListView *sourceList(const QString &name, qint64 tag)
{
    auto *tree = new KLSourceListView;
    tree->setObjectName(name);
    tree->setTag(tag);
    tree->setHeaderHidden(true);
    tree->setMinimumWidth(0);
    tree->setFrameShape(QFrame::NoFrame);
    tree->setStyleSheet(QStringLiteral("QTreeView { background: #2a2f35; color: #e6e9ed; border: none; }"));
    return tree;
}

// addWidget reparents both panes into the splitter, so panes built without a parent end up owned
// here. The tree pane is index 0 and the grid pane index 1.
QSplitter *splitView(const QString &name, QWidget *parent, QWidget *treePane, QWidget *gridPane)
{
    auto *splitter = new QSplitter(Qt::Horizontal, parent);
    splitter->setObjectName(name);
    splitter->setHandleWidth(MainWindowViews::kDividerWidth);
    splitter->setChildrenCollapsible(true);
    splitter->setStyleSheet(QStringLiteral("QSplitter::handle { background: #1e2226; }"));
    splitter->addWidget(treePane);
    splitter->addWidget(gridPane);
    // A window resize goes to the grid; the tree pane keeps its width.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    return splitter;
}

} // namespace

MainWindowViews MainWindowViews::build(QWidget *mainView)
{
    MainWindowViews v;
    v.mainView = filled(mainView, QStringLiteral("mainView"), kWindowBackground);
    v.upToolBar = filled(new QWidget(mainView), QStringLiteral("upToolBar"), kPanel);

    v.monitorView = filled(new QWidget(mainView), QStringLiteral("monitorView"), kWindowBackground);
    v.monitorSourceList = sourceList(QStringLiteral("monitorSourceList"), 0);
    // Created without a parent; splitView adopts it.
    v.monitorContainer = filled(new QWidget, QStringLiteral("monitorContainer"), Qt::black);
    v.monitorSpliter = splitView(QStringLiteral("monitorSpliter"), v.monitorView, v.monitorSourceList,
                                 v.monitorContainer);
    // First in the grid area, so every tile lies in front of it.
    v.btnMonitorBackground = new QPushButton(v.monitorContainer);
    v.btnMonitorBackground->setObjectName(QStringLiteral("btnMonitorBackground"));
    v.btnMonitorBackground->setFlat(true);
    // Flat and disabled, it serves only as the black backdrop behind the tiles.
    v.btnMonitorBackground->setEnabled(false);
    v.btnMonitorBackground->setStyleSheet(QStringLiteral("QPushButton { background: black; border: none; }"));

    v.playbackView = filled(new QWidget(mainView), QStringLiteral("playbackView"), kWindowBackground);
    v.playbackSourceList = sourceList(QStringLiteral("playbackSourceList"), 1);
    // The playback grid area sits inside a pane rather than in the splitter itself, so the
    // splitter sizes the pane and not the container.
    v.playbackPane = filled(new QWidget, QStringLiteral("playbackPane"), kWindowBackground);
    v.playbackContainer = filled(new QWidget(v.playbackPane), QStringLiteral("playbackContainer"), Qt::black);
    v.playbackSpliter = splitView(QStringLiteral("playbackSpliter"), v.playbackView, v.playbackSourceList,
                                  v.playbackPane);

    // The toolbar's own pieces lie on the main view, in front of the strip.
    v.line1Btn = filled(new QWidget(mainView), QStringLiteral("line1Btn"), kSeparator);
    v.line2Btn = filled(new QWidget(mainView), QStringLiteral("line2Btn"), kSeparator);
    v.line3Btn = filled(new QWidget(mainView), QStringLiteral("line3Btn"), kSeparator);
    v.line4Btn = filled(new QWidget(mainView), QStringLiteral("line4Btn"), kSeparator);
    // It is filled elsewhere; pagesChanged on the model host reports the page count and the
    // current page.
    v.pageSelectCombo = new QComboBox(mainView);
    v.pageSelectCombo->setObjectName(QStringLiteral("pageSelectCombo"));
    v.pageSelectCombo->setToolTip(QObject::tr("Page"));
    v.pageSelectCombo->setStyleSheet(QStringLiteral(
        "QComboBox { background: #3a4048; color: #e6e9ed; border: 1px solid #4a525c; border-radius: 3px;"
        " padding: 1px 6px; }"
        "QComboBox:hover { background: #4a525c; }"
        "QComboBox::drop-down { border: none; width: 16px; }"
        "QComboBox QAbstractItemView { background: #2a2f35; color: #e6e9ed;"
        " selection-background-color: #2d8cf0; }"));
    return v;
}

// Every x is fixed except line4Btn, which stays 110 from W. Every y is H minus a constant: with H
// = 800 the separators get y = 758 at height 30 and the combo gets y = 760 at height 26, so all
// keep the same offset from H as the window resizes.
void MainWindowViews::placeToolbarDecorations(double W, double H) const
{
    setFrame(line1Btn, {296, H - 42, 1, 30});
    setFrame(line2Btn, {686, H - 42, 1, 30});
    setFrame(pageSelectCombo, {694, H - 40, 58, 26});
    setFrame(line3Btn, {811, H - 42, 1, 30});
    setFrame(line4Btn, {W - 110, H - 42, 1, 30});
}

} // namespace wp::ui
