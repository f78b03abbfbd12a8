#include "effectplayer.h"

#include <QApplication>
#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

EffectPlayer::EffectPlayer() = default;
EffectPlayer::~EffectPlayer() = default;

void EffectPlayer::play(const QString &file)
{
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        beep();
        return;
    }
    // A fresh effect per request: QSoundEffect keeps a loaded source even when the file
    // changed, and an effect that failed to load stays failed.
    m_effect = std::make_unique<QSoundEffect>();
    QObject::connect(m_effect.get(), &QSoundEffect::statusChanged, m_effect.get(), [this]() {
        if (m_effect->status() == QSoundEffect::Error)
            beep();
    });
    m_effect->setSource(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
    m_effect->play();
}

bool EffectPlayer::isPlaying() const
{
    return m_effect && m_effect->isPlaying();
}

void EffectPlayer::beep()
{
    // The beep needs the windowing system; a program without it stays silent.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::beep();
}
