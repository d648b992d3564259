#include "print/PrintoutFile.h"

#include <QSaveFile>

namespace orvel {

QByteArray SavedFileHeader()
{
    return QByteArray("Orvel generated file") + QByteArray(35, '.');
}

QByteArray SavedFileBytes(const QString &viewerText)
{
    const QByteArray text = viewerText.toLatin1();
    QByteArray out;
    out.reserve(text.size() + text.count('\n') + 64);
    out += SavedFileHeader();
    out += "\r\n";
    qsizetype from = 0;
    for (qsizetype nl = text.indexOf('\n'); nl >= 0; nl = text.indexOf('\n', from)) {
        out.append(text.constData() + from, nl - from);
        out += "\r\n";
        from = nl + 1;
    }
    out.append(text.constData() + from, text.size() - from);
    out += "\r\n";
    return out;
}

bool ReplaceFile(const QString &path, const QByteArray &bytes)
{
    if (path.isEmpty())
        return false;
    QSaveFile file(path);
    // No direct-write fallback: where no temporary file can be made beside
    // the target, the save fails rather than overwrite the old file in place.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString ViewerLineEnds(QString text)
{
    if (text.contains(QLatin1Char('\r'))) {
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    }
    return text;
}

QString LogFilePath(const QString &folder, const QString &fileName)
{
    if (folder.endsWith(QLatin1Char('/')))
        return folder + fileName;
    return folder + QLatin1Char('/') + fileName;
}

} // namespace orvel
