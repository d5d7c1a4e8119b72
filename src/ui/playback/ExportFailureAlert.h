#pragma once

#include "media/export/ExportReportCode.h"

#include <QString>

class QMessageBox;
class QWidget;

// The one alert that ends a failed export: a movie that could not be written
// is named with its place, any other failure is the server's. Window-modal on
// `window`, which owns it until it is closed. Main thread only.
class ExportFailureAlert {
public:
    static QMessageBox *open(QWidget *window, ExportReportCode code, const QString &filePath);
};
