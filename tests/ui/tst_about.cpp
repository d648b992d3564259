/*
 * Checks the About box at two levels: the text tests construct frmAbout directly and read its
 * labels without showing it, while the tests of closing and raising go through ShowAbout with a
 * visible owner window. Qt Test calls init() before each test function and each data row, so a
 * brand stored by one row cannot reach the next. The window tests wait for activation before they
 * send keys or compare, so they need a platform that can activate windows.
 */
#include "common/Child.h"
#include "settings/Settings.h"
#include "ui/Twips.h"
#include "ui/frmAbout.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace orvel;

using orvel::frmAbout;
using orvel::Settings;

// The About box: its texts from the version and the settings, how it closes,
// and that the owner gets one box only.
class TestAbout : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void texts_data();
    void texts();
    void programVersion();
    void closesWith_data();
    void closesWith();
    void secondShowRaisesTheSameBox();

private:
    // Declared before m_settings, so that when the test object goes the settings are destroyed
    // while their folder still exists.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Settings> m_settings;
};

void TestAbout::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_settings = std::make_unique<Settings>(m_dir->path());
}

void TestAbout::texts_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("build");
    QTest::addColumn<QString>("brand"); // stored as [config] brand; empty: not stored
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("buildText");
    QTest::addColumn<QString>("conf");

    QTest::newRow("default brand") << 2 << 3 << 41 << QString() << QStringLiteral(" Orvel Mobile 505670/2.3")
                                   << QStringLiteral(" Build(41)")
                                   << QStringLiteral("Designed for Hovra  mobile terminals\r\n");
    // Zeros are shown, not left out: minor 0 gives "10.0" and build 0 gives "Build(0)".
    QTest::newRow("stored brand") << 10 << 0 << 0 << QStringLiteral("Seafarer")
                                  << QStringLiteral(" Orvel Mobile 505670/10.0")
                                  << QStringLiteral(" Build(0)")
                                  << QStringLiteral("Designed for Seafarer  mobile terminals\r\n");
    // Minor 5 reads "1.5", not "1.05".
    QTest::newRow("minor without leading zeros")
        << 1 << 5 << 1234 << QStringLiteral("Hovra") << QStringLiteral(" Orvel Mobile 505670/1.5")
        << QStringLiteral(" Build(1234)") << QStringLiteral("Designed for Hovra  mobile terminals\r\n");
}

void TestAbout::texts()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, build);
    QFETCH(QString, brand);
    QFETCH(QString, version);
    QFETCH(QString, buildText);
    QFETCH(QString, conf);

    // An empty brand is not stored at all, so the row tests the default and not a stored empty
    // text.
    if (!brand.isEmpty())
        m_settings->setBrand(brand);
    frmAbout box(*m_settings, frmAbout::Version{major, minor, build});

    QCOMPARE(box.windowTitle(), QStringLiteral("Orvel Marine"));
    QCOMPARE(box.lblVersion()->text(), version);
    QCOMPARE(box.lblbuild()->text(), buildText);
    QCOMPARE(box.lblConf()->text(), conf);
    QCOMPARE(Child<QPushButton>(box, QStringLiteral("cmdOK"))->text(), QStringLiteral("OK"));
    QVERIFY(Child<QPushButton>(box, QStringLiteral("cmdOK"))->isDefault());
    QVERIFY(!(box.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
}

// Without a version given, the box shows the build's: major.minor of the
// project version and a whole build number.
void TestAbout::programVersion()
{
    // The parts go through toInt() below, so a version part such as "05" is expected as 5.
    const QStringList parts = QStringLiteral(ORVEL_VERSION).split(QLatin1Char('.'));
    QVERIFY(parts.size() >= 2);
    frmAbout box(*m_settings);
    QCOMPARE(box.lblVersion()->text(), QStringLiteral(" Orvel Mobile 505670/") +
                                           QString::number(parts.at(0).toInt()) + QLatin1Char('.') +
                                           QString::number(parts.at(1).toInt()));
    // The test has no build number to compare with, so it checks the form only: digits alone
    // between the brackets.
    const QRegularExpression buildForm(QStringLiteral("^ Build\\(\\d+\\)$"));
    QVERIFY2(buildForm.match(box.lblbuild()->text()).hasMatch(), qPrintable(box.lblbuild()->text()));
}

void TestAbout::closesWith_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("enter") << int(Qt::Key_Return);
    QTest::newRow("escape") << int(Qt::Key_Escape);
    // Space presses a button only while it has the focus, which is why closesWith() checks the
    // focus before sending the key.
    QTest::newRow("space on OK") << int(Qt::Key_Space);
}

void TestAbout::closesWith()
{
    QFETCH(int, key);
    QWidget owner;
    owner.show();
    // The box deletes itself on closing; a QPointer turns null then, where a plain pointer would
    // dangle.
    QPointer<frmAbout> box = frmAbout::ShowAbout(*m_settings, &owner);
    QVERIFY(QTest::qWaitForWindowActive(box));
    QVERIFY(box->isVisible());
    const QSize size = box->size();
    // Equal minimum and maximum sizes mean that the box cannot be resized.
    QCOMPARE(box->minimumSize(), size);
    QCOMPARE(box->maximumSize(), size);

    // Through the focus, which the box gives its OK button.
    QCOMPARE(QApplication::focusWidget(), Child<QPushButton>(*box, QStringLiteral("cmdOK")));
    QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key(key));
    QTRY_VERIFY(box.isNull()); // closed and deleted
}

void TestAbout::secondShowRaisesTheSameBox()
{
    QWidget owner;
    owner.move(200, 150);
    owner.show();
    frmAbout *first = frmAbout::ShowAbout(*m_settings, &owner);
    // The offset counts from the owner's frame, title bar included, and is given in twips, 1/1440
    // inch each: 2000 of them are about 133 pixels at 96 dpi.
    QCOMPARE(first->pos(), owner.frameGeometry().topLeft() + QPoint(orvel::TwipsToPixelsX(&owner, 2000),
                                                                    orvel::TwipsToPixelsY(&owner, 100)));
    QVERIFY(QTest::qWaitForWindowActive(first));

    // The owner comes to the front first; otherwise the box would still be active and the last
    // check would pass without the second call raising anything.
    owner.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&owner));
    frmAbout *second = frmAbout::ShowAbout(*m_settings, &owner);
    QCOMPARE(second, first);
    // Counts the owner's children, so a second box would be found even if it were hidden.
    QCOMPARE(owner.findChildren<frmAbout *>().size(), 1);
    QVERIFY(QTest::qWaitForWindowActive(first));
}

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
