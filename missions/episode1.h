/*
 * Declares the nine episode-1 missions, each a CampaignMission whose constructor sets up the whole
 * map. The slots carry the exact names used as strings in after, trigger, spawned and onEvent in
 * the source, so renaming a slot here means renaming those strings too.
 */
#pragma once
// Episode 1: nine missions played E1M1 to E1M9 on the maps "e1m1" to
// "e1m9". Zombies, spiders, aliens and bats come in waves from the map
// edges; E1M7 adds a farshman, E1M9 ends the episode with a bug.

#include "missions/campaign.h"

class E1M1 : public CampaignMission {
    Q_OBJECT
public:
    E1M1();
    // Starts wave 2 when the tracked grenades are taken.
    void itemTaken(int32_t itemId) override;

    int32_t grenadeHolder = 0; // the grenades the last wave-1 zombie carries
    // Counted down by w1death, w2death and w3death from the sizes set in the constructor.
    int32_t w1Deaths = 0, w2Kills = 0, w3Kills = 0;

public slots:
    void w1();
    void w2();
    void w3();
    void w1death();
    void w2death();
    void w3death();
};

class E1M2 : public CampaignMission {
    Q_OBJECT
public:
    E1M2();

public slots:
    void w1();
    void w2();
    void w3();
    void w4();
    void w2start() override;
    void w3start() override;
    void w4start() override;

private:
    // Lowers the shade target by the given amount in each colour channel.
    void darken(float by);
};

class E1M3 : public CampaignMission {
    Q_OBJECT
public:
    E1M3();

public slots:
    void w1();
    void w2();
    void w3();
    void w4();
    void w5();
    void w2start() override;
    void w3start() override;
    void w4start() override;
    void w5start() override;

private:
    void startDarker(int32_t n, bool onlyWithCount);
};

class E1M4 : public CampaignMission {
    Q_OBJECT
public:
    E1M4();

public slots:
    void w1();
    void w2();
    void w3();
    void w4();
    void w5();
    void w6();
    void w7();
    void w4regenable();
    void w4start() override;
    void death() override;

private:
    // Places a spider for wave n after the ground check; toughest picks the stronger preset range.
    void spider(int32_t n, int32_t x, int32_t y, float heading, bool toughest);
};

class E1M5 : public CampaignMission {
    Q_OBJECT
public:
    E1M5();

    // w7 also reads budget.left to weight its picks.
    ExperiencePool budget; // waves 6 and 7
    // Counted down by w5death from 4n; zero opens waves 6 and 7 and the end timer.
    int32_t w5Deaths = 0;

public slots:
    void w2();
    void w3();
    void w4();
    void w5();
    void w6();
    void w7();
    void death() override;
    void w5death();
    void w3start() override;
};

class E1M6 : public CampaignMission {
    Q_OBJECT
public:
    E1M6();

    ExperiencePool budget; // wave 3

public slots:
    void w1();
    void w2();
    void w3();
    void weapondropped();
};

class E1M7 : public CampaignMission {
    Q_OBJECT
public:
    E1M7();

public slots:
    void w1();
    void w2();
    void w3();
    void w4();
    void farshmanstart();
    void w2start() override;
};

class E1M8 : public CampaignMission {
    Q_OBJECT
public:
    E1M8();

    int32_t doorFx = 0, switchFx = 0; // the kept effects

public slots:
    void w1();
    void w2();
    void w3();
    void w4();
    void switcherslot();
    void locslot();
    void w4start() override;
};

class E1M9 : public CampaignMission {
    Q_OBJECT
public:
    E1M9();

    // Id of the bug, set in bossstart; 0 until then.
    int32_t boss = 0;

public slots:
    void w1();
    void w2();
    void w3();
    void w4();
    void bossstart();
    void bossdeath();
};
