/*
 * Builds one stream's plan, either from query parameters or by overriding it with a JSON fault.
 * Both paths reject malformed values with std::invalid_argument. Both check the resize size only
 * when a resize is planned.
 */
#include "media/LiveStreamPlan.h"

#include <charconv>
#include <stdexcept>
#include <string>

namespace {

// The whole text must be a non-negative decimal integer. "", "12a", "-3" and out-of-range values
// all throw.
long long number(const std::string &text, const char *name)
{
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0)
        throw std::invalid_argument(std::string(name) + " must be a non-negative number");
    return value;
}

void checkSize(int width, int height)
{
    // For example, 1280x720 passes, while 641x360 or 0x0 fails.
    if (width <= 0 || height <= 0 || width % 2 || height % 2 || width > 4096 || height > 4096)
        throw std::invalid_argument("resize_to must be an even width and height up to 4096");
}

} // namespace

LiveStreamPlan LiveStreamPlan::fromQuery(const httplib::Request &request)
{
    LiveStreamPlan plan;
    const auto param = [&](const char *name, long long &into) {
        if (request.has_param(name))
            into = number(request.get_param_value(name), name);
    };
    if (request.has_param("sim_unpaced"))
        plan.paced = number(request.get_param_value("sim_unpaced"), "sim_unpaced") == 0;
    long long chunk = 0;
    param("sim_chunk", chunk);
    plan.chunk = static_cast<std::size_t>(chunk);
    param("sim_end_after", plan.endAfterFrames);
    param("sim_bad_length_after", plan.badLengthAfterFrames);
    param("sim_zero_size_after", plan.zeroSizeAfterFrames);
    param("sim_resize_after", plan.resizeAfterFrames);
    if (request.has_param("sim_resize_to")) {
        const std::string size = request.get_param_value("sim_resize_to");
        // Splits at the first 'x': "1280x720" gives 1280 and 720, while "1280x" fails because the
        // empty height is rejected.
        const auto x = size.find('x');
        if (x == std::string::npos)
            throw std::invalid_argument("sim_resize_to must be WxH");
        plan.resizeWidth = static_cast<int>(number(size.substr(0, x), "sim_resize_to"));
        plan.resizeHeight = static_cast<int>(number(size.substr(x + 1), "sim_resize_to"));
    }
    // The size is checked after all parameters are read, so a size given without
    // "sim_resize_after" is never checked.
    if (plan.resizeAfterFrames >= 0)
        checkSize(plan.resizeWidth, plan.resizeHeight);
    return plan;
}

void LiveStreamPlan::apply(const nlohmann::json &fault)
{
    try {
        // The default passed is the inverse of the current value, so an absent "unpaced" leaves
        // `paced` as it was.
        paced = !fault.value("unpaced", !paced);
        chunk = fault.value("chunk", chunk);
        endAfterFrames = fault.value("end_after", endAfterFrames);
        badLengthAfterFrames = fault.value("bad_length_after", badLengthAfterFrames);
        zeroSizeAfterFrames = fault.value("zero_size_after", zeroSizeAfterFrames);
        resizeAfterFrames = fault.value("resize_after", resizeAfterFrames);
        garbage = fault.value("garbage", garbage);
        // "resize_to" must be an array of at least two integers; at() and get() throw json
        // exceptions otherwise, and these are turned into std::invalid_argument below.
        if (fault.contains("resize_to")) {
            resizeWidth = fault.at("resize_to").at(0).get<int>();
            resizeHeight = fault.at("resize_to").at(1).get<int>();
        }
    } catch (const nlohmann::json::exception &e) {
        // Type errors such as "chunk": "x" become std::invalid_argument, so callers catch a single
        // exception type.
        throw std::invalid_argument(e.what());
    }
    // Checks the combined plan. On a fresh plan, {"resize_after": 10} alone fails because the size
    // is still 0 x 0.
    if (resizeAfterFrames >= 0)
        checkSize(resizeWidth, resizeHeight);
}
