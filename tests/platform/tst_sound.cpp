/*
 * Two ways of taking sound requests are checked: a text file named by CORV_SOUND_RECORD, and a
 * SoundPlayer installed by the test. Both go through the static Sound functions, whose player and
 * environment variable are shared by the whole process. cleanup therefore resets both after each
 * test.
 */
#include "sound.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

class ListPlayer : public SoundPlayer
{
public:
    explicit ListPlayer(QStringList *heard) : m_heard(heard) {}
    void play(const QString &file) override { m_heard->append(file); }
    // Turns true with the first request, so a test can see that Sound::isPlaying asks the
    // installed player.
    bool isPlaying() const override { return !m_heard->isEmpty(); }
    void beep() override { m_heard->append(QStringLiteral("<beep>")); }

private:
    QStringList *m_heard;
};

} // namespace

class TestSound : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        Sound::setPlayer({});
        qunsetenv("CORV_SOUND_RECORD");
    }

    void recordingSinkAppendsOneLinePerRequest()
    {
        QTemporaryDir dir;
        const QString record = dir.filePath(QStringLiteral("sounds.txt"));
        QFile earlier(record);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        // The line already in the file must survive, which shows that the sink appends and does
        // not truncate.
        earlier.write("from another process\n");
        earlier.close();

        qputenv("CORV_SOUND_RECORD", record.toUtf8());
        // With no player given and the variable set, requests go to the record file.
        Sound::setPlayer({});
        Sound::play(QStringLiteral("/sounds/kill me.wav"));
        Sound::beep();
        Sound::play(QStringLiteral("/missing.wav"));
        QVERIFY(!Sound::isPlaying());

        QFile in(record);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QCOMPARE(in.readAll(), QByteArray("from another process\n"
                                          "play /sounds/kill me.wav\n"
                                          "beep\n"
                                          "play /missing.wav\n"));
    }

    void installedPlayerTakesTheRequests()
    {
        QStringList heard;
        // The player keeps a bare pointer to the local list and outlives it until cleanup, so its
        // destructor must not touch the list.
        Sound::setPlayer(std::make_unique<ListPlayer>(&heard));
        QVERIFY(!Sound::isPlaying());
        Sound::play(QStringLiteral("a.wav"));
        Sound::beep();
        QVERIFY(Sound::isPlaying());
        QCOMPARE(heard, (QStringList{QStringLiteral("a.wav"), QStringLiteral("<beep>")}));
    }
};

QTEST_MAIN(TestSound)
#include "tst_sound.moc"
