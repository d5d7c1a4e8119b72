/*
 * Serialises frame headers in the fixed wire order into a caller's string, one byte at a time,
 * lowest byte first. `appendVideo` and `appendAudio` take the fields by value, set `reserved` and
 * `frameSize` from the payload, then call `appendHeader` and add the payload. `appendHeader`
 * writes only what it is given.
 */
#include "media/MediaFrameWriter.h"

#include <algorithm>
#include <cstring>

namespace {

void put(std::string &out, std::uint64_t value, int bytes)
{
    // Lowest byte first. For example, 0x0102 written in 4 bytes gives 02 01 00 00. A negative
    // `timeMs`, cast to 64 bits before this call, comes out as its two's-complement bytes.
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

} // namespace

void MediaFrameFields::setTag(const std::string &fourCharacters)
{
    std::memset(tag, 0, sizeof tag);
    std::memcpy(tag, fourCharacters.data(), std::min<std::size_t>(4, fourCharacters.size()));
}

void MediaFrameWriter::appendHeader(std::string &out, const MediaFrameFields &fields, bool audio)
{
    out.append(fields.tag, 4);
    put(out, fields.flags, 4);
    put(out, fields.width, 4);
    put(out, fields.height, 4);
    put(out, static_cast<std::uint64_t>(fields.timeMs), 8);
    // At most 23 bytes and never half a UTF-8 character, so a zero byte ends it.
    std::size_t length = std::min<std::size_t>(23, fields.name.size());
    // Steps back past UTF-8 continuation bytes (10xxxxxx) at the cut point. For example, if byte
    // 23 continues a character that starts at byte 22, the length drops to 22 and the whole
    // character is left out.
    while (length > 0 && length < fields.name.size()
           && (static_cast<unsigned char>(fields.name[length]) & 0xC0) == 0x80)
        --length;
    char name[24] = {};
    std::memcpy(name, fields.name.data(), length);
    out.append(name, sizeof name);
    put(out, fields.reserved, 4);
    put(out, fields.frameSize, 4);
    if (audio) {
        put(out, fields.sampleRate, 4);
        put(out, fields.bitsPerSample, 2);
        put(out, fields.channels, 2);
    }
}

void MediaFrameWriter::appendVideo(std::string &out, MediaFrameFields fields, const std::string &payload)
{
    fields.reserved = 0;
    fields.frameSize = static_cast<std::uint32_t>(payload.size());
    appendHeader(out, fields, false);
    out += payload;
}

void MediaFrameWriter::appendAudio(std::string &out, MediaFrameFields fields, const std::string &payload)
{
    fields.width = 0;
    fields.height = 0;
    // Here `reserved` is 64 - 56 = 8, so a 160-byte payload gets a frame size of 168.
    fields.reserved = audioHeaderSize - videoHeaderSize;
    fields.frameSize = static_cast<std::uint32_t>(payload.size() + fields.reserved);
    appendHeader(out, fields, true);
    out += payload;
}
