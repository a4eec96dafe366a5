#pragma once
// Episode 6: three missions played E6M1 to E6M3. Lightworms come in; E6M3
// ends the episode with a bug guarding a ring of boxes.

#include "missions/campaign.h"

class E6M1 : public CampaignMission {
    Q_OBJECT
public:
    E6M1();
    void elementBroken(const QString &wallName) override;

public slots:
    void w1();
    void w2();
    void w3();
};

class E6M2 : public CampaignMission {
    Q_OBJECT
public:
    E6M2();

public slots:
    void w1();
    void w2();
    void start();
};

class E6M3 : public CampaignMission {
    Q_OBJECT
public:
    E6M3();

public slots:
    void w1();
    void w2();
    void w3();
    void w4();
    void bossstart();
};
