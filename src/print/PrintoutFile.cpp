/*
 * Builds the bytes of a saved printout and the small texts around it; ViewerLineEnds reduces line
 * ends to "\n", the form that SavedFileBytes expects and expands to CR LF.
 */
#include "print/PrintoutFile.h"

namespace orvel {

QByteArray SavedFileHeader()
{
    return QByteArray("Orvel generated file") + QByteArray(35, '.');
}

QByteArray SavedFileBytes(const QString &viewerText)
{
    const QByteArray text = viewerText.toLatin1();
    QByteArray out;
    // Each "\n" grows by one byte; 64 covers the 55-byte header and the two added line ends, 59 in
    // all.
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

QString FileNameError(const QString &path, const QString &why)
{
    return QStringLiteral("File Name Error\n%1: %2").arg(path, why);
}

QString ViewerLineEnds(QString text)
{
    if (text.contains(QLatin1Char('\r'))) {
        // CR LF goes first; otherwise the next step would turn each pair into two line ends.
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
