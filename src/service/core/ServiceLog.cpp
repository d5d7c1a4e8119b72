/*
 * Info and higher are on by default; debug lines need enabling.
 */
#include "service/core/ServiceLog.h"

Q_LOGGING_CATEGORY(wpServiceHttp, "watchpost.service.http", QtInfoMsg)
