/*
 * Checks a request's Authorization header against the scenario's users, using the scheme the
 * scenario requires, and builds the WWW-Authenticate challenge for a 401 reply. check splits off
 * the scheme and sends the rest to checkBasic or checkDigest. A scheme the scenario does not use
 * gets an empty Outcome, but the scheme that was tried is still recorded. Digest nonces are
 * stateless: each is an issue time plus a truncated SHA-256 over a per-instance random secret and
 * that time, so isOurNonce verifies a nonce by recomputing it instead of looking it up. Nonces
 * older than nonceLifetime are still recognised and reported as stale.
 */
#include "Authenticator.h"

#include "Crypto.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace {

// Each char is cast to unsigned char before std::tolower, because passing a negative char is
// undefined.
std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Parses `name=value, name="quoted \"value\""` pairs of a Digest header.
std::map<std::string, std::string> parseParameters(const std::string &text)
{
    // Example: `username="a\"b", qop=auth , nc=00000001` gives username → a"b, qop → auth and nc →
    // 00000001. Names are lower-cased and values are kept as written. A repeated name keeps its
    // last value.
    std::map<std::string, std::string> out;
    std::size_t i = 0;
    const auto skipSeparators = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == ','))
            ++i;
    };
    while (true) {
        skipSeparators();
        if (i >= text.size())
            break;
        const std::size_t nameStart = i;
        // A name ends at '=' or at ','. If it ends at ',' or at the end of the text, it is a bare
        // name with no value.
        while (i < text.size() && text[i] != '=' && text[i] != ',')
            ++i;
        std::string name = text.substr(nameStart, i - nameStart);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
            name.pop_back();
        if (i >= text.size() || text[i] != '=') {
            // A bare name is stored with an empty value, and parsing continues from the separator.
            out[lower(name)] = "";
            continue;
        }
        ++i;
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        std::string value;
        // In a quoted value, a backslash makes the next character literal. The loop stops at the
        // closing quote, and the step after it skips that quote. On an unterminated quote this
        // step only pushes i past the end, which ends the outer loop.
        if (i < text.size() && text[i] == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\' && i + 1 < text.size())
                    ++i;
                value.push_back(text[i]);
            }
            ++i;
        } else {
            // An unquoted value runs up to the next comma, with trailing blanks dropped.
            while (i < text.size() && text[i] != ',')
                value.push_back(text[i++]);
            while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
                value.pop_back();
        }
        out[lower(name)] = value;
    }
    return out;
}

// The HTTP library hands header values over percent-decoded, so the uri a
// client put in its Authorization header arrives decoded and only compares
// with the request target in that form.
std::string percentDecoded(const std::string &text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only '%' followed by two hex digits is decoded, so "/a%20b" becomes "/a b". A lone or
        // malformed '%' such as "%2" or "%zz" is copied unchanged.
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1]))
            && std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Wall-clock seconds since the epoch. The same clock stamps nonces and measures their age.
long long secondsNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

Authenticator::Authenticator(const Scenario &scenario)
    : mScenario(scenario), mSecret(crypto::randomHex(32)), mOpaque(crypto::randomHex(16))
{
}

// The header is split at the first space, and a header with no space is taken entirely as the
// scheme. The scheme is compared case-insensitively. A scheme other than basic or digest leaves
// the Outcome at its defaults: no user and scheme "none".
Authenticator::Outcome Authenticator::check(const std::string &method, const std::string &target,
                                            const std::string &authorization) const
{
    const auto space = authorization.find(' ');
    const std::string scheme = lower(authorization.substr(0, space));
    const std::string rest = space == std::string::npos ? "" : authorization.substr(space + 1);
    Outcome outcome;
    if (scheme == "basic")
        outcome = mScenario.auth == AuthScheme::Basic ? checkBasic(rest) : Outcome{};
    else if (scheme == "digest")
        outcome = mScenario.auth == AuthScheme::Digest ? checkDigest(method, target, rest) : Outcome{};
    // The scheme is recorded even when the check fails, so the caller can tell what was tried.
    if (scheme == "basic" || scheme == "digest")
        outcome.scheme = scheme;
    return outcome;
}

