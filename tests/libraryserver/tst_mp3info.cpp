// MP3 descriptions: files made here with lame, and byte fixtures for the header search.
#include "modmp3new.h"
#include "tonemp3.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

namespace {

// The third byte holds the rates: its high four bits are the bit-rate index, 9 for 128 kbit/s in
// MPEG-1 layer III, and the next two the sample rate, 00 for 44.1 kHz. Other fixtures vary these
// bits.
constexpr quint32 Mpeg1Layer3_128k_44k = 0xFFFB9000;
// Lengths of the sounds the tests encode.
constexpr int ShortSeconds = 12;
constexpr int LongSeconds = 600;
// Bit-rate index 5. Behind leading junk bytes this is the real header, so 64kbps in the result
// shows that the search went past them; in the ID3v2 row it is the decoy instead.
constexpr quint32 Mpeg1Layer3_64k_44k = 0xFFFB5000;

QByteArray bigEndian(quint32 value)
{
    // The cast to char keeps the low eight bits of each shifted value, highest byte first: a frame
    // count of 9000 becomes 00 00 23 28.
    QByteArray bytes;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += char(value >> shift);
    return bytes;
}

// A file of length bytes: leading, then the header, then a Xing tag at xingOffset of the
// bytes after the header (none when negative), then zeros.
QByteArray mp3Bytes(qint64 length, quint32 header, int xingOffset = -1, quint32 frames = 0,
                    const QByteArray &leading = {})
{
    QByteArray bytes = leading + bigEndian(header);
    if (xingOffset >= 0) {
        bytes += QByteArray(xingOffset, '\0');
        bytes += QByteArrayLiteral("Xing") + bigEndian(0x0F) + bigEndian(frames);
    }
    // length is the size of the whole file, leading bytes and header included, so this pads or
    // cuts. The play-time rows ask for one byte more than a round number because the time is
    // counted from after the first byte of the header.
    bytes.resize(length, '\0');
    return bytes;
}

// A file of length bytes: the header, then a VBRI header 32 bytes after it, then zeros.
QByteArray vbriBytes(qint64 length, quint32 header, quint32 frames)
{
    // The frame count lies 14 bytes into the VBRI header, after its name and ten bytes left zero
    // here, which is offset 50 of the file.
    QByteArray bytes = bigEndian(header) + QByteArray(32, '\0') + QByteArrayLiteral("VBRI") +
                       QByteArray(10, '\0') + bigEndian(frames);
    bytes.resize(length, '\0');
    return bytes;
}

// An ID3v2 header announcing a tag of size bytes after its 10-byte header.
QByteArray id3Header(quint32 size)
{
    // The length is given because the literal holds zero bytes, at which a plain C string would
    // end.
    QByteArray header("ID3\x03\x00\x00", 6);
    // ID3v2 sizes use seven bits of each byte, leaving the top bit clear: 300 is 2 x 128 + 44 and
    // becomes 00 00 02 2C.
    for (int shift = 21; shift >= 0; shift -= 7)
        header += char((size >> shift) & 0x7F);
    return header;
}

// "m:ss" as seconds.
int seconds(const QString &time)
{
    // The text must contain a colon, or parts.at(1) is out of range; lameFiles checks its pattern
    // before calling this. 4:10 gives 250.
    const QStringList parts = time.split(QLatin1Char(':'));
    return parts.at(0).toInt() * 60 + parts.at(1).toInt();
}

} // namespace

// The fixtures go through describe() on a buffer in memory, the other tests through GetMP3Info()
// on a path. The lame tests all encode the WAV files that initTestCase leaves in m_dir.
class tst_MP3Info : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void fixtures_data();
    void fixtures();
    void withoutPlayTime();
    void longFileKeepsItsTime();
    void missingFile();

    void lameFiles_data();
    void lameFiles();
    void lameCbrPlayTimeFollowsLength();

private:
    QString lame(const QString &name, const QStringList &options);

    QTemporaryDir m_dir;
    QString m_wav;
    QString m_longWav;
};

