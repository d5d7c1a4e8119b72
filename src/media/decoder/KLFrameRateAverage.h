#pragma once

// The frame rate shown with each picture: a running average of the intervals
// between pictures in whole milliseconds, weighing at most the last 51.
class KLFrameRateAverage {
public:
    // Counts one picture made at nowMs (any fixed origin) and returns the
    // frame rate: 0 for the first picture and while no time has passed.
    double addPicture(double nowMs);

private:
    static constexpr int kMaxCount = 50;

    bool isFirstFrame = true;
    double nowTimeInter = 0;
    double prevTimeInter = 0;
    float mFrameTime = 0;
    int mFrameBitRateAvgCount = 0;
};
