#pragma once
// Serial access to the simulated unit: a pseudo-terminal pair whose slave
// side the terminal program opens as its serial port.

#include <QObject>
#include <QString>

class QSocketNotifier;

namespace orvel::modemsim {

class PtyEndpoint : public QObject
{
    Q_OBJECT

public:
    explicit PtyEndpoint(QObject *parent = nullptr);
    ~PtyEndpoint() override;

    // Creates the pair; with a link path, a symbolic link to the slave device
    // is made there (replacing an old link). Returns false with errorString().
    bool open(const QString &linkPath = {});
    bool isOpen() const { return m_master >= 0; }
    // The slave device path (/dev/pts/N).
    const QString &devicePath() const { return m_slavePath; }
    // The symbolic link when one was asked for, else the device path.
    QString path() const { return m_linkPath.isEmpty() ? m_slavePath : m_linkPath; }
    const QString &errorString() const { return m_error; }

    void write(const QByteArray &bytes);
    // Stops the far end: the master side is closed, the terminal's port sees
    // the line hang up as when an adapter is unplugged, and the link is
    // removed as the adapter's device path would be.
    void hangUp();

signals:
    void received(const QByteArray &bytes);

private:
    void onReadable();
    void flushPending();

    int m_master = -1;
    int m_slaveHold = -1; // keeps the slave side open so the master never sees EIO
    QString m_slavePath;
    QString m_linkPath;
    QString m_error;
    QByteArray m_pending;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
};

} // namespace orvel::modemsim