// A failed check here makes Qt Test skip the test functions, so a machine without lame or python3
// reports one clear reason instead of a failure for each encoding.
void tst_MP3Info::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("lame")).isEmpty(),
             "lame is not installed");
    m_wav = m_dir.filePath(QStringLiteral("tones.wav"));
    QVERIFY2(ToneMp3::writeTonesWav(m_wav, ShortSeconds), "python3 could not write the WAV file");
    m_longWav = m_dir.filePath(QStringLiteral("long.wav"));
    QVERIFY2(ToneMp3::writeTonesWav(m_longWav, LongSeconds, 1),
             "python3 could not write the WAV file");
}

// Encodes the short WAV into m_dir and hands back the path from ToneMp3::encode; callers take an
// empty path as failure.
QString tst_MP3Info::lame(const QString &name, const QStringList &options)
{
    return ToneMp3::encode(m_wav, m_dir.filePath(name), options);
}

void tst_MP3Info::fixtures_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("description");

    // This row and the next differ by one byte and fix the smallest file that is searched. The
    // empty QString stands for no description at all.
    QTest::newRow("8191 bytes are too short") << mp3Bytes(8191, Mpeg1Layer3_128k_44k) << QString();
    QTest::newRow("8192 bytes are searched")
        << mp3Bytes(8192, Mpeg1Layer3_128k_44k) << "128kbps 44kHz 0:00";
    QTest::newRow("no header at all") << QByteArray(20000, '\x55') << QString();
    // The search must reach the final window of four bytes. Three bytes count after the header's
    // first, far less than a second, hence 0:00.
    QTest::newRow("header in the last four bytes")
        << QByteArray(9000, '\0') + bigEndian(Mpeg1Layer3_128k_44k) << "128kbps 44kHz 0:00";
    QTest::newRow("header cut by the end")
        << QByteArray(9000, '\0') + bigEndian(Mpeg1Layer3_128k_44k).left(3) << QString();

    // The window moves on by one byte: a rejected or non-candidate start is passed over.
    QTest::newRow("bit-rate index 1111 passed over")
        << mp3Bytes(160001, Mpeg1Layer3_64k_44k, -1, 0, QByteArray("\xFF\xFB\xF0", 3))
        << "64kbps 44kHz 0:20";
    // The decoy has 90 in its rate byte, so taking it for a header would give another rate than
    // 64. The real header then starts at offset 4 and leaves 159996 bytes: 159996 x 8 / 64 =
    // 19999.5 ms, which has to be rounded to 20000 for 0:20 to appear.
    QTest::newRow("FF FF is no candidate")
        << mp3Bytes(160001, Mpeg1Layer3_64k_44k, -1, 0, QByteArray("\xFF\xFF\x90\x00", 4))
        << "64kbps 44kHz 0:20";
    QTest::newRow("FF E0 is no candidate")
        << mp3Bytes(160001, Mpeg1Layer3_64k_44k, -1, 0, QByteArray("\xFF\xE0\x90\x00", 4))
        << "64kbps 44kHz 0:20";
    QTest::newRow("FF E1 is no candidate")
        << mp3Bytes(160001, Mpeg1Layer3_64k_44k, -1, 0, QByteArray("\xFF\xE1\x90\x00", 4))
        << "64kbps 44kHz 0:20";
    QTest::newRow("reserved version passed over")
        << mp3Bytes(160001, Mpeg1Layer3_64k_44k, -1, 0, QByteArray("\xFF\xEB\x90\x00", 4))
        << "64kbps 44kHz 0:20";

    // Here a header is found but its rates cannot be told. That gives Unknown, unlike a file
    // without a header, whose description is empty.
    QTest::newRow("sample-rate bits 11") << mp3Bytes(20000, 0xFFFB9C00) << "Unknown";
    QTest::newRow("free format (bit-rate index 0)") << mp3Bytes(20000, 0xFFFB0000) << "Unknown";

    // Play time: (bytes after the header x 8 / kbit/s) ms, shown as m:ss.
    QTest::newRow("128k, 4000000 bytes after the header")
        << mp3Bytes(4000001, Mpeg1Layer3_128k_44k) << "128kbps 44kHz 4:10";
    // 144000 x 8 / 128 = 9000 ms. The row guards the zero in front of single-digit seconds.
    QTest::newRow("9 s") << mp3Bytes(144001, Mpeg1Layer3_128k_44k) << "128kbps 44kHz 0:09";
    QTest::newRow("60 s") << mp3Bytes(960001, Mpeg1Layer3_128k_44k) << "128kbps 44kHz 1:00";
    QTest::newRow("600 s") << mp3Bytes(9600001, Mpeg1Layer3_128k_44k) << "128kbps 44kHz 10:00";
    // The same bits mean other rates in MPEG-2 and 2.5: index 4 is 32 kbit/s here, and 20000 x 8 /
    // 32 = 5000 ms. 22.05 kHz is shown cut to 22.
    QTest::newRow("MPEG-2 22.05 kHz") << mp3Bytes(20001, 0xFFF34000) << "32kbps 22kHz 0:05";
    QTest::newRow("MPEG-2.5 8 kHz") << mp3Bytes(20001, 0xFFE34800) << "32kbps 8kHz 0:05";

    // Xing: the average rate from the frame count.
    QTest::newRow("Xing, 9000 frames")
        << mp3Bytes(5000001, Mpeg1Layer3_128k_44k, 32, 9000) << "170kvps 44kHz 3:55";
    // Without frames there is neither an average rate nor a time to work out, so both are replaced
    // by placeholders rather than taken from the header's 128 kbit/s.
    QTest::newRow("Xing, frame count 0")
        << mp3Bytes(5000001, Mpeg1Layer3_128k_44k, 32, 0) << "VBR 44kHz -:--";
    // 9000 frames of 1152 samples at 44100 Hz last 235.1 s, or 3:55, and 5000000 x 8 bits over
    // that time average 170 kbit/s. The unit changes to kvps for an averaged rate.
    QTest::newRow("Xing at the 40th byte after the header")
        << mp3Bytes(5000001, Mpeg1Layer3_128k_44k, 39, 9000) << "170kvps 44kHz 3:55";
    // With the tag out of reach the header's own rate is used: 5000000 x 8 / 128 = 312500 ms, and
    // the half second is dropped to give 5:12.
    QTest::newRow("Xing at the 41st byte is not looked for")
        << mp3Bytes(5000001, Mpeg1Layer3_128k_44k, 40, 9000) << "128kbps 44kHz 5:12";
    // MPEG-2 layer III frames hold 576 samples: 1000 frames of 209 bytes at 22.05 kHz are 64
    // kbit/s.
    QTest::newRow("Xing, MPEG-2 layer III")
        << mp3Bytes(209001, 0xFFF38000, 17, 1000) << "64kvps 22kHz 0:26";
    // Layer I (with CRC, FF FE) frames hold 384 samples.
    QTest::newRow("Xing, MPEG-1 layer I")
        << mp3Bytes(139331, 0xFFFE9000, 17, 1000) << "128kvps 44kHz 0:08";

    // The time comes from the frame count, not from the average rate cut to whole kbit/s
    // (56.857 shown as 56: 2:36 by the bytes).
    QTest::newRow("Xing, time from the frames")
        << mp3Bytes(1094808, Mpeg1Layer3_64k_44k, 17, 5897) << "56kvps 44kHz 2:34";
    // A VBRI header changes the time but not the rate: 3:55 comes from the 9000 frames, while the
    // bytes at 128 kbit/s would give 5:12.
    QTest::newRow("VBRI, 9000 frames")
        << vbriBytes(5000001, Mpeg1Layer3_128k_44k, 9000) << "128kbps 44kHz 3:55";

    // ID3v2: the search starts after the tag, so a header-like run inside it is skipped.
    const QByteArray tag = id3Header(300) + QByteArray(100, 'x') + bigEndian(Mpeg1Layer3_64k_44k) +
                           QByteArray(196, 'y');
    // The tag takes 10 + 300 bytes, so the real header starts at offset 310 and 4000000 bytes
    // count for the time. Finding the decoy inside the tag would show 64kbps.
    QTest::newRow("ID3v2 tag skipped")
        << mp3Bytes(4000311, Mpeg1Layer3_128k_44k, -1, 0, tag) << "128kbps 44kHz 4:10";
    QTest::newRow("ID3v2 tag past the end")
        << mp3Bytes(20000, Mpeg1Layer3_128k_44k, -1, 0, id3Header(30000)) << QString();
}

