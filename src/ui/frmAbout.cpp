/*
 * Builds the About box in code and keeps one open per owner. The static text functions format
 * version, build and brand; the constructor puts the results into labels and places the box
 * relative to the owner's window. ShowAbout is the entry that reuses an open box or makes a new
 * one, while the shorter constructor fills in the version compiled into the program.
 */
#include "ui/frmAbout.h"

#include "art/Artwork.h"
#include "settings/Settings.h"
#include "ui/CenterOver.h"
#include "ui/Twips.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVersionNumber>

#ifndef ORVEL_BUILD
// Without a build number from the build, BuildText shows 0.
#define ORVEL_BUILD 0
#endif

namespace orvel {

namespace {

// Where the box opens, from the owner window's top left corner.
constexpr int OffsetRightTwips = 2000;
// At 96 dots per inch the offsets come to 133 pixels right and 7 down.
constexpr int OffsetDownTwips = 100;

// The label is made without a parent; adding it to the dialog's layout makes the dialog its owner,
// which deletes it.
QLabel *addLabel(QVBoxLayout *layout, const char *name, const QString &text)
{
    auto *label = new QLabel(text);
    label->setObjectName(QLatin1String(name));
    layout->addWidget(label);
    return label;
}

} // namespace

const QString frmAbout::Caption = QStringLiteral("Orvel Marine");

frmAbout::Version frmAbout::Version::current()
{
    // A version of 2.7.1 gives 2 and 7: the third part is dropped, since the build number has its
    // own source.
    const QVersionNumber v = QVersionNumber::fromString(QLatin1String(ORVEL_VERSION));
    return {v.majorVersion(), v.minorVersion(), ORVEL_BUILD};
}

QString frmAbout::VersionText(const Version &version)
{
    return QStringLiteral(" Orvel Mobile 505670/") + QString::number(version.major) + QLatin1Char('.') +
           QString::number(version.minor);
}

QString frmAbout::BuildText(const Version &version)
{
    return QStringLiteral(" Build(") + QString::number(version.build) + QLatin1Char(')');
}

QString frmAbout::BrandText(const QString &brand)
{
    return QStringLiteral("Designed for ") + brand + QStringLiteral("  mobile terminals\r\n");
}

frmAbout::frmAbout(const Settings &settings, QWidget *parent) : frmAbout(settings, Version::current(), parent)
{
}

// CustomizeWindowHint switches off the default title bar hints, so the title and the close button
// have to be asked for by name.
frmAbout::frmAbout(const Settings &settings, const Version &version, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(Caption);
    // Starts from the current palette so that the other roles keep their colours. Black text is
    // set together with the white ground, as a dark colour scheme would otherwise leave light text
    // on it.
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    setPalette(white);
    setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(this);
    // The box takes the size its contents ask for and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto *picture = new QLabel;
    picture->setObjectName(QStringLiteral("imgProduct"));
    picture->setPixmap(Artwork::logo(60));
    picture->setAlignment(Qt::AlignCenter);
    layout->addWidget(picture);

    m_lblVersion = addLabel(layout, "lblVersion", VersionText(version));
    m_lblbuild = addLabel(layout, "lblbuild", BuildText(version));
    m_lblConf = addLabel(layout, "lblConf", BrandText(settings.brand()));

    auto *notice = addLabel(layout, "lblNotice",
                            QStringLiteral("The content of this program and the protocol it uses to talk to "
                                           "the modem unit are the property of Orvel Marine. All rights "
                                           "reserved. Copying, changing or passing them on without written "
                                           "permission is not allowed."));
    notice->setWordWrap(true);
    // A wrapping label needs a width to break its lines at; 4800 twips are 320 pixels at 96 dots
    // per inch.
    notice->setFixedWidth(TwipsToPixelsX(this, 4800));

    m_cmdOK = new QPushButton(QStringLiteral("OK"));
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    // The default button; Escape closes the box as well.
    m_cmdOK->setDefault(true);
    connect(m_cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(m_cmdOK, 0, Qt::AlignHCenter);

    if (parent) {
        // The parent may be a control inside a window, so the offset counts from the frame of its
        // top-level window. Without a parent no position is set here.
        const QWidget *owner = parent->window();
        PlaceWindow(this, owner->frameGeometry().topLeft() + QPoint(TwipsToPixelsX(owner, OffsetRightTwips),
                                                                    TwipsToPixelsY(owner, OffsetDownTwips)));
    }
}

// The owner must not be null. The settings are read only when a box is made: one already open
// keeps the texts it was built with.
frmAbout *frmAbout::ShowAbout(const Settings &settings, QWidget *owner)
{
    auto *box = owner->findChild<frmAbout *>(QString(), Qt::FindDirectChildrenOnly);
    if (!box) {
        box = new frmAbout(settings, owner);
        // Closing by OK, Escape or the title bar deletes the box, so the returned pointer must not
        // be used after that.
        box->setAttribute(Qt::WA_DeleteOnClose);
    }
    box->show();
    box->raise();
    box->activateWindow();
    box->m_cmdOK->setFocus();
    return box;
}

} // namespace orvel
