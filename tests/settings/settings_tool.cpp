// A second (and third...) program that uses a settings folder: the tests run
// several at once to write the same file, and run it as another user to meet
// folders and files that user cannot write.
//
//   settings_tool write DIR NAME COUNT   writes COUNT keys of its own, then
//                                        "[port] device" once, and exits
//   settings_tool use DIR                reads [site] value, writes [site]
//                                        value twice, reads it back; prints
//                                        what it read and wrote, notices on
//                                        standard error
//   settings_tool choose PROGRAMDIR FALLBACKDIR
//                                        decides the program folder as the
//                                        program does without --folder

#include "settings/AppFolder.h"
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace orvel;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream out(stdout);
    QTextStream err(stderr);
    const auto toStandardError = [&err](const QString &text) { err << "notice: " << text << Qt::endl; };

    if (args.size() == 5 && args[1] == QLatin1String("write")) {
        Settings settings(args[2]);
        settings.setNoticeHandler(toStandardError);
        const QString name = args[3];
        const int count = args[4].toInt();
        bool ok = true;
        for (int i = 0; i < count; ++i) {
            // Each writer has keys in a section of its own and in one they all share.
            const QString key = QStringLiteral("k%1").arg(i);
            ok = settings.WriteSetting(name, key, name + key) && ok;
            ok = settings.WriteSetting(QStringLiteral("shared"), name + key, key) && ok;
        }
        ok = settings.WriteSetting(QStringLiteral("port"), QStringLiteral("device"),
                                   QStringLiteral("/dev/ttyS0")) &&
             ok;
        return ok ? 0 : 1;
    }
    if (args.size() == 3 && args[1] == QLatin1String("use")) {
        Settings settings(args[2]);
        settings.setNoticeHandler(toStandardError);
        out << "read: "
            << settings.ReadSetting(QStringLiteral("site"), QStringLiteral("value"), QStringLiteral("none"))
            << '\n';
        const bool first =
            settings.WriteSetting(QStringLiteral("site"), QStringLiteral("value"), QStringLiteral("one"));
        const bool second =
            settings.WriteSetting(QStringLiteral("site"), QStringLiteral("value"), QStringLiteral("two"));
        out << "saved: " << (first && second ? "yes" : "no") << '\n';
        out << "now: "
            << settings.ReadSetting(QStringLiteral("site"), QStringLiteral("value"), QStringLiteral("none"))
            << '\n';
        return 0;
    }
    if (args.size() == 4 && args[1] == QLatin1String("choose")) {
        const AppFolderChoice choice = ChooseAppFolder(QString(), args[2], args[3], ProgramPlace::Tree);
        Settings settings(choice.folder);
        settings.setNoticeHandler(toStandardError);
        out << "folder: " << choice.folder << '\n';
        out << "seeded from: " << choice.seededFrom << '\n';
        out << "brand: " << settings.brand() << '\n';
        out << "notice: " << QString(choice.notice).replace(QLatin1Char('\n'), QLatin1Char(' ')) << '\n';
        return 0;
    }
    err << "usage: settings_tool write DIR NAME COUNT | use DIR | choose PROGRAMDIR FALLBACKDIR\n";
    return 2;
}
