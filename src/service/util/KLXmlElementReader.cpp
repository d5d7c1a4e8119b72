/*
 * Walks the fragment with a Qt stream reader and a stack of open elements: a start pushes its name
 * and attributes, text pieces go to the innermost element, and an end pops it, gives it the names
 * still open as its path and hands it to the handler.
 */
#include "service/util/KLXmlElementReader.h"

#include <QXmlStreamReader>

#include <vector>

bool KLXmlElementReader::read(const QString &fragment, const Handler &onElementEnd)
{
    QXmlStreamReader xml(fragment);
    struct Open {
        QString name;
        QString text;
        QXmlStreamAttributes attributes;
    };
    std::vector<Open> open;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            open.push_back({xml.name().toString(), QString(), xml.attributes()});
            break;
        case QXmlStreamReader::Characters:
            // Text joins only the innermost open element, so a parent's text holds its own pieces
            // and not its children's; text outside any element is dropped.
            if (!open.empty())
                open.back().text += xml.text();
            break;
        case QXmlStreamReader::EndElement: {
            if (open.empty())
                break;
            Element element{open.back().name, open.back().text, open.back().attributes, {}};
            open.pop_back();
            for (const Open &parent : open)
                element.path << parent.name;
            onElementEnd(element);
            break;
        }
        case QXmlStreamReader::DTD:
            // Replies never declare a document type; one that does may
            // declare entities that blow a small reply up a thousandfold.
            return false;
        default:
            break;
        }
    }
    // False for any parser error, including a fragment that ends with an element still open.
    return !xml.hasError();
}
