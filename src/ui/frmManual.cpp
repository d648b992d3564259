/*
 * Shows the built-in manual as rendered Markdown, in one window for the whole program whichever
 * owner asks. ManualText registers the resource before it reads it, so callers need no set-up of
 * their own.
 */
#include "ui/frmManual.h"

#include "ui/CenterOver.h"

#include <QFile>
#include <QPointer>
#include <QTextBrowser>
#include <QVBoxLayout>

// Stands outside the namespace because Q_INIT_RESOURCE does not work inside one.
static void initManualResource()
{
    // The manual lives in this static library; make it known once.
    static const bool done = [] {
        Q_INIT_RESOURCE(manual);
        return true;
    }();
    Q_UNUSED(done);
}

namespace orvel {

frmManual::frmManual(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmManual"));
    setWindowTitle(QStringLiteral("User Manual"));
    setWindowFlags(Qt::Window);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("browser"));
    m_browser->setOpenExternalLinks(true);
    m_browser->setMarkdown(ManualText());
    layout->addWidget(m_browser);
    // Sized from the font, about 90 characters by 40 lines, so it grows with larger text.
    resize(fontMetrics().averageCharWidth() * 90, fontMetrics().height() * 40);
}

QString frmManual::ManualText()
{
    initManualResource();
    QFile file(QStringLiteral(":/docs/manual.md"));
    // If the resource cannot be opened the text is empty and the window opens blank.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

frmManual *frmManual::ShowManual(QWidget *owner)
{
    // The guarded pointer turns null when the window is deleted, by closing or along with its
    // owner, and the next call builds a new one.
    static QPointer<frmManual> window;
    if (!window) {
        window = new frmManual(owner);
        window->setAttribute(Qt::WA_DeleteOnClose);
        CenterOver(window, owner ? owner->window() : nullptr);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

} // namespace orvel