void tst_MP3Info::fixtures()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, description);
    // QBuffer works on bytes itself and not on a copy, so bytes has to outlive it.
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QCOMPARE(modMP3New().describe(buffer, true), description);
}

// One reader serves all three calls, so nothing of an earlier file or flag may show in a later
// result. Without play time the text ends after the sample rate, with no trailing space.
void tst_MP3Info::withoutPlayTime()
{
    QTemporaryFile file;
    QVERIFY(file.open());
    file.write(mp3Bytes(4000001, Mpeg1Layer3_128k_44k));
    file.close();
    modMP3New reader;
    QCOMPARE(reader.GetMP3Info(file.fileName(), false), QStringLiteral("128kbps 44kHz"));
    QCOMPARE(reader.GetMP3Info(file.fileName(), true), QStringLiteral("128kbps 44kHz 4:10"));

    QFile vbr(m_dir.filePath(QStringLiteral("xing0.mp3")));
    QVERIFY(vbr.open(QIODevice::WriteOnly));
    vbr.write(mp3Bytes(20000, Mpeg1Layer3_128k_44k, 32, 0));
    vbr.close();
    QCOMPARE(reader.GetMP3Info(vbr.fileName(), false), QStringLiteral("VBR 44kHz"));
}

void tst_MP3Info::longFileKeepsItsTime()
{
    // 576000000 bytes at 128 kbit/s are 600 minutes: beyond 32-bit bit counts and 16-bit minutes.
    QTemporaryFile file;
    QVERIFY(file.open());
    file.write(bigEndian(Mpeg1Layer3_128k_44k));
    // The four header bytes stay and the rest reads as zeros. 576000000 x 8 is 4608000000 bits,
    // more than the 4294967295 an unsigned 32-bit number holds; divided by 128 it gives 36000000
    // ms.
    QVERIFY(file.resize(576000001)); // sparse
    file.close();
    QCOMPARE(modMP3New().GetMP3Info(file.fileName(), true), QStringLiteral("128kbps 44kHz 600:00"));
}

