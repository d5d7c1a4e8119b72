/*
 * Finds the characters a login field's text holds that draw as nothing, and names them for an
 * alert. firstInvisibleCharacter walks the text by code point, joining each surrogate pair into
 * one, and stops at the first lone surrogate or the first code point that drawsAsNothing accepts.
 * It reports that character's place in grapheme clusters, as seenCharacters counts them over the
 * text before it, so the place matches what the user sees. nameOf turns a code point into a
 * translated phrase with its code.
 */
#include "ui/login/LoginFieldText.h"

#include <QCoreApplication>
#include <QTextBoundaryFinder>

namespace {

// True for the Unicode categories Cc, Cf, Zl and Zp; an ordinary space (Zs) is not one of them, so
// blanks pass.
bool drawsAsNothing(char32_t codePoint)
{
    switch (QChar::category(codePoint)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

// The characters a user sees in `text`: its grapheme clusters.
qsizetype seenCharacters(QStringView text)
{
    // Each step to the next boundary ends one cluster, and at the end of the text the call returns
    // -1, which stops the loop. A letter followed by a combining accent has one boundary, so it
    // counts 1; an empty text counts 0.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QString translated(const char *text)
{
    return QCoreApplication::translate("LoginFieldText", text);
}

} // namespace

bool LoginFieldText::hasInvisibleCharacter(const QString &text)
{
    return firstInvisibleCharacter(text).has_value();
}

std::optional<LoginFieldText::InvisibleCharacter> LoginFieldText::firstInvisibleCharacter(const QString &text,
                                                                                         bool blanksAround)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Only whitespace at either end is skipped, so a tab inside the text is still reported.
    if (blanksAround) {
        // As QString::trimmed() finds them.
        while (begin < end && text[begin].isSpace())
            ++begin;
        while (end > begin && text[end - 1].isSpace())
            --end;
    }
    for (qsizetype i = begin; i < end; ++i) {
        char32_t codePoint = text[i].unicode();
        const qsizetype at = i;
        // A high surrogate only pairs with a low one inside the range; the code point then spans
        // two units and `i` skips the second.
        if (text[i].isHighSurrogate() && i + 1 < end && text[i + 1].isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        } else if (text[i].isSurrogate()) {
            // Half of a pair: no character at all.
            return InvisibleCharacter{codePoint, seenCharacters(QStringView(text).left(at)) + 1};
        }
        // The position counts every cluster before `at`, leading blanks included: in "ab\tc" the
        // tab is at index 2, "ab" has 2 clusters, so its position is 3.
        if (drawsAsNothing(codePoint))
            return InvisibleCharacter{codePoint, seenCharacters(QStringView(text).left(at)) + 1};
    }
    return std::nullopt;
}

QString LoginFieldText::nameOf(char32_t codePoint)
{
    // At least four hex digits, upper case: 0x1B gives "U+001B", and 0x1F600 gives "U+1F600".
    const QString code = QStringLiteral("U+%1").arg(uint(codePoint), 4, 16, QLatin1Char('0')).toUpper();
    const char *name = nullptr;
    switch (codePoint) {
    case 0x0009: name = QT_TRANSLATE_NOOP("LoginFieldText", "a tab (%1)"); break;
    case 0x000A: name = QT_TRANSLATE_NOOP("LoginFieldText", "a line break (%1)"); break;
    case 0x000D: name = QT_TRANSLATE_NOOP("LoginFieldText", "a carriage return (%1)"); break;
    case 0x00AD: name = QT_TRANSLATE_NOOP("LoginFieldText", "a soft hyphen (%1)"); break;
    case 0x200B: name = QT_TRANSLATE_NOOP("LoginFieldText", "a zero-width space (%1)"); break;
    case 0x200C: name = QT_TRANSLATE_NOOP("LoginFieldText", "a zero-width non-joiner (%1)"); break;
    case 0x200D: name = QT_TRANSLATE_NOOP("LoginFieldText", "a zero-width joiner (%1)"); break;
    case 0x200E: name = QT_TRANSLATE_NOOP("LoginFieldText", "a left-to-right mark (%1)"); break;
    case 0x200F: name = QT_TRANSLATE_NOOP("LoginFieldText", "a right-to-left mark (%1)"); break;
    case 0x2028: name = QT_TRANSLATE_NOOP("LoginFieldText", "a line separator (%1)"); break;
    case 0x2029: name = QT_TRANSLATE_NOOP("LoginFieldText", "a paragraph separator (%1)"); break;
    case 0x2060: name = QT_TRANSLATE_NOOP("LoginFieldText", "a word joiner (%1)"); break;
    case 0xFEFF: name = QT_TRANSLATE_NOOP("LoginFieldText", "a byte-order mark (zero-width no-break space, %1)"); break;
    // Any code point not named above falls into one of three phrases: a surrogate half, any other
    // control character, or else a formatting character.
    default:
        if (QChar::isSurrogate(codePoint))
            name = QT_TRANSLATE_NOOP("LoginFieldText", "half of a character pair (%1)");
        else if (QChar::category(codePoint) == QChar::Other_Control)
            name = QT_TRANSLATE_NOOP("LoginFieldText", "a control character (%1)");
        else
            name = QT_TRANSLATE_NOOP("LoginFieldText", "a formatting character (%1)");
        break;
    }
    // Each phrase is translated first and only then has its "%1" filled with the code, so a
    // translation may move the code within the sentence.
    return translated(name).arg(code);
}
