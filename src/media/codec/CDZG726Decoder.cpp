/*
 * Decodes G.726 ADPCM with 2 to 5 bits per code word into 16-bit samples. Each frame's bytes are
 * read as a bit stream, least significant bit first, and a code word split across frames is
 * carried over in a few stored bits. decodeCodeWord predicts each sample from two pole and six
 * zero coefficients and rebuilds the quantised difference from the adaptive step size. update()
 * then adapts the coefficients, step sizes and speed control. All of this lives in State, so
 * frames must come in stream order, with reset() between streams.
 */
#include "media/codec/CDZG726Decoder.h"

#include "media/codec/AudioCodecOutput.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Per code size: log of the quantised difference, scale factor multiplier
// and speed-control input of each code word.
struct RateTables {
    const std::int32_t *dqln;
    const std::int32_t *wi;
    const std::int32_t *fi;
};

// Every table is indexed by the whole code word, sign bit included, and each one is a mirror image
// about its middle.
constexpr std::int32_t kDqln16[4] = {116, 365, 365, 116};
constexpr std::int32_t kWi16[4] = {-704, 14048, 14048, -704};
constexpr std::int32_t kFi16[4] = {0x000, 0xE00, 0xE00, 0x000};

constexpr std::int32_t kDqln24[8] = {-2048, 135, 273, 373, 373, 273, 135, -2048};
constexpr std::int32_t kWi24[8] = {-128, 960, 4384, 18624, 18624, 4384, 960, -128};
constexpr std::int32_t kFi24[8] = {0, 0x200, 0x400, 0xE00, 0xE00, 0x400, 0x200, 0};

constexpr std::int32_t kDqln32[16] = {-2048, 4, 135, 213, 273, 323, 373, 425,
                                      425,   373, 323, 273, 213, 135, 4,   -2048};
constexpr std::int32_t kWi32[16] = {-384, 576, 1312, 2048, 3584, 6336, 11360, 35904,
                                    35904, 11360, 6336, 3584, 2048, 1312, 576, -384};
constexpr std::int32_t kFi32[16] = {0, 0, 0, 0x200, 0x200, 0x200, 0x600, 0xE00,
                                    0xE00, 0x600, 0x200, 0x200, 0x200, 0, 0, 0};

constexpr std::int32_t kDqln40[32] = {-2048, -66, 28,  104, 169, 224, 274, 318, 358, 395, 429,
                                      459,   488, 514, 539, 566, 566, 539, 514, 488, 459, 429,
                                      395,   358, 318, 274, 224, 169, 104, 28,  -66, -2048};
constexpr std::int32_t kWi40[32] = {448,   448,   768,   1248,  1280,  1312,  1856, 3200, 4512, 5728, 7008,
                                    8960,  11456, 14080, 16928, 22272, 22272, 16928, 14080, 11456, 8960, 7008,
                                    5728,  4512,  3200,  1856,  1312,  1280,  1248, 768,  448,  448};
constexpr std::int32_t kFi40[32] = {0,     0,     0,     0,     0,     0x200, 0x200, 0x200, 0x200, 0x200, 0x400,
                                    0x600, 0x800, 0xA00, 0xC00, 0xC00, 0xC00, 0xC00, 0xA00, 0x800, 0x600, 0x400,
                                    0x200, 0x200, 0x200, 0x200, 0x200, 0,     0,     0,     0,     0};

// Any size other than 2, 3 or 4 falls through to the 5-bit tables; init only lets sizes 2 to 5
// through.
RateTables tablesFor(int codeSize)
{
    switch (codeSize) {
    case 2: return {kDqln16, kWi16, kFi16};
    case 3: return {kDqln24, kWi24, kFi24};
    case 4: return {kDqln32, kWi32, kFi32};
    default: return {kDqln40, kWi40, kFi40};
    }
}

// Index of the first power of two above val (0..15).
int log2Above(std::int32_t val)
{
    int i = 0;
    // Example: 5 is at least 1, 2 and 4 but below 8, so the loop stops at 3; 0 gives 0, and
    // anything from 16384 up gives 15.
    while (i < 15 && val >= (std::int32_t(1) << i))
        ++i;
    return i;
}

