#include "ui/startup/MessageSecretFilter.h"

#include <QLatin1String>

#include <atomic>
#include <mutex>

// The masking is written out by hand, not with regular expressions: lines
// come until the very end of the process, from static destructors and from
// other threads, when a pattern kept in a static is already destroyed (and
// Qt's matcher keeps per-thread state of its own). Nothing here needs more
// than the line itself.
namespace {

std::atomic<QtMessageHandler> g_next{nullptr};

void filterAndPass(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (const QtMessageHandler next = g_next.load())
        next(type, context, MessageSecretFilter::filtered(message));
}

constexpr QLatin1String kMask("***");

// The blanks of a log line, as a regular expression's \s takes them.
bool isBlank(QChar c)
{
    switch (c.unicode()) {
    case u' ':
    case u'\t':
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
        return true;
    default:
        return false;
    }
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A regular expression's \w.
bool isWordCharacter(QChar c)
{
    return isAsciiLetter(c) || isAsciiDigit(c) || c == u'_';
}

bool isSchemeCharacter(QChar c)
{
    return isAsciiLetter(c) || isAsciiDigit(c) || c == u'+' || c == u'.' || c == u'-';
}

// Where a run of characters that `belongs` takes, from `from`, ends.
template <typename Belongs>
qsizetype runEnd(QStringView line, qsizetype from, Belongs belongs)
{
    while (from < line.size() && belongs(line[from]))
        ++from;
    return from;
}

// A secret found in a line: the text from `start` up to `secretStart` stays,
// the secret up to `end` becomes `replacement`.
struct Secret {
    qsizetype start;
    qsizetype secretStart;
    qsizetype end;
    QLatin1String replacement;
};

// Copies `line` with every secret that `secretAt` finds masked, looking from
// the start of the line and again after each secret. `secretAt(line, at)`
// tells the secret that starts at `at`, if any, else how far to move on.
template <typename SecretAt>
QString masked(const QString &line, SecretAt secretAt)
{
    QString out;
    qsizetype copied = 0;
    qsizetype at = 0;
    while (at < line.size()) {
        qsizetype next = at + 1;
        if (const std::optional<Secret> secret = secretAt(QStringView(line), at, next)) {
            out.append(QStringView(line).mid(copied, secret->secretStart - copied));
            out.append(secret->replacement);
            copied = secret->end;
            next = secret->end;
        }
        at = next;
    }
    if (copied == 0)
        return line;
    out.append(QStringView(line).mid(copied));
    return out;
}

// "?sid=...", "&password=..." and the like in an address or a query: the
// value, up to the next separator, blank or quote.
std::optional<Secret> parameterAt(QStringView line, qsizetype at, qsizetype &)
{
    static constexpr QLatin1String kNames[] = {
        QLatin1String("sid"),      QLatin1String("session"), QLatin1String("session_id"), QLatin1String("password"),
        QLatin1String("passwd"),   QLatin1String("pwd"),     QLatin1String("pass"),
    };
    const QChar lead = line[at];
    if (lead != u'?' && lead != u'&' && lead != u'#' && lead != u';')
        return std::nullopt;
    const QStringView rest = line.mid(at + 1);
    for (const QLatin1String name : kNames) {
        if (rest.size() <= name.size() || !rest.startsWith(name, Qt::CaseInsensitive) || rest[name.size()] != u'=')
            continue;
        const qsizetype value = at + 1 + name.size() + 1;
        const qsizetype end = runEnd(line, value, [](QChar c) {
            return c != u'&' && c != u'#' && c != u';' && c != u'\'' && c != u'"' && !isBlank(c);
        });
        return Secret{at, value, end, kMask};
    }
    return std::nullopt;
}

// "scheme://user:password@": the password.
std::optional<Secret> addressPasswordAt(QStringView line, qsizetype at, qsizetype &next)
{
    if (!isAsciiLetter(line[at]) || (at > 0 && isWordCharacter(line[at - 1])))
        return std::nullopt;
    const qsizetype schemeEnd = runEnd(line, at, isSchemeCharacter);
    // Every start within the scheme ends it at the same place, and fails as
    // this one does.
    next = schemeEnd;
    if (!line.mid(schemeEnd).startsWith(QLatin1String("://")))
        return std::nullopt;
    const qsizetype userEnd = runEnd(line, schemeEnd + 3, [](QChar c) {
        return c != u'/' && c != u'@' && c != u':' && !isBlank(c);
    });
    if (userEnd >= line.size() || line[userEnd] != u':')
        return std::nullopt;
    const qsizetype passwordEnd =
        runEnd(line, userEnd + 1, [](QChar c) { return c != u'@' && c != u'/' && !isBlank(c); });
    if (passwordEnd >= line.size() || line[passwordEnd] != u'@')
        return std::nullopt;
    return Secret{at, userEnd + 1, passwordEnd + 1, QLatin1String("***@")};
}

// "Authorization: <scheme> <credentials>": the credentials.
std::optional<Secret> authorizationAt(QStringView line, qsizetype at, qsizetype &)
{
    static constexpr QLatin1String kHeader("authorization:");
    if (!line.mid(at).startsWith(kHeader, Qt::CaseInsensitive))
        return std::nullopt;
    const qsizetype schemeStart = runEnd(line, at + kHeader.size(), isBlank);
    const qsizetype schemeEnd = runEnd(line, schemeStart, isWordCharacter);
    const qsizetype credentials = runEnd(line, schemeEnd, isBlank);
    const qsizetype end = runEnd(line, credentials, [](QChar c) { return !isBlank(c); });
    if (schemeEnd == schemeStart || credentials == schemeEnd || end == credentials)
        return std::nullopt;
    return Secret{at, credentials, end, kMask};
}

} // namespace

void MessageSecretFilter::install()
{
    static std::once_flag once;
    std::call_once(once, [] { g_next.store(qInstallMessageHandler(&filterAndPass)); });
}

QString MessageSecretFilter::filtered(const QString &line)
{
    return masked(masked(masked(line, parameterAt), addressPasswordAt), authorizationAt);
}
