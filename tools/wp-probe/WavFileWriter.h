#pragma once

#include <QFile>
#include <QString>

#include <cstdint>

// Writes linear PCM into a RIFF WAVE file; the sizes in the header are
// filled in by finish() (or the destructor).
class WavFileWriter {
public:
    WavFileWriter() = default;
    ~WavFileWriter();
    WavFileWriter(const WavFileWriter &) = delete;
    WavFileWriter &operator=(const WavFileWriter &) = delete;

    // false when the file cannot be created.
    bool open(const QString &path, std::uint32_t sampleRate, std::uint16_t channels, std::uint16_t bitsPerSample);
    bool isOpen() const { return m_file.isOpen(); }
    bool write(const QByteArray &samples);
    void finish();

    std::uint32_t sampleRate() const { return m_sampleRate; }
    std::uint16_t channels() const { return m_channels; }
    std::uint16_t bitsPerSample() const { return m_bitsPerSample; }
    std::uint64_t dataBytes() const { return m_dataBytes; }

private:
    void writeHeader();

    QFile m_file;
    std::uint32_t m_sampleRate = 0;
    std::uint16_t m_channels = 0;
    std::uint16_t m_bitsPerSample = 0;
    std::uint64_t m_dataBytes = 0;
};
