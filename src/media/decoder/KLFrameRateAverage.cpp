/*
 * Turns the times at which pictures are made into a smoothed frame rate, with one call per
 * picture.
 */
#include "media/decoder/KLFrameRateAverage.h"

#include <cmath>

double KLFrameRateAverage::addPicture(double nowMs)
{
    if (isFirstFrame) {
        isFirstFrame = false;
        nowTimeInter = nowMs;
        return 0;
    }
    prevTimeInter = nowTimeInter;
    nowTimeInter = nowMs;
    const float delta = float(std::trunc(nowTimeInter - prevTimeInter));
    const float n = float(mFrameBitRateAvgCount);
    // Weighted mean: once the count reaches 50, a 40 ms interval moves a 30 ms average to (40 +
    // 50·30)/51 ≈ 30.2 ms, which is about 33.1 fps.
    mFrameTime = (delta + n * mFrameTime) / (n + 1.0f);
    if (mFrameBitRateAvgCount < kMaxCount)
        ++mFrameBitRateAvgCount;
    return mFrameTime > 0 ? 1000.0 / double(mFrameTime) : 0;
}
