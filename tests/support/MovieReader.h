#pragma once

#include <QString>

#include <vector>

namespace wp::test {

// What libavformat finds in a movie file, read back independently of the writer.
struct MovieSummary {
    bool opened = false;
    int streamCount = 0;
    QString videoCodec; // libavcodec's short names, "h264", "aac"
    QString audioCodec;
    int width = 0;
    int height = 0;
    std::vector<double> videoTimes; // presentation times of the video packets, in seconds
    double videoDuration = 0;        // in seconds
    double audioDuration = 0;
    int audioRate = 0;
    int audioChannels = 0;
};

MovieSummary readMovie(const QString &path);

} // namespace wp::test