// Product of a predictor coefficient and a value in the 4-bit exponent,
// 6-bit mantissa form the predictor keeps its history in.
std::int32_t fmult(std::int32_t an, std::int32_t srn)
{
    // Negative coefficients are reduced to a 13-bit magnitude. The mantissa is then shifted to six
    // bits (32..63), and a zero coefficient uses 32.
    const std::int32_t anmag = an > 0 ? an : ((-an) & 0x1FFF);
    const int anexp = log2Above(anmag) - 6;
    const std::int32_t anmant = anmag == 0 ? 32 : anexp >= 0 ? anmag >> anexp : anmag << -anexp;
    // srn holds its exponent in bits 6..9 and its mantissa in bits 0..5, the form toFloatForm
    // produces; the product's exponent is the sum of both, rebiased.
    const int wanexp = anexp + ((srn >> 6) & 0xF) - 13;
    const std::int32_t wanmant = (anmant * (srn & 077) + 0x30) >> 4;
    const std::int32_t product = wanexp >= 0 ? ((wanmant << wanexp) & 0x7FFF) : (wanmant >> -wanexp);
    // The product is negative exactly when the two operands differ in sign.
    return ((an ^ srn) < 0) ? -product : product;
}

std::int32_t toFloatForm(std::int32_t value)
{
    // Zero is stored as mantissa 32 with exponent 0, matching the mantissa fmult uses for a zero
    // coefficient.
    if (value == 0)
        return 0x20;
    const std::int32_t mag = std::abs(value);
    const int exp = log2Above(mag);
    // Example: 9 has exponent 4 and mantissa (9 << 6) >> 4 = 36, giving 4 * 64 + 36 = 292; -9
    // gives 292 - 1024 = -732.
    const std::int32_t form = (exp << 6) + ((mag << 6) >> exp);
    return value > 0 ? form : form - 0x400;
}

std::int32_t stepSize(const CDZG726Decoder::State &s)
{
    // With ap at 256 or more, the fast step size is used alone. Below that, the result blends the
    // slow size (yl divided by 64) toward the fast one by ap / 4 parts in 64.
    if (s.ap >= 256)
        return s.yu;
    std::int32_t y = s.yl >> 6;
    const std::int32_t dif = s.yu - y;
    const std::int32_t al = s.ap >> 2;
    if (dif > 0)
        y += (dif * al) >> 6;
    else if (dif < 0)
        y += (dif * al + 0x3F) >> 6;
    return y;
}

std::int32_t reconstruct(bool negative, std::int32_t dqln, std::int32_t y)
{
    // The code word's log magnitude is added to the step size in the log domain; a negative sum
    // means a zero difference.
    const std::int32_t dql = dqln + (y >> 2);
    if (dql < 0)
        return negative ? -0x8000 : 0;
    const std::int32_t dex = (dql >> 7) & 15;
    const std::int32_t dqt = 128 + (dql & 127);
    // Example: dqln 116 with y 544 gives dql 252, so dex is 1, dqt is 252 and dq is 32256 >> 13 =
    // 3. Negative results come back as magnitude minus 0x8000, so dq & 0x7FFF still yields the
    // magnitude.
    const std::int32_t dq = (dqt << 7) >> (14 - dex);
    return negative ? dq - 0x8000 : dq;
}

