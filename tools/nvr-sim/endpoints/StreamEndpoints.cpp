// What each camera offers: its streams and its capabilities.
#include "endpoints/Endpoints.h"

#include "Router.h"
#include "WireText.h"

namespace {

// The server's resolution index: 1 QSIF, 2 SIF, 3 VGA, 4 4VGA, 5 anything larger.
int resolutionIndex(int width, int height)
{
    // The product is taken in long long so large dimensions cannot overflow int.
    const long long pixels = static_cast<long long>(width) * height;
    // Classes go by pixel count, not by width or height: 1280x720 (921,600) gives 4, 800x600
    // (480,000) also gives 4, and 1920x1080 (2,073,600) gives 5.
    if (pixels <= 176LL * 144)
        return 1;
    if (pixels <= 352LL * 288)
        return 2;
    if (pixels <= 640LL * 480)
        return 3;
    if (pixels <= 1280LL * 960)
        return 4;
    return 5;
}

// The channel number in the tag is the zero-based slot index, so slot 0 becomes <ch0>.
std::string block(std::size_t channel, const std::string &content)
{
    const std::string tag = "ch" + std::to_string(channel);
    return "<" + tag + ">" + content + "</" + tag + ">";
}

// Every reply of this file is status 200 and text/xml, with `content` placed inside the `root`
// element.
Reply xml(const std::string &root, const std::string &content)
{
    return Reply::text(200,
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + ">" + content + "</"
                           + root + ">\n",
                       "text/xml");
}

// Channels without a camera still get a block with stream_no 0, so the block for slot i is always
// the i-th block.
Reply multiStreamInfo(const RequestContext &context)
{
    std::string content = wire::element("return", 0);
    const auto channels = context.state.channels.snapshot();
    for (std::size_t i = 0; i < channels.size(); ++i) {
        if (!channels[i].camera) {
            content += block(i, wire::element("stream_no", 0));
            continue;
        }
        const auto &streams = channels[i].camera->streams;
        std::string streamElements = wire::element("stream_no", static_cast<long long>(streams.size()));
        // Stream tags count from 1 (stream1, stream2, ...), while the ch tags count from 0.
        for (std::size_t k = 0; k < streams.size(); ++k) {
            // The stream's codec tag is the name the server gives its codec.
            streamElements += "<stream" + std::to_string(k + 1) + ">"
                              + wire::element("id", streams[k].id)
                              + wire::element("fcc", streams[k].codec)
                              + wire::element("resolution",
                                              resolutionIndex(streams[k].width, streams[k].height))
                              + "</stream" + std::to_string(k + 1) + ">";
        }
        content += block(i, streamElements);
    }
    return xml("multistreaminfo", content);
}

// Only group=Camera is answered with data. Unlike the stream list, slots without a camera get no
// block at all, so a client must go by the chN tag rather than by position.
Reply capabilities(const RequestContext &context)
{
    if (context.request.get_param_value("group") != "Camera")
        return xml("kcapabilities", wire::element("return", -1));
    std::string content = wire::element("return", 0);
    const auto channels = context.state.channels.snapshot();
    for (std::size_t i = 0; i < channels.size(); ++i) {
        if (!channels[i].camera)
            continue;
        const Camera &camera = *channels[i].camera;
        // Spelled as the server spells it.
        std::string elements = wire::element("motion_dection", camera.motion ? 1 : 0)
                               + wire::element("audio", camera.audio ? 1 : 0)
                               + wire::element("audio_out", camera.audioOut ? 1 : 0)
                               + wire::element("audio_out_type", camera.audioOut ? 1 : 0)
                               + wire::element("motion_detection_setting_supported", camera.motion ? 1 : 0)
                               + wire::element("video_setting_supported", 1)
                               + wire::element("ptz", camera.ptz ? 1 : 0)
                               + wire::element("fisheye_type", camera.fisheyeType);
        // One alarm_n element per alarm input, numbered from 1 and always 0; a count of zero or
        // below adds none.
        for (int n = 1; n <= camera.alarmInputs; ++n)
            elements += wire::element("alarm_" + std::to_string(n), 0);
        content += block(i, elements);
    }
    return xml("kcapabilities", content);
}

} // namespace

// Both routes need an authenticated client.
void registerStreamEndpoints(Router &router)
{
    using Access = Router::Access;
    router.add("GET", "/cgi-bin/getmultistreaminfo.cgi", Access::Authenticated, multiStreamInfo);
    router.add("GET", "/cgi-bin/kcapabilities.cgi", Access::Authenticated, capabilities);
}
