#include "engine/xmldoc.h"

#include <QXmlStreamReader>
#include <algorithm>

int xmlDepth(const QByteArray &bytes)
{
    // The stream reader keeps its state in a heap stack: it walks any depth.
    QXmlStreamReader reader(bytes);
    int depth = 0, deepest = 0;
    while (!reader.atEnd() && deepest <= MaxXmlDepth) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            deepest = std::max(deepest, ++depth);
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return deepest;
}

bool parseXmlDocument(const QByteArray &bytes, QDomDocument &doc)
{
    if (xmlDepth(bytes) > MaxXmlDepth)
        return false;
    QDomDocument parsed;
    if (!parsed.setContent(bytes))
        return false;
    doc = parsed;
    return true;
}
