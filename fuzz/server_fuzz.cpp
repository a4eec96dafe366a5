// The server's side of the protocol: the messages of three clients in the
// lobby and the game (hello, texts, seats, colours, persons, readiness,
// acknowledgements, game over, commands), with the countdown beat and the
// frames in between. The input is a run of records:
//
//   u8 control, u8 message id, u16 length (little-endian), payload
//
// control bits 0-1: the client's slot (0..3, 0 being no client); bit 5: the
// client reconnects first; bit 6: a countdown beat after the message; bit 7:
// a frame goes out after it. The clients have no sockets: what the server
// sends goes nowhere.

#include "fuzz/fuzz_support.h"

#include "engine/bytes.h"
#include "game/gamesetup.h"
#include "game/server.h"

#include <algorithm>

namespace {

Server *server = nullptr;
constexpr int Clients = 3;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::start(argc, argv, fuzz::Archive::None);
    server = new Server;
    server->seedSource = [] { return 1234u; };
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    GameSetup setup;
    for (int n = 1; n <= 2; ++n)
        setup.addPlayer(n)->person = n;
    if (!server->prepare(setup, 0, 0, 0))
        return 0;
    for (int slot = 1; slot <= Clients; ++slot)
        server->newClientSlot(slot);

    ByteReader in(reinterpret_cast<const char *>(data), size);
    uint8_t control = 0, id = 0;
    uint16_t length = 0;
    QByteArray payload;
    while (in.u8(control) && in.u8(id) && in.u16(length)) {
        if (!in.bytes(payload, std::min<size_t>(length, in.remaining())))
            break;
        const int slot = control & 3;
        if (control & 0x20) {
            server->lostClientSlot(slot);
            server->newClientSlot(slot);
        }
        server->read(slot, id, payload.data(), payload.size());
        if (control & 0x40)
            server->ready();
        if (control & 0x80)
            server->sendFrame();
    }
    server->shutdown();
    fuzz::resetState(fuzz::Touched::Readers);
    return 0;
}
