#pragma once

#include "Scenario.h"

#include <chrono>
#include <string>

// Checks HTTP credentials against the scenario's users with the scheme the
// scenario names (Basic, or Digest MD5 with qop=auth).
class Authenticator {
public:
    struct Outcome {
        const User *user = nullptr;   // set when the credentials are accepted
        std::string scheme = "none";  // what the request tried: "basic", "digest", "none"
        bool staleNonce = false;      // right credentials on an expired nonce
    };

    explicit Authenticator(const Scenario &scenario);

    Outcome check(const std::string &method, const std::string &target,
                  const std::string &authorization) const;
    // Value of the WWW-Authenticate header for a 401 reply.
    std::string challenge(bool staleNonce = false) const;

    static constexpr const char *realm = "nvr-sim";
    static constexpr std::chrono::seconds nonceLifetime{300};

private:
    Outcome checkBasic(const std::string &credentials) const;
    Outcome checkDigest(const std::string &method, const std::string &target,
                        const std::string &parameters) const;
    std::string makeNonce() const;
    bool isOurNonce(const std::string &nonce, bool &expired) const;

    const Scenario &mScenario;
    const std::string mSecret;   // signs nonces, so none have to be remembered
    const std::string mOpaque;
};
