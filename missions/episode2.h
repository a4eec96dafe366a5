#pragma once
// Episode 2: seven missions played E2M1 to E2M7 on the maps "e2m1" to
// "e2m7". Zombies, spiders, mantises and bats from the edges; a farshman
// grows stronger as its wave runs out in E2M5; a lightning gate and a bug
// end the episode in E2M7.

#include "missions/campaign.h"

class E2M1 : public CampaignMission {
    Q_OBJECT
public:
    E2M1();

public slots:
    void w1();
    void w2();
    void w3();
    void grenadeslot();
};

class E2M2 : public CampaignMission {
    Q_OBJECT
public:
    E2M2();

    int32_t doorFx = 0;

public slots:
    void w1();
    void w2();
    void w3();
    void w4();
    void grenadeslot();
    void boxslot();
};

class E2M3 : public CampaignMission {
    Q_OBJECT
public:
    E2M3();
    void elementBroken(const QString &wallName) override;

public slots:
    void w1();
    void w2();
    void w3();
    void w4();
};

class E2M4 : public CampaignMission {
    Q_OBJECT
public:
    E2M4();
    int32_t remainingEnemies() override;
    void elementBroken(const QString &wallName) override;

public slots:
    void w1();
    void w2();
    void w3();
    void w4();
    void messageslot();
    void w3start() override;
    void death() override;
};

class E2M5 : public CampaignMission {
    Q_OBJECT
public:
    E2M5();

public slots:
    void w1();
    void w2();
    void w3();
    void w4();
    void w4start() override;
    void grenadeslot();
};

class E2M6 : public CampaignMission {
    Q_OBJECT
public:
    E2M6();

public slots:
    void w1();
    void w2();
    void w3();
};

class E2M7 : public CampaignMission {
    Q_OBJECT
public:
    E2M7();

    int32_t gateFx = 0;     // the gate's lightning (0 while effects are off)
    bool gateShut = false;  // the gate stands: the next toggle opens it
    MTimer *gateTimer = nullptr;
    int32_t boss = 0;

public slots:
    void w1();
    void w2();
    void w3();
    void gateslot();
    void w3start() override;
    void bossstart();
    void bossdeath();
};
