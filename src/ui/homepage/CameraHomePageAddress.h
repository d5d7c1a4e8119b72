#pragma once

#include <QString>
#include <QUrl>

// The address of a camera's own home page, from what the server says of the
// camera: its address and port become the URL's host and port and nothing
// else, so a server cannot point the embedded browser at a path, a user, a
// local file or another scheme.
namespace wp::ui {

// "http://<address>:<port>"; empty when the address is not a host name or IP
// address or the port is not one.
QString cameraHomePageAddress(const QString &address, qint64 port);
// The page to load for an address text: an http or https URL of a host and
// an optional port, with no user, path, query or fragment; an invalid URL
// for anything else.
QUrl cameraHomePageURL(const QString &text);

} // namespace wp::ui
