#pragma once

#include <QValidator>

// Lets only whole numbers into a text field (the sequential-paging interval):
// digits as they are typed. An edit that would leave anything else (a sign, a
// point, a blank, a letter) is refused with the alert beep and a word at the
// field, so a refused key is never lost unnoticed.
// Threads: main thread only. Its parent, when a widget, is the field.
class KLNumberFormatter : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;

    // True for the empty text and for digits alone.
    static bool isPartialStringValid(const QString &partialString);
    // The number its digits make, `maximum` for any number past it (however
    // many digits); 0 for a text without digits.
    static qint64 valueOf(const QString &text, qint64 maximum);

    State validate(QString &input, int &pos) const override;
};