// A file that cannot be opened gives an empty description, the same as a file without a header.
void tst_MP3Info::missingFile()
{
    QCOMPARE(modMP3New().GetMP3Info(m_dir.filePath(QStringLiteral("absent.mp3")), true), QString());
}

void tst_MP3Info::lameFiles_data()
{
    // Each row needs its own file name, since all the encodings land in m_dir.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("options");
    // The first group of the pattern must capture the play time, which lameFiles reads back; kbps
    // or kvps in it tells a fixed rate from an averaged one.
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("soundSeconds");

    QTest::newRow("CBR 128k") << "cbr.mp3" << QStringList{"-b", "128"}
                              << "^128kbps 44kHz (\\d+:\\d\\d)$" << ShortSeconds;
    QTest::newRow("VBR (Xing)") << "vbr.mp3" << QStringList{"-V", "4"}
                                << "^\\d+kvps 44kHz (\\d+:\\d\\d)$" << ShortSeconds;
    QTest::newRow("resampled 22.05 kHz")
        << "low.mp3" << QStringList{"-b", "64", "--resample", "22.05"}
        << "^64kbps 22kHz (\\d+:\\d\\d)$" << ShortSeconds;
    QTest::newRow("ID3v2 tag") << "tagged.mp3"
                               << QStringList{"-b",    "128",  "--id3v2-only", "--tt",
                                              "Tones", "--ta", "Corvalen",     "--pad-id3v2-size",
                                              "3000"}
                               << "^128kbps 44kHz (\\d+:\\d\\d)$" << ShortSeconds;
    QTest::newRow("MPEG-2 VBR") << "vbr22.mp3" << QStringList{"-V", "6", "--resample", "22.05"}
                                << "^\\d+kvps 22kHz (\\d+:\\d\\d)$" << ShortSeconds;
    QTest::newRow("CBR mono 32 kHz")
        << "cbr32.mp3" << QStringList{"-b", "48", "-m", "m", "--resample", "32"}
        << "^48kbps 32kHz (\\d+:\\d\\d)$" << ShortSeconds;
    QTest::newRow("CBR 48 kHz") << "cbr48.mp3" << QStringList{"-b", "192", "--resample", "48"}
                                << "^192kbps 48kHz (\\d+:\\d\\d)$" << ShortSeconds;
    QTest::newRow("VBR mono 32 kHz")
        << "vbr32.mp3" << QStringList{"-V", "5", "-m", "m", "--resample", "32"}
        << "^\\d+kvps 32kHz (\\d+:\\d\\d)$" << ShortSeconds;
    QTest::newRow("VBR 48 kHz") << "vbr48.mp3" << QStringList{"-V", "2", "--resample", "48"}
                                << "^\\d+kvps 48kHz (\\d+:\\d\\d)$" << ShortSeconds;
    // Long and at a low average rate: a rate cut to whole kbit/s would be seconds off.
    QTest::newRow("VBR mono, 10 minutes") << "vbrlong.mp3" << QStringList{"-V", "6", "-m", "m"}
                                          << "^\\d+kvps 44kHz (\\d+:\\d\\d)$" << LongSeconds;
}

