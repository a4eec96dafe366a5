#pragma once
// Episode 4: E4M1 to E4M6 on the maps "e4m1" to "e4m6", and the secret
// E4M7, reached from E4M3 when its third wave is used up, whose exit leads
// back to mission 4. Switches, timed doors, two spawners and a brain.

#include "missions/campaign.h"

class E4M1 : public CampaignMission {
    Q_OBJECT
public:
    E4M1();

public slots:
    void w1();
    void w2();
    void w3();
};

class E4M2 : public CampaignMission {
    Q_OBJECT
public:
    E4M2();
    void elementBroken(const QString &wallName) override;

    int32_t switchFx = 0, doorFx = 0;

public slots:
    void w1();
    void w2();
    void w3();
    void w4();
    void firstSwitch();
    void secondSwitch();
    void w3start() override;
};

class E4M3 : public CampaignMission {
    Q_OBJECT
public:
    E4M3();

    int32_t doorFx[3] = {0, 0, 0};
    int32_t secretRegion = 0; // made when wave 3 is used up

public slots:
    void w1();
    void w2();
    void w3();
    void w4();
    void d1open();
    void d2open();
    void d3open();
    void gosecret();
};

class E4M4 : public CampaignMission {
    Q_OBJECT
public:
    E4M4();

public slots:
    void w1();
    void w2();
    void w3();
    void w4();
    void w5();
};

class E4M5 : public CampaignMission {
    Q_OBJECT
public:
    E4M5();
    WorldObject *spawnObject(int32_t spawnerId, int32_t kind) override;

    int32_t spawners[2] = {0, 0};
    ExperiencePool pool; // what the released creatures are worth together

public slots:
    void w1();
};

class E4M6 : public CampaignMission {
    Q_OBJECT
public:
    E4M6();

    bool bossFlag = false;
    int32_t boss = 0;

public slots:
    void w1();
    void w2();
    void w3();
    void w4();
    void w5();
    void bossslot();
    void bossstart();
    void bossdeath();
};

class E4M7 : public CampaignMission {
    Q_OBJECT
public:
    E4M7();

public slots:
    void w1();
    void boxslot();
    void fslot();
};
