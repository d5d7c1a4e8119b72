#include "ui/widgets/KLNumberFormatter.h"

#include <QApplication>

bool KLNumberFormatter::isPartialStringValid(const QString &partialString)
{
    if (partialString.isEmpty())
        return true;
    qsizetype i = 0;
    const qsizetype end = partialString.size();
    const auto skipBlanks = [&] {
        while (i < end && partialString.at(i).isSpace())
            ++i;
    };
    skipBlanks();
    if (i < end && (partialString.at(i) == QLatin1Char('+') || partialString.at(i) == QLatin1Char('-')))
        ++i;
    const qsizetype digitsStart = i;
    while (i < end && partialString.at(i) >= QLatin1Char('0') && partialString.at(i) <= QLatin1Char('9'))
        ++i;
    if (i == digitsStart)
        return false;
    skipBlanks();
    return i == end;
}

QValidator::State KLNumberFormatter::validate(QString &input, int &) const
{
    if (isPartialStringValid(input))
        return Acceptable;
    QApplication::beep();
    return Invalid;
}
