// The user manual opens from the program itself, whole.

#include "common/Child.h"
#include "ui/frmManual.h"

#include <QTest>
#include <QTextBrowser>

using namespace orvel;

class TestManual : public QObject
{
    Q_OBJECT

private slots:
    void manualIsBuiltIn();
};

void TestManual::manualIsBuiltIn()
{
    const QString text = frmManual::ManualText();
    QVERIFY(text.startsWith(QLatin1String("# OrvelMobile user manual")));
    // Every command-line mode is described.
    for (const char *mode :
         {"--probe", "--demo", "--list-ports", "--config-save", "--config-show", "--config-load",
          "--config-factory-default", "--phonebook-save", "--phonebook-replace", "--upload", "--folder"})
        QVERIFY2(text.contains(QLatin1String(mode)), mode);
    frmManual *window = frmManual::ShowManual(nullptr);
    QVERIFY(window->isVisible());
    QVERIFY(Child<QTextBrowser>(*window, QStringLiteral("browser"))
                ->toPlainText()
                .contains(QLatin1String("When the link does not work")));
    // Asked again, the same window comes to the front.
    QCOMPARE(frmManual::ShowManual(nullptr), window);
    window->close();
}

QTEST_MAIN(TestManual)
#include "tst_manual.moc"
