#pragma once
// The About box of the Help menu: the program's identification, its version
// and build, and the brand the program is set up for ([config] brand). Not
// modal; one per terminal window.

#include <QDialog>

class QLabel;
class QPushButton;

namespace orvel {

class Settings;

class frmAbout : public QDialog
{
    Q_OBJECT

public:
    // The program's own version: major.minor from the project version, the
    // build number from the build.
    struct Version
    {
        int major = 0;
        int minor = 0;
        int build = 0;

        static Version current();
    };

    static const QString Caption;

    frmAbout(const Settings &settings, const Version &version, QWidget *parent = nullptr);
    explicit frmAbout(const Settings &settings, QWidget *parent = nullptr);

    // Shows the owner's About box, opening it first if it is not open, and
    // brings it to the front with the focus.
    static frmAbout *ShowAbout(const Settings &settings, QWidget *owner);

    static QString VersionText(const Version &version);
    static QString BuildText(const Version &version);
    static QString BrandText(const QString &brand);

    QLabel *lblVersion() const { return m_lblVersion; }
    QLabel *lblbuild() const { return m_lblbuild; }
    QLabel *lblConf() const { return m_lblConf; }

private:
    QLabel *m_lblVersion = nullptr;
    QLabel *m_lblbuild = nullptr;
    QLabel *m_lblConf = nullptr;
    QPushButton *m_cmdOK = nullptr;
};

} // namespace orvel
