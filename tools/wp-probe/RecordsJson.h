#pragma once

#include <QJsonObject>

#include <memory>

class KLNVRLogEventManager;
class KLNVRServer;

// The records of a logged-in server as the JSON document wp-probe prints
// (layout in ProbeOptions::usage()).
class RecordsJson {
public:
    static QJsonObject server(const std::shared_ptr<KLNVRServer> &server, const KLNVRLogEventManager &eventLog);
};
