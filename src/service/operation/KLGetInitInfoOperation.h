#pragma once

#include "service/operation/KLWatchpostBaseOperation.h"

#include <QByteArray>

// Reads the server's name, version, build and channel count from
// "get_init_info.cgi" and creates the channels that are still missing. It
// reports nothing; its request is the one that sends Basic credentials up
// front as the user agent "Master", without compression, cookies or keep-alive.
class KLGetInitInfoOperation : public KLWatchpostBaseOperation {
public:
    using KLWatchpostBaseOperation::KLWatchpostBaseOperation;

    void start() override;
    void requestFinished(wp::HttpRequest &request) override;

    void handleReply(const QByteArray &body);
};
