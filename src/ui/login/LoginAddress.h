#pragma once

#include <QString>

// How the login window reads its address field: a host name or an IP address
// on its own. A port belongs in the port field, and a path or a scheme
// belongs nowhere.
class LoginAddress {
public:
    // False for an empty text and for one that carries a port, a path, a
    // scheme, user information, blanks or invisible characters (a NUL would
    // end the name early for the network layer, after the check read past
    // it; a zero-width space may be dropped by the name's conversion, so
    // that the address used is not the text kept).
    static bool isHostOnly(const QString &text);
};
