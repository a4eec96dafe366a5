#pragma once
// Episode 3: six missions played E3M1 to E3M6 on the maps "e3m1" to
// "e3m6". Aliens storm a walled exit in E3M1; mantises grow as their waves
// run out; lightning doors open and close on timers.

#include "missions/campaign.h"

class E3M1 : public CampaignMission {
    Q_OBJECT
public:
    E3M1();

    int32_t doorFx = 0;

public slots:
    void w1();
    void w2();
    void w3();
    void doorslot();
};

class E3M2 : public CampaignMission {
    Q_OBJECT
public:
    E3M2();
    void elementBroken(const QString &wallName) override;

public slots:
    void w1();
    void w2();
    void w3();
};

class E3M3 : public CampaignMission {
    Q_OBJECT
public:
    E3M3();

    int32_t doorFx = 0;

public slots:
    void w1();
    void w2();
    void w3();
    void w2start() override;
    void opendoorslot();

private:
    // The cell of waves 1 and 3 by the wave's remaining count.
    void cellByCount(int32_t n, int32_t &x, int32_t &y, float &heading);
};

class E3M4 : public CampaignMission {
    Q_OBJECT
public:
    E3M4();

public slots:
    void w1();
    void w2();
    void w3();
    void w4();
};

class E3M5 : public CampaignMission {
    Q_OBJECT
public:
    E3M5();

public slots:
    void w1();
    void w2();
    void w3();
    void w4();
};

class E3M6 : public CampaignMission {
    Q_OBJECT
public:
    E3M6();
    void elementBroken(const QString &wallName) override;

public slots:
    void w1();
    void grenadeslot();
    void death() override;
};
