#include "engine/xmldoc.h"

#include <QXmlStreamReader>
#include <algorithm>

int xmlDepth(const QByteArray &bytes)
{
    // The stream reader keeps its state in a heap stack: it walks any depth.
    // Namespaces are not processed, as the DOM parser does not process them.
    QXmlStreamReader reader(bytes);
    reader.setNamespaceProcessing(false);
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
    // The DOM parser reads on past things the stream reader stops at (an
    // undeclared entity, an unknown encoding, an entity too large to expand):
    // past such an error the depth is unknown, so it counts as too deep.
    if (reader.hasError() && deepest <= MaxXmlDepth)
        return MaxXmlDepth + 1;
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