void tst_MP3Info::lameFiles()
{
    QFETCH(QString, name);
    QFETCH(QStringList, options);
    QFETCH(QString, pattern);
    QFETCH(int, soundSeconds);
    // A row's soundSeconds also picks the input, so it must be ShortSeconds or LongSeconds;
    // another value would be measured against the short WAV.
    const QString path = ToneMp3::encode(soundSeconds == LongSeconds ? m_longWav : m_wav,
                                         m_dir.filePath(name), options);
    QVERIFY2(!path.isEmpty(), "lame failed");
    const QString description = modMP3New().GetMP3Info(path, true);
    const QRegularExpressionMatch match = QRegularExpression(pattern).match(description);
    QVERIFY2(match.hasMatch(), qPrintable(description));
    // The encoder adds a few frames of silence at either end.
    const int playSeconds = seconds(match.captured(1));
    // One second either way also covers the dropped fraction: 12 s of sound may show as 0:11 to
    // 0:13. A 10-minute file averaging 56.857 kbit/s but timed at 56 would come out about 9 s long
    // and fail.
    QVERIFY2(qAbs(playSeconds - soundSeconds) <= 1, qPrintable(description));
}

void tst_MP3Info::lameCbrPlayTimeFollowsLength()
{
    const QString path =
        lame(QStringLiteral("cbr-time.mp3"), {QStringLiteral("-b"), QStringLiteral("128")});
    QVERIFY(!path.isEmpty());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // peek leaves the read position alone. The check backs the size() - 1 below, which holds when
    // the header starts the file.
    QCOMPARE(quint8(file.peek(1).at(0)), quint8(0xFF)); // lame puts the first frame at byte 1
    // Bits divided by kbit/s are milliseconds. They are rounded here, and the division by 1000
    // then drops the part second, as the fixtures expect of the reader.
    const qint64 milliseconds = qRound64(double(file.size() - 1) * 8 / 128);
    const qint64 total = milliseconds / 1000;
    const QString expected = QStringLiteral("128kbps 44kHz %1:%2")
                                 .arg(total / 60)
                                 .arg(total % 60, 2, 10, QLatin1Char('0'));
    QCOMPARE(modMP3New().GetMP3Info(path, true), expected);
}

QTEST_GUILESS_MAIN(tst_MP3Info)
#include "tst_mp3info.moc"
