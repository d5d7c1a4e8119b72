#pragma once

#include "media/stream/KLNVRImageStreamParserDelegate.h"

#include <atomic>
#include <cstddef>

// The base of the parsers that read a media stream arriving as the reply body
// of a command run by someone else (the playback "get" command, the thumbnail
// seek): the owner feeds every chunk of the reply, on one thread at a time.
class KLNVRImageStreamParser {
public:
    // The delegate is not owned; it must outlive the parser or be cleared.
    explicit KLNVRImageStreamParser(KLNVRImageStreamParserDelegate *delegate) : m_delegate(delegate) {}
    virtual ~KLNVRImageStreamParser() = default;
    KLNVRImageStreamParser(const KLNVRImageStreamParser &) = delete;
    KLNVRImageStreamParser &operator=(const KLNVRImageStreamParser &) = delete;

    virtual void feed(const char *data, std::size_t size) = 0;

    KLNVRImageStreamParserDelegate *delegate() const { return m_delegate.load(); }
    // After this returns no report starts any more; one running on the
    // decoding thread may still be finishing (stop the subclass's decoder to
    // wait for it).
    void clearDelegate() { m_delegate.store(nullptr); }

private:
    std::atomic<KLNVRImageStreamParserDelegate *> m_delegate;
};
