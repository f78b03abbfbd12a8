/*
 * textMisfits is tried on five kinds of control, each once with ample width and once with too
 * little. A last test checks that a hidden control is left out. Controls are placed by hand in a
 * plain window, since a layout would give them the room they need and no text would be cut.
 */
#include "textfits.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <functional>

// The window tests rely on this finder: it must see a cut text and pass a whole one.
class TstTextFits : public QObject
{
    Q_OBJECT

private slots:
    void findsTheControlsThatCutTheirText_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("fits");
        QTest::newRow("wide enough") << 400 << true;
        QTest::newRow("too narrow") << 30 << false;
    }

    void findsTheControlsThatCutTheirText()
    {
        QFETCH(int, width);
        QFETCH(bool, fits);
        // Each maker builds one control as a child of the given window, which then owns and
        // deletes it.
        const QList<std::function<QWidget *(QWidget *)>> makers{
            [](QWidget *p) { return new QLabel(QStringLiteral("Number of files shared:"), p); },
            [](QWidget *p) { return new QPushButton(QStringLiteral("&Clear Completed"), p); },
            [](QWidget *p) { return new QCheckBox(QStringLiteral("Klang wiederholen"), p); },
            [](QWidget *p) {
                auto *box = new QSpinBox(p);
                // A spin box sizes itself for the longest value in its range, here ten digits,
                // though it shows only 0.
                box->setRange(0, 2000000000);
                return box;
            },
            [](QWidget *p) {
                auto *tabs = new QTabWidget(p);
                for (const char *title : {"Black List", "Exclusion List", "Log", "Help", "About"})
                    tabs->addTab(new QWidget, QString::fromLatin1(title));
                return tabs;
            },
        };
        for (const auto &make : makers) {
            QWidget window;
            window.resize(500, 200);
            QWidget *control = make(&window);
            control->setGeometry(0, 0, width, 60);
            // The window must be shown before measuring, because controls that are not visible are
            // skipped.
            window.show();
            const QList<TextMisfit> misfits = textMisfits(&window);
            QCOMPARE(misfits.isEmpty(), fits);
            // The report has to name the control at fault, starting with its class, such as
            // "QSpinBox".
            if (!fits)
                QVERIFY(misfits.first().control.startsWith(
                    QString::fromLatin1(control->metaObject()->className())));
        }
    }

    void hiddenControlsAreNotMeasured()
    {
        QWidget window;
        auto *label = new QLabel(QStringLiteral("A caption far too long for its place"), &window);
        label->setGeometry(0, 0, 20, 20);
        // An explicit hide() holds when the parent is shown. Without it the label would appear
        // with the window and be reported, as 20 pixels cut its caption.
        label->hide();
        window.show();
        QVERIFY(textMisfits(&window).isEmpty());
    }
};

QTEST_MAIN(TstTextFits)
#include "tst_textfits.moc"
