/*
 * Serves the cameras' home pages. The constructor walks a snapshot of the channel table and skips
 * cameras without a home_page or without an IPv4 loopback address. For "page" it binds an httplib
 * server, without listening yet, that answers / and /index.html. Any other home_page value gets a
 * socket that is bound but never listened on. Each port actually bound is written back to the
 * table when it differs from the announced one. start runs one listener thread per server and
 * returns once all are running. stop stops and joins them, and the destructor also closes the held
 * sockets. Every request to a page is appended to the RequestLog.
 */
#include "CameraHomePages.h"

#include "WorkerPool.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace {

// A browser asks for a page and its icon; two workers are plenty.
constexpr std::size_t pageWorkers = 2;

bool isLoopback(const std::string &address)
{
    in_addr parsed{};
    return inet_pton(AF_INET, address.c_str(), &parsed) == 1 && (ntohl(parsed.s_addr) >> 24) == 127;
}

std::string escapeHtml(const std::string &text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string pageFor(const Channel &channel, const Camera &camera, int port)
{
    // Every piece of scenario text is escaped before it goes into the page.
    const std::string title = escapeHtml(camera.brand + " " + camera.model);
    const auto row = [](const char *name, const std::string &value) {
        return std::string("<tr><th>") + name + "</th><td>" + escapeHtml(value) + "</td></tr>";
    };
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title + "</title>"
           "<style>body{background:#1e2226;color:#e6e9ed;font-family:sans-serif;margin:24px}"
           "h1{font-size:20px;font-weight:600}th{text-align:left;color:#6b737c;padding:4px 16px 4px 0}"
           "td{padding:4px 0}.ok{color:#30a46c}</style></head>\n<body><h1>" + title + "</h1>"
           "<p class=\"ok\">Camera home page</p><table>"
           + row("Channel", channel.name) + row("Address", camera.ip + ":" + std::to_string(port))
           + row("UMS id", camera.umsid) + "</table></body></html>\n";
}

// The query is taken from the raw target after '?', so it stays as sent. The Authorization header
// is left out, and so are the local and remote address and port entries, which describe the
// connection rather than the request.
RequestRecord recordOf(const httplib::Request &request)
{
    RequestRecord record;
    record.method = request.method;
    record.path = request.path;
    const auto mark = request.target.find('?');
    record.query = mark == std::string::npos ? "" : request.target.substr(mark + 1);
    record.version = request.version;
    for (const auto &[name, value] : request.headers) {
        if (name != "REMOTE_ADDR" && name != "REMOTE_PORT" && name != "LOCAL_ADDR" && name != "LOCAL_PORT"
            && name != "Authorization")
            record.headers.emplace_back(name, value);
    }
    return record;
}

} // namespace

CameraHomePages::CameraHomePages(ChannelTable &channels, RequestLog &log) : mLog(log)
{
    // The channels are bound from a copy of the table, so the table's lock is not held while
    // binding. The table is written only through setCamera, and only when a port changed.
    const auto all = channels.snapshot();
    for (std::size_t slot = 0; slot < all.size(); ++slot) {
        if (!all[slot].camera || all[slot].camera->homePage.empty())
            continue;
        Camera camera = *all[slot].camera;
        if (!isLoopback(camera.ip)) {
            std::fprintf(stderr, "nvr-sim: camera %zu: no home page at %s, only loopback addresses are served\n",
                         slot, camera.ip.c_str());
            continue;
        }
        // Any home_page other than "page" gets a refusing port.
        const int port = camera.homePage == "page" ? servePage(all[slot], slot) : holdRefusingPort(camera, slot);
        if (port != camera.port) {
            camera.port = port;
            channels.setCamera(slot, camera);
        }
    }
}

CameraHomePages::~CameraHomePages()
{
    stop();
    for (const int socket : mRefusingSockets)
        ::close(socket);
}

int CameraHomePages::servePage(const Channel &channel, std::size_t slot)
{
    const Camera &camera = *channel.camera;
    auto server = std::make_unique<httplib::Server>();
    // Each page server gets its own small worker pool instead of the library's default queue.
    server->new_task_queue = [] { return new WorkerPool(pageWorkers); };
    // Not the library's SO_REUSEPORT: a port someone else listens on must
    // count as taken, not be shared with them.
    server->set_socket_options([](int socket) {
        const int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // The announced port is tried first. Port 0, or a port that fails to bind, falls back to any
    // free port. Example: announced 8080 is taken, the server gets whatever free port the system
    // hands out, and a message is printed. An announced 0 falls back without a message.
    int port = camera.port > 0 && server->bind_to_port(camera.ip, camera.port) ? camera.port : 0;
    if (port == 0) {
        port = server->bind_to_any_port(camera.ip);
        if (port <= 0)
            throw std::runtime_error("cannot serve the home page of camera " + std::to_string(slot) + " at "
                                     + camera.ip);
        if (camera.port > 0)
            std::fprintf(stderr, "nvr-sim: camera %zu: port %d is taken, its home page is at %s:%d\n", slot,
                         camera.port, camera.ip.c_str(), port);
    }
    const std::string page = pageFor(channel, camera, port);
    // The page is built once with the bound port and captured by value. `this` is captured for
    // mLog, so the log must outlive the servers. Every GET is logged, whether it got a 200 or a
    // 404.
    server->Get(".*", [this, page](const httplib::Request &request, httplib::Response &response) {
        RequestRecord record = recordOf(request);
        if (request.path == "/" || request.path == "/index.html") {
            response.set_content(page, "text/html; charset=utf-8");
            record.status = 200;
        } else {
            response.status = 404;
            response.set_content("404 Not Found\n", "text/plain");
            record.status = 404;
        }
        mLog.append(std::move(record));
    });
    mServers.push_back(std::move(server));
    return port;
}

int CameraHomePages::holdRefusingPort(const Camera &camera, std::size_t slot)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        throw std::runtime_error("no socket for camera " + std::to_string(slot));
    // The socket is recorded as soon as it exists, so the destructor closes it along with the
    // others.
    mRefusingSockets.push_back(socket);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, camera.ip.c_str(), &address.sin_addr);
    const auto bindTo = [&](int port) {
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        return ::bind(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    };
    // Bound but never listening: the port is ours, and every connection to it is refused.
    if (!(camera.port > 0 && bindTo(camera.port)) && !bindTo(0))
        throw std::runtime_error("cannot hold the port of camera " + std::to_string(slot));
    socklen_t length = sizeof address;
    getsockname(socket, reinterpret_cast<sockaddr *>(&address), &length);
    return ntohs(address.sin_port);
}

void CameraHomePages::start()
{
    // Each thread holds a reference to a server owned by mServers, so the servers must stay alive
    // until stop has joined the threads.
    for (const auto &server : mServers)
        mListeners.emplace_back([&server = *server] { server.listen_after_bind(); });
    // A stop before a listener runs would not reach it, and its join would hang.
    for (const auto &server : mServers) {
        // Polls every millisecond until each server reports running.
        while (!server->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void CameraHomePages::stop()
{
    // All servers are stopped before any thread is joined, so each listener has already been told
    // to finish when its join starts.
    for (const auto &server : mServers)
        server->stop();
    for (auto &listener : mListeners)
        listener.join();
    // Clearing the threads makes a second stop, such as the destructor's after an explicit stop,
    // join nothing.
    mListeners.clear();
}
