// The text of playback commands and replies, without a server.
#include "MediaPlaybackTestSupport.h"

#include "service/eventlog/KLLogEvent.h"
#include "media/playback/KLPlaybackCommands.h"
#include "media/playback/KLPlaybackReply.h"
#include "media/playback/KLPlaybackRequestOperation.h"
#include "service/records/KLNVRServer.h"

#include <gtest/gtest.h>

namespace {

using wp::test::recordingTime;

// Query times are local wall time as yyyyMMddHHmmss, so the expected strings follow whatever zone
// the test runs in.
QString local(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyyMMddHHmmss"));
}

// The cases show the rules: the first line is the command word and the second is the code, read
// from its leading sign and digits after spaces, with no digits counting as 0. The third line,
// taken whole, is the session id. A reply needs two lines and a code of zero or more to be ok. CR
// characters are dropped.
TEST(PlaybackReply, ReadsCodeAndSessionIdByTheLineRules)
{
    struct Case {
        const char *body;
        bool ok;
        int code;
        const char *sessionID; // nullptr: none
    };
    const Case cases[] = {
        {"open\n0\nS-17\n", true, 0, "S-17"},
        {"open\r\n0\r\nS-17\r\n", true, 0, "S-17"},   // no CR may reach a later URL
        {"open\n0\nS 17 x\n", true, 0, "S 17 x"},     // the whole third line
        {"play\n0\n", true, 0, nullptr},
        {"open\n0\n\n", true, 0, nullptr},            // a blank third line names no session
        {"open\n60\nS-1\n", true, 60, "S-1"},
        {"open\n-8\nS-1\n", false, -8, nullptr},      // a refusal takes no session id
        {"pause\n  -11xyz\n", false, -11, nullptr},
        {"pause\nok\n", true, 0, nullptr},            // no digits read as 0
        {"pause", false, 0, nullptr},
        {"", false, 0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        const KLPlaybackReply reply = KLPlaybackReply::parse(QByteArray(c.body));
        EXPECT_EQ(reply.ok, c.ok);
        EXPECT_EQ(reply.code, c.code);
        // A missing session must be a null string, not merely an empty one, so the two cases are
        // checked differently.
        if (c.sessionID)
            EXPECT_EQ(reply.sessionID, QString::fromUtf8(c.sessionID));
        else
            EXPECT_TRUE(reply.sessionID.isNull());
    }
}

TEST(PlaybackQuery, OpensComposeTheServersQueries)
{
    const auto server = std::make_shared<KLNVRServer>(QStringLiteral("127.0.0.1"), 80, false);
    const QDateTime start = recordingTime(0);
    const QDateTime end = recordingTime(3600);

    // The ampersand in the sequence number has to come out as %26, or it would start a new query
    // parameter.
    auto event = std::make_shared<KLLogEvent>(QStringLiteral("77&x"));
    event->setEventId(12);
    event->setCameraNum(2);
    event->setDate_time(recordingTime(600));

    struct Case {
        std::shared_ptr<KLPlaybackRequestOperation> operation;
        QString query;
    };
    // Each kind of open has its own query type: 1 for an event, with the event fields filled and
    // the range left empty; 2 for a range, with the event fields empty and alarm_only as 0 or 1; 3
    // for an interval, carrying only the channel and time_val.
    const Case cases[] = {
        {KLPlaybackRequestOperation::openSessionWithEvent(server, event),
         "cmd=open&data_type=1&query_type=1&event_id=12&seq_num=77%26x&event_time=" + local(recordingTime(600)) +
             "&ch=2&start_time=&end_time="},
        {KLPlaybackRequestOperation::openSessionWithChannelID(server, 3, start, end, false),
         "cmd=open&data_type=1&query_type=2&event_id=&seq_num=&event_time=&ch=3&start_time=" + local(start) +
             "&end_time=" + local(end) + "&alarm_only=0"},
        {KLPlaybackRequestOperation::openSessionWithChannelID(server, 3, start, end, true),
         "cmd=open&data_type=1&query_type=2&event_id=&seq_num=&event_time=&ch=3&start_time=" + local(start) +
             "&end_time=" + local(end) + "&alarm_only=1"},
        {KLPlaybackRequestOperation::openSessionWithChannelID(server, 1, -1),
         "cmd=open&data_type=1&query_type=3&ch=1&time_val=85800"},
        {KLPlaybackRequestOperation::openSessionWithChannelID(server, 1, 0),
         "cmd=open&data_type=1&query_type=3&ch=1&time_val=0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.operation->cgiParams(), c.query);
    // A negative interval is replaced by 85800 in both the query and the operation's own
    // time_interval, while 0 is kept as it is.
    EXPECT_EQ(cases[3].operation->time_interval(), 85800);
}

TEST(PlaybackQuery, CommandsCarryOnlyTheirOwnArgument)
{
    const auto server = std::make_shared<KLNVRServer>(QStringLiteral("127.0.0.1"), 80, false);
    struct Case {
        QString command;
        QString argument;
        const char *query;
    };
    const Case cases[] = {
        {KLNVRPlaybackSeekCommand, "20261201081500", "cmd=seek&session=S1&seek_time=20261201081500"},
        {KLNVRPlaybackSeekCommand, "", "cmd=seek&session=S1"},
        {KLNVRPlaybackRelativeSeekCommand, "85800", "cmd=rseek&session=S1&seek_time=85800"},
        {KLNVRPlaybackSetSpeedCommand, "16", "cmd=speed&session=S1&speed=16"},
        {KLNVRPlaybackPlayCommand, "4", "cmd=play&session=S1"},
        {KLNVRPlaybackKeepLiveCommand, "", "cmd=live&session=S1"},
        {KLNVRPlaybackCloseSessionCommand, "", "cmd=close&session=S1"},
    };
    // Each command adds only its own parameter: play drops the "4" it was given, live and close
    // take none, and an empty seek time leaves out seek_time altogether.
    for (const Case &c : cases)
        EXPECT_EQ(
            KLPlaybackRequestOperation::controlPlaybackStreamWithSessionID(server, "S1", c.command, c.argument)
                ->cgiParams(),
            QString::fromUtf8(c.query));

    // A server's session id is text of the server's: it cannot add parameters.
    EXPECT_EQ(KLPlaybackRequestOperation::controlPlaybackStreamWithSessionID(server, "a&cmd=close", "play")
                  ->cgiParams(),
              "cmd=play&session=a%26cmd%3Dclose");
    // The stream request is built as cmd=get with only the session and no command argument.
    EXPECT_EQ(KLPlaybackRequestOperation::playbackStreamWithSessionID(server, "S1")->cgiParams(),
              "cmd=get&session=S1");
}

} // namespace
