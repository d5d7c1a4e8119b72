/*
 * Tests KLNumberFormatter as a validator that accepts only plain runs of digits, its valueOf that
 * caps a digit run at a given maximum however long it is, and its use on a QLineEdit, where a
 * refused edit leaves the text as it was and shows a tooltip.
 */
#include "ui/widgets/KLNumberFormatter.h"

#include <QLineEdit>
#include <QToolTip>

#include <gtest/gtest.h>

#include <limits>

TEST(NumberFormatter, LetsOnlyDigitsIn)
{
    struct Case {
        const char *text;
        bool accepted;
    } cases[] = {
        {"", true},    {"12", true},   {"007", true}, {"-3", false},  {"+5", false}, {" 7", false},
        {"7 ", false}, {"5a", false},  {"a", false},  {"1 2", false}, {"1.5", false}, {"1e3", false},
    };
    KLNumberFormatter formatter;
    for (const Case &c : cases) {
        QString text = QString::fromLatin1(c.text);
        int pos = 0;
        // Only Acceptable counts as accepted, so Intermediate and Invalid verdicts both count as
        // refused here; the empty string is accepted.
        EXPECT_EQ(formatter.validate(text, pos) == QValidator::Acceptable, c.accepted) << '"' << c.text << '"';
    }
}

TEST(NumberFormatter, ANumberPastTheMaximumIsTheMaximumHoweverLong)
{
    struct Case {
        QString text;
        qint64 value;
    } cases[] = {
        {QString(), 0},
        {QStringLiteral("42"), 42},
        {QStringLiteral("9999"), 9999},
        {QStringLiteral("10000"), 9999},
        {QString(20, QLatin1Char('9')), 9999},
        {QString(400, QLatin1Char('7')), 9999},
    };
    // 400 sevens lie far beyond any integer type's range, yet the expected value is still the
    // maximum, 9999.
    for (const Case &c : cases)
        EXPECT_EQ(KLNumberFormatter::valueOf(c.text, 9999), c.value) << c.text.toStdString();
    // With the largest qint64 as the maximum, 40 nines still give exactly that maximum.
    EXPECT_EQ(KLNumberFormatter::valueOf(QString(40, QLatin1Char('9')), std::numeric_limits<qint64>::max()),
              std::numeric_limits<qint64>::max());
}

TEST(NumberFormatter, ARefusedEditLeavesTheFieldAsItWasAndSaysWhy)
{
    QLineEdit field;
    field.setValidator(new KLNumberFormatter(&field));
    field.show();
    field.insert(QStringLiteral("12"));
    // Hiding any earlier tooltip makes the tooltip check below depend on the refused "." alone.
    QToolTip::hideText();
    field.insert(QStringLiteral("."));
    EXPECT_EQ(field.text(), QStringLiteral("12"));
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Digits only"));
    // A pasted text with anything but digits is refused whole.
    field.insert(QStringLiteral("3.9"));
    EXPECT_EQ(field.text(), QStringLiteral("12"));
}
