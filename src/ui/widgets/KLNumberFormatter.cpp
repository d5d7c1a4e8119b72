/*
 * Validates digits only: each edit is checked as a whole text, and a refused one beeps and shows a
 * tooltip below the parent field. valueOf reads a text's digits and saturates at a maximum.
 */
#include "ui/widgets/KLNumberFormatter.h"

#include <QApplication>
#include <QToolTip>
#include <QWidget>

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

bool KLNumberFormatter::isPartialStringValid(const QString &partialString)
{
    for (const QChar c : partialString)
        if (!isDigit(c))
            return false;
    return true;
}

qint64 KLNumberFormatter::valueOf(const QString &text, qint64 maximum)
{
    qint64 value = 0;
    for (const QChar c : text) {
        if (!isDigit(c))
            continue;
        // Checked before the step, so no number of digits can wrap around.
        const qint64 digit = c.unicode() - u'0';
        // With maximum 100, value 10 and digit 5 give (100-5)/10 = 9; since 10 > 9, the call
        // returns 100 instead of computing 105.
        if (value > (maximum - digit) / 10)
            return maximum;
        value = value * 10 + digit;
    }
    return value;
}

QValidator::State KLNumberFormatter::validate(QString &input, int &) const
{
    if (isPartialStringValid(input))
        return Acceptable;
    QApplication::beep();
    if (auto *field = qobject_cast<QWidget *>(parent()))
        QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())), tr("Digits only"), field);
    return Invalid;
}
