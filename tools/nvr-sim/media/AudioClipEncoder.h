#pragma once

#include "media/MediaClip.h"

// Encodes about two seconds of a 440 Hz tone in a camera's audio codec:
// "PCM" (16-bit little-endian), "G711" (mu-law), "A711" (A-law), "G726"
// (32 kbit/s, 8 kHz mono, code words packed from the least significant bit),
// "0AAC" (AAC LC with ADTS headers) and "FAAC" (AAC LC in the camera audio
// container). Throws std::runtime_error when an encoder is missing or
// refuses the format.
class AudioClipEncoder {
public:
    static AudioClip encode(const AudioClipKey &key);
};
