/*
 * Writes raw PCM to a WAVE file: open() truncates the file and writes a 44-byte header whose size
 * fields say zero, write() appends sample bytes and counts them, and finish() (also run by the
 * destructor) seeks back to offset 0, rewrites the header with the final count and closes. The
 * samples must already match the rate, channel count and sample size given to open().
 */
#include "WavFileWriter.h"

#include <QtEndian>

#include <array>

namespace {

constexpr int kHeaderSize = 44;
// The sizes in the header are 32-bit: data beyond that is not written.
constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFFFull - kHeaderSize;

template <typename T>
void put(std::array<char, kHeaderSize> &header, int at, T value)
{
    qToLittleEndian(value, header.data() + at);
}

} // namespace

WavFileWriter::~WavFileWriter()
{
    finish();
}

bool WavFileWriter::open(const QString &path, std::uint32_t sampleRate, std::uint16_t channels,
                         std::uint16_t bitsPerSample)
{
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    m_sampleRate = sampleRate;
    m_channels = channels;
    m_bitsPerSample = bitsPerSample;
    m_dataBytes = 0;
    writeHeader();
    return true;
}

bool WavFileWriter::write(const QByteArray &samples)
{
    // A block that would push the total past kMaxDataBytes is refused as a whole, so the 32-bit
    // size fields never wrap.
    if (!m_file.isOpen() || m_dataBytes + std::uint64_t(samples.size()) > kMaxDataBytes)
        return false;
    // A short write returns false and leaves m_dataBytes unchanged.
    if (m_file.write(samples) != samples.size())
        return false;
    m_dataBytes += std::uint64_t(samples.size());
    return true;
}

void WavFileWriter::finish()
{
    // Nothing happens when the file is closed, so an explicit finish() followed by the destructor
    // rewrites the header only once.
    if (!m_file.isOpen())
        return;
    m_file.seek(0);
    writeHeader();
    m_file.close();
}

void WavFileWriter::writeHeader()
{
    std::array<char, kHeaderSize> header{};
    // For 2 channels of 16 bits, blockAlign is 4 and the byte rate at 48000 Hz is 192000.
    const std::uint16_t blockAlign = std::uint16_t(m_channels * m_bitsPerSample / 8);
    std::copy_n("RIFF", 4, header.begin());
    // The RIFF size covers everything after its own 8 bytes: the other 36 header bytes plus the
    // data.
    put(header, 4, std::uint32_t(36 + m_dataBytes));
    std::copy_n("WAVEfmt ", 8, header.begin() + 8);
    put(header, 16, std::uint32_t(16));
    put(header, 20, std::uint16_t(1)); // linear PCM
    put(header, 22, m_channels);
    put(header, 24, m_sampleRate);
    put(header, 28, std::uint32_t(m_sampleRate * blockAlign));
    put(header, 32, blockAlign);
    put(header, 34, m_bitsPerSample);
    std::copy_n("data", 4, header.begin() + 36);
    put(header, 40, std::uint32_t(m_dataBytes));
    m_file.write(header.data(), kHeaderSize);
}
