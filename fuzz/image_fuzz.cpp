// Pictures: the bytes as a loose picture and as an archive entry's bytes
// given to the TGA reader, then the pixel operations a texture load runs.

#include "fuzz/fuzz_support.h"

#include "engine/image.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::start(argc, argv, fuzz::Archive::None);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::writeInput(QStringLiteral("pic.jpg"), data, size);
    GImage image;
    if (image.loadWithMask(QStringLiteral("pic.jpg"), QStringLiteral("pic.jpg"))) {
        image.setAlphaFromIntensity(0.5f);
        image.toGray(0.3f, 0.6f, 0.1f);
    }
    QImage tga;
    readTga(fuzz::bytes(data, size), tga);
    fuzz::resetState(fuzz::Touched::Readers);
    return 0;
}
