#pragma once

class QComboBox;
class QPushButton;
class QSplitter;
class QTreeView;
class QWidget;

// The main window's view tree as an interface file would give it: the
// toolbar strip with its separators and page selector, the live view (tree
// pane and grid area in a split view) and the playback view (tree pane and
// playback pane). Object names are the outlets' names. Frames are set by the
// controller, which lays the tree out on every resize.
namespace wp::ui {

struct MainWindowViews {
    // Height of the toolbar strip across the top of the window content.
    static constexpr double kToolbarHeight = 54;
    // Width of the split views' divider.
    static constexpr int kDividerWidth = 3;

    QWidget *mainView = nullptr;
    QWidget *upToolBar = nullptr;
    QWidget *line1Btn = nullptr;
    QWidget *line2Btn = nullptr;
    QWidget *line3Btn = nullptr;
    QWidget *line4Btn = nullptr;
    QComboBox *pageSelectCombo = nullptr;

    QWidget *monitorView = nullptr;
    QSplitter *monitorSpliter = nullptr;
    QTreeView *monitorSourceList = nullptr; // subview 0
    QWidget *monitorContainer = nullptr;    // subview 1: the live grid area
    QPushButton *btnMonitorBackground = nullptr;

    QWidget *playbackView = nullptr;
    QSplitter *playbackSpliter = nullptr;
    QTreeView *playbackSourceList = nullptr; // subview 0
    QWidget *playbackPane = nullptr;         // subview 1
    QWidget *playbackContainer = nullptr;    // the playback grid area, in the pane

    // Builds the tree under `mainView`.
    static MainWindowViews build(QWidget *mainView);
    // Places the separators and the page selector for a window content of
    // width W and height H (the right-hand separator keeps its distance to
    // the right edge).
    void placeToolbarDecorations(double W, double H) const;
};

} // namespace wp::ui
