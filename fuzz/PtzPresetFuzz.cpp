// The preset list of "ptz.cgi" command 15 stored on a channel: at most one
// name per two bytes after the three-digit count, and every name either one
// the client makes up or decoded from hexadecimal digits of the reply; a
// reply that is no preset list changes nothing.
#include "ReplyFuzzSupport.h"

#include "service/operation/KLPTZControlOperation.h"

#include <optional>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::quietLog();
    const QByteArray body = fuzz::replyAfter(data, size, 0);
    const QString reply = QString::fromUtf8(body);
    const std::optional<QStringList> names = KLPTZControlOperation::presetArrayFromReply(reply);
    FUZZ_CHECK(!names || names->size() <= std::max<qsizetype>(0, (reply.size() - 3) / 2));
    for (const QString &name : names.value_or(QStringList())) {
        const bool madeUp = name.startsWith(QLatin1String("Preset ")) || name == QLatin1String("ker ker");
        FUZZ_CHECK(!name.isNull() && (madeUp || name.size() <= reply.size() / 2));
    }

    auto server = fuzz::serverWithChannels(1);
    auto list = std::make_shared<KLPTZControlOperation>(server, 0, KLPTZControlOperation::kCommandPresetList, 0, 0);
    // A reply that is no preset list leaves the channel's list as it was.
    server->channelAt(0)->setPresetArray({QStringLiteral("Kept")});
    list->handleReply(body);
    FUZZ_CHECK(server->channelAt(0)->mArrayPreset() == (names ? *names : QStringList{QStringLiteral("Kept")}));
    fuzz::runPostedWork();
    return 0;
}
