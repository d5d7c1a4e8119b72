#include "ui/widgets/KLNumberFormatter.h"

#include <QLineEdit>

#include <gtest/gtest.h>

TEST(NumberFormatter, LetsOnlyOneWholeNumberIn)
{
    struct Case {
        const char *text;
        bool accepted;
    } cases[] = {
        {"", true}, {"12", true}, {"-3", true}, {"+5", true}, {" 7", true}, {"7 ", true},
        {"5a", false}, {"a", false}, {"-", false}, {"1 2", false}, {"1.5", false}, {" ", false},
    };
    KLNumberFormatter formatter;
    for (const Case &c : cases) {
        QString text = QString::fromLatin1(c.text);
        int pos = 0;
        EXPECT_EQ(formatter.validate(text, pos) == QValidator::Acceptable, c.accepted) << '"' << c.text << '"';
    }
}

TEST(NumberFormatter, ARefusedEditLeavesTheFieldAsItWas)
{
    QLineEdit field;
    KLNumberFormatter formatter;
    field.setValidator(&formatter);
    field.insert(QStringLiteral("12"));
    field.insert(QStringLiteral("a"));
    EXPECT_EQ(field.text(), QStringLiteral("12"));
}
