#pragma once

#include <QString>
#include <QXmlStreamAttributes>

#include <functional>

// Event-driven reading of a reply fragment (a whole reply or one "<chN>...</chN>"
// block): the handler sees each element when it closes, with its whole text
// content however the parser delivered it in pieces, and the path of open
// elements above it. Reading stops at the first malformed spot; what was read
// before it has had its effect. A document type declaration counts as
// malformed, so no entity a server declares is ever expanded.
class KLXmlElementReader {
public:
    struct Element {
        QString name;
        QString text;
        QXmlStreamAttributes attributes;
        QStringList path; // names of the enclosing elements, outermost first
    };
    using Handler = std::function<void(const Element &element)>;

    // Returns false when the fragment was malformed (the handler has still
    // seen every element that closed before the fault).
    static bool read(const QString &fragment, const Handler &onElementEnd);
};