Authenticator::Outcome Authenticator::checkBasic(const std::string &credentials) const
{
    // Undecodable base64 and a missing colon are both rejected. The split is at the first colon,
    // so a password may itself contain colons.
    const auto decoded = crypto::base64Decode(credentials);
    if (!decoded)
        return {};
    const auto colon = decoded->find(':');
    if (colon == std::string::npos)
        return {};
    const User *user = mScenario.findUser(decoded->substr(0, colon));
    if (!user || !crypto::equalSecrets(decoded->substr(colon + 1), user->password))
        return {};
    return {user, "basic", false};
}

Authenticator::Outcome Authenticator::checkDigest(const std::string &method,
                                                  const std::string &target,
                                                  const std::string &parameters) const
{
    // p is a non-const map, so p["x"] inserts an empty value for a missing parameter, and any
    // missing field reads as "". opaque alone is optional: it is checked with count first, so
    // leaving it out passes, but a wrong value fails.
    auto p = parseParameters(parameters);
    const User *user = mScenario.findUser(p["username"]);
    const std::string algorithm = lower(p["algorithm"]);
    // The uri may equal the raw target or its percent-decoded form. qop must be exactly "auth". An
    // absent algorithm counts as MD5.
    if (!user || p["realm"] != realm || (p["uri"] != target && p["uri"] != percentDecoded(target)) || p["qop"] != "auth"
        || p["nc"].empty() || p["cnonce"].empty() || p["response"].empty()
        || (!algorithm.empty() && algorithm != "md5")
        || (p.count("opaque") && p["opaque"] != mOpaque))
        return {};
    bool expired = false;
    // The nonce's signature is checked before any digest is computed. A forged or malformed nonce
    // is rejected outright.
    if (!isOurNonce(p["nonce"], expired))
        return {};
    // This is the RFC 2617 qop=auth computation: HA1 = MD5(user:realm:password), HA2 =
    // MD5(method:target), and response = MD5(HA1:nonce:nc:cnonce:auth:HA2). The client's response
    // is lower-cased first, so upper-case hex also matches.
    const std::string ha1 = crypto::md5Hex(user->name + ":" + realm + ":" + user->password);
    // The client digested the uri as it sent it, which is the raw target.
    const std::string ha2 = crypto::md5Hex(method + ":" + target);
    const std::string expected = crypto::md5Hex(ha1 + ":" + p["nonce"] + ":" + p["nc"] + ":"
                                                + p["cnonce"] + ":auth:" + ha2);
    if (!crypto::equalSecrets(lower(p["response"]), expected))
        return {};
    // Correct credentials on an expired nonce return no user but set staleNonce. The caller can
    // then send a challenge with stale=true, and the client retries without asking for the
    // password again.
    if (expired)
        return {nullptr, "digest", true};
    return {user, "digest", false};
}

std::string Authenticator::challenge(bool staleNonce) const
{
    // A Basic scenario only names the realm. A Digest challenge carries a freshly stamped nonce on
    // every call, with the same opaque each time.
    if (mScenario.auth == AuthScheme::Basic)
        return std::string("Basic realm=\"") + realm + "\"";
    std::string value = std::string("Digest realm=\"") + realm + "\", qop=\"auth\", algorithm=MD5, nonce=\""
                        + makeNonce() + "\", opaque=\"" + mOpaque + "\"";
    if (staleNonce)
        value += ", stale=true";
    return value;
}

// A nonce is its issue time and a signature over it.
std::string Authenticator::makeNonce() const
{
    // Example: issued "1000" gives "1000-" followed by the first 32 hex characters of
    // SHA-256(secret + "1000").
    const std::string issued = std::to_string(secondsNow());
    return issued + "-" + crypto::sha256Hex(mSecret + issued).substr(0, 32);
}

bool Authenticator::isOurNonce(const std::string &nonce, bool &expired) const
{
    // An empty time part (dash at position 0) or no dash at all is rejected.
    const auto dash = nonce.find('-');
    if (dash == std::string::npos || dash == 0)
        return false;
    const std::string issued = nonce.substr(0, dash);
    // Only digits are accepted, and at most 12 of them, which keeps std::stoll below overflow.
    if (!std::all_of(issued.begin(), issued.end(), [](unsigned char c) { return std::isdigit(c); })
        || issued.size() > 12)
        return false;
    if (!crypto::equalSecrets(nonce.substr(dash + 1), crypto::sha256Hex(mSecret + issued).substr(0, 32)))
        return false;
    // A nonce counts as expired once it is more than 300 seconds old. Exactly 300 seconds still
    // counts as fresh.
    expired = secondsNow() - std::stoll(issued) > nonceLifetime.count();
    return true;
}
