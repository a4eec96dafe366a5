// The client's side of the protocol: what a server says to a connecting
// player (hello, accepted, rejected, pings, texts, player records, latency,
// lost players, the game start, waiting, frames), then the frames run on
// the generated maps. The input is a run of records:
//
//   u8 message id, u16 length (little-endian), payload
//
// id 255 is no message: the clock moves 25 ms on and the network step runs
// (at most 400 of them an input).

#include "fuzz/fuzz_support.h"

#include "engine/bytes.h"
#include "engine/clock.h"
#include "game/client.h"
#include "game/clientnet.h"

#include <algorithm>

namespace {

constexpr int MaxSteps = 400;
ClientNet *net = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::start(argc, argv, fuzz::Archive::Game);
    fuzz::manualClock();
    net = new ClientNet(&fuzz::controller());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Client *client = &fuzz::controller();
    // A network client without a slot, as after connecting.
    client->stopNetwork();
    client->mode = Client::NetworkMode;
    client->ownSlot = 0;

    ByteReader in(reinterpret_cast<const char *>(data), size);
    uint8_t id = 0;
    uint16_t length = 0;
    QByteArray payload;
    int steps = 0;
    while (in.u8(id) && in.u16(length)) {
        if (!in.bytes(payload, std::min<size_t>(length, in.remaining())))
            break;
        if (id == 255) {
            if (++steps > MaxSteps)
                break;
            fuzz::manualClock().advance(25);
            client->latencyStep();
            continue;
        }
        net->read(id, payload.data(), payload.size());
    }
    net->close();
    client->stopNetwork();
    client->mode = Client::NoMode;
    fuzz::resetState(fuzz::Touched::World);
    return 0;
}
