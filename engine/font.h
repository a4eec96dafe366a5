#pragma once
// Bitmap fonts: a glyph texture of 16 x 16 cells (character code c sits in
// column c % 16, row c / 16) and 256 glyph widths, described by the XML file
// "fonts/<name>.xml" (loose file, else archive). Fonts are loaded once and
// kept in a process-wide cache keyed by their "id". Texts are 8-bit CP1251;
// character codes are unsigned bytes. Widths are in cell units: 1.0 is one
// full cell, which the painter draws as wide as its text size.
//
// XML: root element (any name) with the attributes "textureFile", "shadow"
// (decimal, non-zero = shadow font), "id", "default" (width of every glyph
// before the "w" elements) and "between" (spacing after every glyph); any
// element "w" with "n" (hexadecimal code 0..255) and "w" (that glyph's width).

#include "engine/texture.h"

#include <QByteArray>
#include <QExplicitlySharedDataPointer>
#include <QSharedData>
#include <QString>
#include <QStringList>

struct GFontData : public QSharedData {
    QString name;
    bool shadow = false;
    GTexture textures[2];     // [0] the glyph texture; [1] stays empty
    float widths[256] = {};
    float spacing = 0.0f;
    // The part of each glyph's cell that shows its picture (left, top,
    // right, bottom as fractions of the cell): the painter draws only that,
    // so a line of text blends a fraction of the pixels its cells cover.
    float parts[256][4];
    GFontData();
};

class GFont {
public:
    // An empty font: no texture (draws nothing), every width 0.
    GFont();
    // The cached font of that id; else "fonts/<name>.xml" is loaded and the
    // cache asked again; an empty font when that fails too.
    explicit GFont(const QString &name);
    GFont(const GFont &) = default;
    GFont &operator=(const GFont &) = default;
    ~GFont() = default;

    // Width of text in cell units: the first glyph, then spacing plus glyph for
    // each further character. length -1 means up to the terminating zero; an
    // explicit length never reaches past the terminator. 0 for a null or
    // empty text or a length below -1.
    float width(const char *text, int length = -1) const;
    float width(const QByteArray &text, int length = -1) const;
    float width(const QString &text) const;
    // Index of the character under x (cell units from the text's start): the
    // first one at which the running sum of (width + spacing) exceeds x.
    // 0 for a null text, -1 for x < 0, -2 for an empty text or x beyond the end.
    int indexAt(const char *text, float x) const;
    int indexAt(const QByteArray &text, float x) const;

    QString name() const { return d->name; }
    bool isShadow() const { return d->shadow; }
    const GTexture &texture() const { return d->textures[0]; }
    float glyphWidth(unsigned char code) const { return d->widths[code]; }
    // Left, top, right, bottom of the glyph's picture in its cell, as
    // fractions of the cell; right <= left for a glyph without one.
    const float *glyphPart(unsigned char code) const { return d->parts[code]; }
    float spacing() const { return d->spacing; }
    bool isEmpty() const { return d->textures[0].isNull(); }
    bool operator==(const GFont &other) const { return d == other.d; }
    bool operator!=(const GFont &other) const { return d != other.d; }

    // Loads "fonts/<fileName>.xml" into the cache under its "id" (replacing
    // an entry of that id); "Arial" becomes the Arial font, "VQ" the main
    // font. False, cache unchanged, when the file is missing or malformed.
    static bool load(const QString &fileName);
    // Ids of the loaded fonts, sorted.
    static QStringList loadedNames();
    // Whether a font of that id is in the cache.
    static bool isLoaded(const QString &id);
    // The fonts with the ids "VQ" and "Arial" (empty until loaded).
    static GFont mainFont();
    static GFont arialFont();
    // Empties the cache and the two main fonts.
    static void clearCache();

private:
    QExplicitlySharedDataPointer<GFontData> d;
};
