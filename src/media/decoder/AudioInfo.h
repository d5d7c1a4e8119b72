#pragma once

#include "media/codec/CodecID.h"

#include <QVariantMap>

#include <cstdint>
#include <optional>

// What accompanies each audio frame the decoder front end hands on.
struct AudioInfo {
    qsizetype size = 0;                 // bytes handed on
    CodecID codec = wp::media::kCodecNone; // the frame's own, or 0x800 once decoded
    std::uint32_t dwSampleRate = 0;
    std::uint16_t wChannel = 0;
    std::uint16_t wBitPerSample = 0;
    std::optional<std::int64_t> llTime; // only when every frame is decoded (export)

    // Keys "size", "codec", "dwSampleRate", "wChannel", "wBitPerSample" and,
    // when present, "llTime".
    QVariantMap toVariantMap() const;
};
