#pragma once
// Episode 5: ten missions, E5M1 to E5M9 in order, and the secret E5M10
// reached from E5M4's hidden region, whose exit leads back to E5M5. Small
// spawners release scorps, aliens and spiders; pteros cross from the edges.

#include "missions/campaign.h"

class E5M1 : public CampaignMission {
    Q_OBJECT
public:
    E5M1();

    ExperiencePool budget; // every wave
    int32_t w0Alive = 0;   // wave-0 creatures alive
    int32_t line[3] = {0, 0, 0}; // the three lines' regions

public slots:
    void w0();
    void w1();
    void w2();
    void w3();
    void w0death();
    void r1slot();
    void r2slot();
    void r3slot();

private:
    // Lines on and off: `off` goes off, the other two come on.
    void lines(int32_t off);
    void startLine(int32_t n, int32_t count);
    void bigScorp(int32_t n, float minSize, float maxSize, int32_t placement);
};

class E5M2 : public CampaignMission {
    Q_OBJECT
public:
    E5M2();
    void elementBroken(const QString &wallName) override;

public slots:
    void w1();
    void w2();
};

class E5M3 : public CampaignMission {
    Q_OBJECT
public:
    E5M3();
    WorldObject *spawnObject(int32_t spawnerId, int32_t kind) override;

public slots:
    void w1();
    void w2();
};

class E5M4 : public CampaignMission {
    Q_OBJECT
public:
    E5M4();
    WorldObject *spawnObject(int32_t spawnerId, int32_t kind) override;

    uint8_t spawnerDead = 0;
    int32_t doorFx = 0, switchFx = 0; // the kept effects

public slots:
    void w1();
    void w2();
    void switch0();
    void switch1();
    void switch2();
    void switch3();
    void spawnerdeath();
    void secretenable();
    void gosecret();

private:
    // The next switch: its effect, its region and a shorter wave-1 interval.
    void nextSwitch(int32_t x, int32_t y, float angle, const GColor &colour, const char *slot);
};

class E5M5 : public CampaignMission {
    Q_OBJECT
public:
    E5M5();
    WorldObject *spawnObject(int32_t spawnerId, int32_t kind) override;

    int32_t spawner[2] = {0, 0};

public slots:
    void w1();
    void w2();
};

class E5M6 : public CampaignMission {
    Q_OBJECT
public:
    E5M6();
    WorldObject *spawnObject(int32_t spawnerId, int32_t kind) override;
    void elementBroken(const QString &wallName) override;

    int32_t spawner[2] = {0, 0};

public slots:
    void w1();
};

class E5M7 : public CampaignMission {
    Q_OBJECT
public:
    E5M7();
    WorldObject *spawnObject(int32_t spawnerId, int32_t kind) override;

public slots:
    void w1();
};

class E5M8 : public CampaignMission {
    Q_OBJECT
public:
    E5M8();
    WorldObject *spawnObject(int32_t spawnerId, int32_t kind) override;
    void elementBroken(const QString &wallName) override;

    int32_t spawner[2] = {0, 0};

public slots:
    void w1();
    void w2();
};

class E5M9 : public CampaignMission {
    Q_OBJECT
public:
    E5M9();

public slots:
    void w1();
    void w2();
    void w3();
};

class E5M10 : public CampaignMission {
    Q_OBJECT
public:
    E5M10();

public slots:
    void w1();
    void w2();
    void w3();
    void start();

private:
    // The common tick's end plus one random item.
    void sent(int32_t n, Monster *creature);
};
