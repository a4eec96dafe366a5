#pragma once
// XML game files (maps, fonts) into a DOM. A file is hostile input: the DOM
// parser descends once per level of element nesting, so a file of a few
// hundred kilobytes nested deep enough exhausts the stack. Game files nest a
// few levels; anything deeper than MaxXmlDepth is refused before the DOM
// parser sees it.

#include <QByteArray>
#include <QDomDocument>

// Deepest element nesting accepted (the root element is level 1).
constexpr int MaxXmlDepth = 64;

// The nesting depth of bytes' elements, counted at most to MaxXmlDepth + 1.
// A document the stream reader cannot read to its end counts as
// MaxXmlDepth + 1: the DOM parser may read on past the error, to any depth.
int xmlDepth(const QByteArray &bytes);

// QDomDocument::setContent on bytes; false, doc untouched, for a document
// nested deeper than MaxXmlDepth or one that does not parse.
bool parseXmlDocument(const QByteArray &bytes, QDomDocument &doc);
