#pragma once

#include "media/decoder/DecoderWrapper.h"
#include "service/http/HttpRequest.h"

#include <memory>

// Ends one start of a stream request, in the order that keeps the threads
// apart: the HTTP request first (its cancel returns once no callback of it
// runs any more), then the decoding thread the data fed, then the state.
template <class Connection>
void endStreamConnection(std::shared_ptr<wp::HttpRequest> &request, std::shared_ptr<Connection> &connection)
{
    if (request) {
        request->cancel();
        request.reset();
    }
    if (connection) {
        if (connection->pIPPDecoder)
            connection->pIPPDecoder->stopThread();
        connection.reset();
    }
}
