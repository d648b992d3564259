// Wiping a password's buffer: the very storage that held it reads as zeros
// afterwards, and storage shared with another holder is never written.
// Keeping secrets out of core dumps, in a child process of its own.

#include "base/Secrets.h"

#include <QTest>

#include <string>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace orvel;

namespace {

bool allZero(const char *data, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != 0)
            return false;
    }
    return true;
}

} // namespace

class TestSecrets : public QObject
{
    Q_OBJECT

private slots:
    void ownStorageIsOverwritten_data();
    void ownStorageIsOverwritten();
    void sharedStorageIsOnlyLetGo();
    void coreDumpsStayOff();
};

void TestSecrets::ownStorageIsOverwritten_data()
{
    QTest::addColumn<QByteArray>("secret");
    QTest::newRow("short") << QByteArray("hovra");
    // Longer than any small-string buffer: on the heap.
    QTest::newRow("long") << QByteArray(300, 'p');
}

// The storage is looked at through the object that still owns it: after the
// wipe it is the same storage, empty, and every byte that held the secret is
// zero.
void TestSecrets::ownStorageIsOverwritten()
{
    QFETCH(QByteArray, secret);
    const auto size = size_t(secret.size());

    QByteArray bytes(secret.constData(), secret.size());
    const char *before = bytes.constData();
    WipeSecret(bytes);
    QVERIFY(bytes.isEmpty());
    QCOMPARE(bytes.constData(), before);
    QVERIFY(allZero(before, size));

    QString text = QString::fromLatin1(secret);
    const auto *textBefore = reinterpret_cast<const char *>(text.constData());
    WipeSecret(text);
    QVERIFY(text.isEmpty());
    QCOMPARE(reinterpret_cast<const char *>(text.constData()), textBefore);
    QVERIFY(allZero(textBefore, size * sizeof(QChar)));

    std::string line(secret.constData(), size);
    // Shortened before the wipe: what lies past the end was secret too.
    line.resize(size / 2);
    const char *lineBefore = line.data();
    WipeSecret(line);
    QVERIFY(line.empty());
    QCOMPARE(static_cast<const char *>(line.data()), lineBefore);
    QVERIFY(allZero(lineBefore, size));
}

// A copy shares its storage until written: wiping one holder must not change
// what the other holds, and text that is not the object's own (a literal
// outside the heap) is never written to.
void TestSecrets::sharedStorageIsOnlyLetGo()
{
    QByteArray kept("secret");
    QByteArray copy = kept;
    WipeSecret(copy);
    QVERIFY(copy.isEmpty());
    QCOMPARE(kept, QByteArray("secret"));

    QString keptText = QString::fromLatin1("secret");
    QString copyText = keptText;
    WipeSecret(copyText);
    QVERIFY(copyText.isEmpty());
    QCOMPARE(keptText, QStringLiteral("secret"));

    static const char literal[] = "secret";
    QByteArray raw = QByteArray::fromRawData(literal, 6);
    WipeSecret(raw);
    QVERIFY(raw.isEmpty());
    QCOMPARE(QByteArray(literal), QByteArray("secret"));
}

void TestSecrets::coreDumpsStayOff()
{
    // In a child, so that this test process keeps its own settings.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        int status = KeepSecretsOutOfCoreDumps() ? 0 : 1;
        rlimit core{};
        if (::getrlimit(RLIMIT_CORE, &core) != 0 || core.rlim_cur != 0)
            status |= 2;
        if (::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0)
            status |= 4;
        ::_exit(status);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
}

QTEST_GUILESS_MAIN(TestSecrets)
#include "tst_secrets.moc"