void update(CDZG726Decoder::State &s, int codeSize, std::int32_t y, std::int32_t wi, std::int32_t fi,
            std::int32_t dq, std::int32_t sr, std::int32_t dqsez)
{
    // pk0 is the sign of the signal estimate without its pole part; comparing it with the two
    // previous signs steers the coefficient updates.
    const std::int32_t pk0 = dqsez < 0 ? 1 : 0;
    const std::int32_t mag = dq & 0x7FFF;

    // Transition detector: a tone that ends resets the predictor.
    const std::int32_t ylint = s.yl >> 15;
    const std::int32_t ylfrac = (s.yl >> 10) & 0x1F;
    // The threshold grows with the slow step size: its integer part sets the shift and its 5-bit
    // fraction adds to 32. Once that integer part exceeds 9, the threshold is a fixed value.
    const std::int32_t thr1 = (32 + ylfrac) << ylint;
    const std::int32_t thr2 = ylint > 9 ? 31 << 10 : thr1;
    const std::int32_t dqthr = (thr2 + (thr2 >> 1)) >> 1;
    const bool tr = s.td && mag > dqthr;

    // The fast step size moves 1/32 of the way toward the code word's multiplier and is held
    // within 544..5120.
    s.yu = std::clamp<std::int32_t>(y + ((wi - y) >> 5), 544, 5120);
    // The slow step size follows the fast one with a 1/64 leak, so yl settles near 64 times the
    // fast value.
    s.yl += s.yu + ((-s.yl) >> 6);

    std::int32_t a2p = 0;
    // On a transition both predictors are cleared, and a2p stays 0, which also keeps the tone flag
    // down below.
    if (tr) {
        std::fill(std::begin(s.a), std::end(s.a), 0);
        std::fill(std::begin(s.b), std::end(s.b), 0);
    } else {
        const std::int32_t pks1 = pk0 ^ s.pk[0];
        // The second pole coefficient leaks by 1/128 on every call; the sign-driven adjustments
        // apply only when dqsez is non-zero.
        a2p = s.a[1] - (s.a[1] >> 7);
        if (dqsez != 0) {
            const std::int32_t fa1 = pks1 ? s.a[0] : -s.a[0];
            if (fa1 < -8191)
                a2p -= 0x100;
            else if (fa1 > 8191)
                a2p += 0xFF;
            else
                a2p += fa1 >> 5;
            // The direction of the adjustment depends on whether the sign matches the one from two
            // samples back; the result is held within ±12288.
            if (pk0 ^ s.pk[1]) {
                if (a2p <= -12160)
                    a2p = -12288;
                else if (a2p >= 12416)
                    a2p = 12288;
                else
                    a2p -= 0x80;
            } else if (a2p <= -12416) {
                a2p = -12288;
            } else if (a2p >= 12160) {
                a2p = 12288;
            } else {
                a2p += 0x80;
            }
        }
        s.a[1] = a2p;
        s.a[0] -= s.a[0] >> 8;
        if (dqsez != 0)
            s.a[0] += pks1 == 0 ? 192 : -192;
        // The first pole coefficient is confined to ±(15360 - a2); with a2 at 12288, for example,
        // that is ±3072.
        const std::int32_t a1ul = 15360 - a2p;
        s.a[0] = std::clamp(s.a[0], -a1ul, a1ul);

        for (int i = 0; i < 6; ++i) {
            // Zero coefficients leak by 1/512 for 5-bit codes and by 1/256 otherwise. They then
            // move 128 up when dq and that tap's past difference share a sign, and 128 down when
            // they do not.
            s.b[i] -= s.b[i] >> (codeSize == 5 ? 9 : 8);
            if (mag != 0)
                s.b[i] += ((dq ^ s.dq[i]) >= 0) ? 128 : -128;
        }
    }

    // Both histories shift by one before the newest value goes in front, in the floating form that
    // fmult reads.
    for (int i = 5; i > 0; --i)
        s.dq[i] = s.dq[i - 1];
    if (mag == 0)
        s.dq[0] = dq >= 0 ? 0x20 : 0xFC20 - 0x10000;
    else
        s.dq[0] = toFloatForm(dq >= 0 ? mag : -mag);

    s.sr[1] = s.sr[0];
    // A reconstructed value at or below -32768 is stored in that same negative-zero form.
    s.sr[0] = sr <= -32768 ? 0xFC20 - 0x10000 : toFloatForm(sr);

    s.pk[1] = s.pk[0];
    s.pk[0] = pk0;

    // The tone flag is raised when a2 is strongly negative, and it is read only by the next call's
    // transition check.
    s.td = !tr && a2p < -11776;

    // dms and dml average fi over short and long spans, moving by 1/32 and 1/128. dml tracks four
    // times the average so the two compare at one scale.
    s.dms += (fi - s.dms) >> 5;
    s.dml += ((fi << 2) - s.dml) >> 7;

    // ap moves 1/16 of the way toward 512 when the step is small, a tone is flagged, or the
    // averages differ by an eighth of dml or more. Otherwise it decays toward 0, and a transition
    // sets it to 256 at once.
    if (tr)
        s.ap = 256;
    else if (y < 1536 || s.td || std::abs((s.dms << 2) - s.dml) >= (s.dml >> 3))
        s.ap += (0x200 - s.ap) >> 4;
    else
        s.ap += (-s.ap) >> 4;
}

} // namespace

void CDZG726Decoder::reset()
{
    // Carried bits are cleared too, so half a code word from the old stream never joins the new
    // one.
    m_state = State{};
    m_carriedBitCount = 0;
    m_carriedBits = 0;
}

