#pragma once
// Episode 7: six missions played E7M1 to E7M6, the end of the campaign.
// E7M4 grows two spawners from the first one's death; E7M5's light shifts
// colour all the time; E7M6 has no exit and ends 5 s after its gecko dies,
// with no mission after it.

#include "missions/campaign.h"

class E7M1 : public CampaignMission {
    Q_OBJECT
public:
    E7M1();

public slots:
    void w1();
};

class E7M2 : public CampaignMission {
    Q_OBJECT
public:
    E7M2();
    WorldObject *spawnObject(int32_t spawnerId, int32_t kind) override;

public slots:
    void w1();
    void w2();
};

class E7M3 : public CampaignMission {
    Q_OBJECT
public:
    E7M3();
    void elementBroken(const QString &wallName) override;

public slots:
    void w1();
};

class E7M4 : public CampaignMission {
    Q_OBJECT
public:
    E7M4();
    WorldObject *spawnObject(int32_t spawnerId, int32_t kind) override;

    // The spawners still to be destroyed (a spawner that could not be made
    // counts as destroyed), and the three spawners' ids.
    int32_t spawnersLeft = 3;
    int32_t spawner[3] = {0, 0, 0};

public slots:
    void w1();
    void w2();
    void w3();
    void spawnerdeath();

private:
    // One of the later spawners: its id, 0 when it could not be made.
    int32_t grow(double a, double b, int32_t footprint, float heading, int32_t x, int32_t y);
};

class E7M5 : public CampaignMission {
    Q_OBJECT
public:
    E7M5();

    MTimer *shadeTimer = nullptr; // the 6 s recolouring

public slots:
    void w1();
    void w2();
    void w3();
    void w4();
    void shslot();
    void death() override;

private:
    // Where waves 1 and 3 come from: the cell and the heading; whether a
    // creature of the placement size fits there.
    bool westOrNorth(int32_t &x, int32_t &y, float &heading, int32_t size);
    // r = rnd(200p + remaining(n)): above 160p gives 1; else a second draw of
    // the same range above 100p gives 2, otherwise 3.
    int32_t twoDrawPreset(int32_t n);
};

class E7M6 : public CampaignMission {
    Q_OBJECT
public:
    E7M6();

    int32_t boss = 0;

public slots:
    void w1();
    void bossdeath();
};
