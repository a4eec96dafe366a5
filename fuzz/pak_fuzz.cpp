// Pak archives: the bytes as "fuzz.pak", opened and every entry read whole
// (sizes, CRCs, compressed streams), once through the archive itself and
// once through the registry every loader uses.

#include "fuzz/fuzz_support.h"

#include "engine/pak.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::start(argc, argv, fuzz::Archive::None);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::writeInput(QStringLiteral("fuzz.pak"), data, size);
    // The names are kept: close() forgets them, and the registry reads the
    // same entries again.
    QStringList entries;
    PakArchive archive(QStringLiteral("fuzz.pak"));
    if (archive.open()) {
        entries = archive.entries;
        QByteArray bytes;
        for (const QString &entry : qAsConst(entries))
            archive.readEntry(entry, bytes);
        archive.close();
    }
    if (openPak(QStringLiteral("fuzz.pak"))) {
        QByteArray bytes;
        for (const QString &entry : qAsConst(entries))
            readGameFile(entry, bytes);
    }
    closeAllPaks();
    fuzz::resetState(fuzz::Touched::Readers);
    return 0;
}
