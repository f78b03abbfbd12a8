#include "effectplayer.h"

#include "heldfolder.h"

#include <QApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSoundEffect>
#include <QUrl>

// What became of each sound, for tests that watch a program from outside
// (QT_LOGGING_RULES=sound.state.debug=true).
Q_LOGGING_CATEGORY(lcSoundState, "sound.state", QtWarningMsg)

EffectPlayer::EffectPlayer() = default;
EffectPlayer::~EffectPlayer() = default;

void EffectPlayer::play(const QString &file)
{
    // A sound in the data folder is the one the start checked the folder of.
    const QString reachable = HeldFolder::reachablePath(QFileInfo(file).absoluteFilePath());
    if (file.isEmpty() || !QFileInfo(reachable).isFile()) {
        beep();
        return;
    }
    // A fresh effect per request: QSoundEffect keeps a loaded source even when the file
    // changed, and an effect that failed to load stays failed.
    m_effect = std::make_unique<QSoundEffect>();
    QObject::connect(m_effect.get(), &QSoundEffect::statusChanged, m_effect.get(), [this, file]() {
        if (m_effect->status() == QSoundEffect::Ready)
            qCDebug(lcSoundState, "sound loaded \"%s\"", qPrintable(file));
        if (m_effect->status() == QSoundEffect::Error) {
            qCDebug(lcSoundState, "sound failed \"%s\"", qPrintable(file));
            beep();
        }
    });
    m_effect->setSource(QUrl::fromLocalFile(reachable));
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
