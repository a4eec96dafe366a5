// Font XML: the bytes as "fonts/fuzz.xml", loaded into the font cache, the
// widths measured, then the cache emptied. No picture is around for its
// "textureFile", so no texture is made (that needs a GL context).

#include "fuzz/fuzz_support.h"

#include "engine/font.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::start(argc, argv, fuzz::Archive::None);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::writeInput(QStringLiteral("fonts/fuzz.xml"), data, size);
    if (GFont::load(QStringLiteral("fuzz"))) {
        for (const QString &id : GFont::loadedNames()) {
            (void)id;
        }
        const GFont font = GFont::mainFont();
        font.width(QByteArray("Peltorin \xc0\xff"));
        font.indexAt(QByteArray("Peltorin"), 3.5f);
    }
    GFont::clearCache();
    fuzz::resetState(fuzz::Touched::Readers);
    return 0;
}
