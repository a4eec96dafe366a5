#pragma once
// The empty common base of the engine's application, widget, server and socket
// classes: it lets any of them be held and passed by one base pointer.

#include <QObject>

class Drevanik : public QObject {
    Q_OBJECT
public:
    explicit Drevanik(QObject *parent = nullptr) : QObject(parent) {}
    ~Drevanik() override = default;
};
