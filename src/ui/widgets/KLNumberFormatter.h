#pragma once

#include <QValidator>

// Lets only whole numbers into a text field (the sequential-paging interval):
// an edit that would leave anything else is refused with the alert beep.
// Threads: main thread only.
class KLNumberFormatter : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;

    // True for the empty text and for one integer (optional sign, digits)
    // with nothing but blanks around it.
    static bool isPartialStringValid(const QString &partialString);

    State validate(QString &input, int &pos) const override;
};
