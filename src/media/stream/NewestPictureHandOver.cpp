#include "media/stream/NewestPictureHandOver.h"

#include <utility>

bool NewestPictureHandOver::offer(const QImage &picture, const ImageInfo &info)
{
    QImage replaced;
    bool wasPending = false;
    {
        std::lock_guard lock(m_lock);
        wasPending = m_pending;
        // The replaced picture is let go outside the lock: its buffer goes
        // back to its pool then.
        replaced = std::exchange(m_picture, picture);
        m_info = info;
        m_pending = true;
    }
    if (wasPending)
        ++m_dropped;
    return !wasPending;
}

bool NewestPictureHandOver::take(QImage &picture, ImageInfo &info)
{
    std::lock_guard lock(m_lock);
    if (!m_pending)
        return false;
    picture = std::exchange(m_picture, QImage());
    info = std::move(m_info);
    m_pending = false;
    return true;
}
