#pragma once
// The mission factory: the map key names the compiled mission of a map.
// "e1m1" .. "e1m9", "e2m1" .. "e2m7", "e3m1" .. "e3m6", "e4m1" .. "e4m7",
// "e5m1" .. "e5m10", "e6m1" .. "e6m3" and "e7m1" .. "e7m6" make the campaign
// classes E1M1 .. E7M6, "survival" makes Survival. A map whose key makes no
// mission runs its script instead.

#include <QString>
#include <QStringList>

// Makes the mission of the key, which becomes the running mission (an older
// one is deleted first). False, with nothing made, for a key outside the
// list, for a key whose class is not part of this build, and when the
// mission refuses the loaded map.
bool createMission(const QString &key);

// The 49 mission keys, campaign order then "survival".
const QStringList &missionKeys();
// Whether this build has the class of the key.
bool missionClassExists(const QString &key);
