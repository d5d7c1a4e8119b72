#pragma once

#include <QString>
#include <QStringConverter>

// Percent-escapes text for use in a URL, in the given encoding (the
// URLEscapeOverride rule). Kept as they are: ASCII letters and digits, the
// marks - _ . ! ~ * ' ( ), the reserved characters ; / ? : @ = $ , and the
// fragment mark #. Everything else is escaped byte by byte as %XX (upper-case
// hex), which includes "&" and "+", space, controls, " % < > [ ] \ ^ ` { | }
// and every non-ASCII character. Text that the encoding cannot represent gives
// a null string.
QString stringByAddingPercentEscapesUsingEncoding(const QString &text,
                                                  QStringConverter::Encoding encoding = QStringConverter::Utf8);
