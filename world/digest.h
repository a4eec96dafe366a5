#pragma once
// The world digest: a 64-bit hash of everything that makes the game state
// (every object's id, kind, flags, position, heading, velocity, health and
// statuses, the random state and the clocks), and the same as text, one line
// per object. Two processes that ran the same game must print the same digest.

#include <QString>
#include <cstdint>

uint64_t worldDigest();
QString worldDigestText();
