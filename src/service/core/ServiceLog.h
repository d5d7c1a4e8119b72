#pragma once

#include <QLoggingCategory>

// The service layer's log category (KLLog.h): every line it writes is about
// one server operation or its reply. Debug lines are off unless
// QT_LOGGING_RULES switches them on: "watchpost.service.http.debug=true".
Q_DECLARE_LOGGING_CATEGORY(wpServiceHttp) // "watchpost.service.http"