int CDZG726Decoder::init(int channels, int sampleRate, int bitsPerSample)
{
    m_channels = channels;
    m_sampleRate = sampleRate;
    m_bitsPerSample = bitsPerSample;
    // Example: 4 bits at 8000 Hz is 32000 bit/s and is accepted; mono at 8 kHz is the only layout
    // taken.
    const long long bitRate = static_cast<long long>(bitsPerSample) * sampleRate;
    m_initialised = channels == 1 && sampleRate == 8000
        && (bitRate == 16000 || bitRate == 24000 || bitRate == 32000 || bitRate == 40000);
    // A code size of 0 marks a refused init, and decode() returns -1 until an init succeeds.
    m_codeSize = m_initialised ? bitsPerSample : 0;
    reset();
    return m_initialised ? 0 : -1;
}

std::int16_t CDZG726Decoder::decodeCodeWord(unsigned code)
{
    const RateTables t = tablesFor(m_codeSize);
    // The top bit of the code word is its sign; the whole word, sign included, indexes the tables.
    const bool negative = code & (1u << (m_codeSize - 1));
    std::int32_t sezi = 0;
    for (int i = 0; i < 6; ++i)
        sezi += fmult(m_state.b[i] >> 2, m_state.dq[i]);
    // sez is the zero-coefficient estimate alone, and se adds both pole terms; both are halved by
    // the shift.
    const std::int32_t sez = sezi >> 1;
    const std::int32_t se = (sezi + fmult(m_state.a[1] >> 2, m_state.sr[1]) + fmult(m_state.a[0] >> 2, m_state.sr[0])) >> 1;
    const std::int32_t y = stepSize(m_state);
    const std::int32_t dq = reconstruct(negative, t.dqln[code], y);
    // A negative dq carries its magnitude in the low 14 bits, which is subtracted from the
    // estimate.
    const std::int32_t sr = dq < 0 ? se - (dq & 0x3FFF) : se + dq;
    const std::int32_t dqsez = sr - se + sez;
    update(m_state, m_codeSize, y, t.wi[code], t.fi[code], dq, sr, dqsez);
    // The value is scaled by four to the 16-bit range and clamped, so 8191 becomes 32764 and 9000
    // becomes 32767.
    return std::int16_t(std::clamp<std::int32_t>(sr * 4, -32768, 32767));
}

int CDZG726Decoder::decode(MediaFrameData *data)
{
    if (!data || !m_initialised)
        return -1;
    const std::int64_t count = wp::media::audioInputCount(*data);
    if (count < 0)
        return -1;
    // The sample count includes carried bits: 3 carried bits plus 10 bytes of 5-bit codes give 83
    // / 5 = 16 samples.
    const std::uint64_t bits = std::uint64_t(m_carriedBitCount) + 8 * std::uint64_t(count);
    const std::size_t samples = std::size_t(bits / unsigned(m_codeSize));
    // Refused before any state changes, so the same frame can be offered again.
    if (!wp::media::reserveAudioOutput(*data, samples * 2))
        return -1;

    const std::uint8_t *in = data->pInputData;
    const unsigned mask = (1u << m_codeSize) - 1;
    std::uint64_t pos = 0; // bit position in this frame, least significant bit of byte 0 first
    auto readBits = [&](int n) {
        unsigned v = 0;
        for (int i = 0; i < n; ++i, ++pos)
            v |= unsigned((in[pos >> 3] >> (pos & 7)) & 1u) << i;
        return v;
    };
    const std::uint64_t available = 8 * std::uint64_t(count);
    std::size_t produced = 0;
    auto put = [&](unsigned code) {
        const std::int16_t sample = decodeCodeWord(code & mask);
        std::memcpy(data->pOutputData + 2 * produced, &sample, sizeof sample);
        ++produced;
    };

    // The carried bits form the high part of the first code word, with the rest taken from this
    // frame. At most 4 bits are missing, so one input byte always covers them.
    if (m_carriedBitCount > 0 && available > 0) {
        const int missing = m_codeSize - m_carriedBitCount;
        put((m_carriedBits << missing) | readBits(missing));
        m_carriedBitCount = 0;
        m_carriedBits = 0;
    }
    while (available - pos >= unsigned(m_codeSize))
        put(readBits(m_codeSize));
    // Leftover bits, fewer than a whole code word, wait for the next frame. In the example above,
    // 2 + 75 bits are used and 3 remain.
    if (pos < available) {
        m_carriedBitCount = int(available - pos);
        m_carriedBits = readBits(m_carriedBitCount);
    }
    wp::media::finishAudioOutput(*data, produced * 2, m_sampleRate, 16, m_channels);
    return 0;
}
