#pragma once
// Installs the generated "lang" as the game does and records every text the
// game passes through tr() (context and key) while it is installed; checks the
// recorded keys against "lang": every key must have an English text there.
// Qt's own look-ups (contexts of Qt classes, "Q...") are not the game's keys.

#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTranslator>
#include <set>
#include <utility>

namespace testsupport {

class TranslationRecorder : public QTranslator {
public:
    // Installed first in the lookup order (last installed): it records and
    // answers nothing, so the real translation still answers.
    TranslationRecorder()
    {
        langLoaded = lang.load(runFile(QStringLiteral("lang")));
        QCoreApplication::installTranslator(&lang);
        QCoreApplication::installTranslator(this);
    }
    ~TranslationRecorder() override
    {
        QCoreApplication::removeTranslator(this);
        QCoreApplication::removeTranslator(&lang);
    }

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        if (context && sourceText && *sourceText && context[0] != 'Q')
            keys.emplace(QString::fromUtf8(context), QString::fromUtf8(sourceText));
        return QString();
    }
    bool isEmpty() const override { return false; }

    // "context key" of every recorded key that the run directory's "lang"
    // has no text for (all of them when "lang" cannot be read).
    QStringList missing() const
    {
        QStringList out;
        for (const auto &k : keys) {
            const QByteArray context = k.first.toUtf8(), key = k.second.toUtf8();
            if (!langLoaded || lang.translate(context.constData(), key.constData()).isEmpty())
                out << k.first + QLatin1Char(' ') + k.second;
        }
        return out;
    }

    mutable std::set<std::pair<QString, QString>> keys;
    QTranslator lang;
    bool langLoaded = false;
};

} // namespace testsupport
