// Map XML: the bytes as "maps/fuzz.map", loaded by the world's loader with
// the controller's hooks installed (no script, no mission), then unloaded.

#include "fuzz/fuzz_support.h"

#include "game/client.h"
#include "world/map.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::start(argc, argv, fuzz::Archive::None);
    fuzz::controller(); // its hooks load the map's resources
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::writeInput(QStringLiteral("maps/fuzz.map"), data, size);
    g_map.loadByName(QStringLiteral("fuzz"));
    fuzz::resetState(fuzz::Touched::World);
    return 0;
}
