#pragma once

#include <QUrl>

class KLNVRServer;

// The web pages and shares of a server that the channel tree's menus open in
// the user's own applications. Every address is built part by part, so a
// user name holding "@", ":" or "/" stays a user name; no address ever
// carries the password (the browser or the file client asks for it).
namespace wp::ui {

enum class ServerPage {
    ServerSettings, // "Server Settings"
    Settings,       // "Settings"
    Vaultdesk,      // "Open in Vaultdesk", the server's file manager
    Ftp,            // "Connect via FTP"
    FileExplorer,   // "Open in File Explorer" (SMB)
};

// `random` is the cache-buster of the newer family's file manager. An
// address that does not form a URL gives an invalid one.
QUrl serverPageUrl(ServerPage page, const KLNVRServer &server, quint32 random);

// The camera-settings page of an older-family server for the channel with
// that 0-based sort order (which the page takes as its camera id as it is),
// over https when the login used SSL.
QUrl treeCameraSettingsUrl(const KLNVRServer &server, qint64 sortOrder);

} // namespace wp::ui
