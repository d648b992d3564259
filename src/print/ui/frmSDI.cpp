#include "print/ui/frmSDI.h"

#include "base/Files.h"
#include "base/Numbers.h"
#include "print/PrintOptions.h"
#include "print/PrintoutFile.h"
#include "print/SafetyCopy.h"
#include "print/ui/PrintChoosers.h"
#include "print/ui/PrintSystem.h"
#include "print/ui/frmFind.h"
#include "settings/Settings.h"
#include "ui/CenterOver.h"
#include "ui/OperatorDialogs.h"
#include "ui/Twips.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolBar>

static void initPrintResources()
{
    // The tool bar pictures live in this static library; make them known once.
    static const bool done = [] {
        Q_INIT_RESOURCE(printui);
        return true;
    }();
    Q_UNUSED(done);
}

namespace orvel {

namespace {

constexpr int WidthTwips = 10500;
constexpr int HeightTwips = 7500;

QString plain(QString selected)
{
    // A selection holds paragraph separators where the text has line ends.
    selected.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return selected;
}

} // namespace

frmSDI::frmSDI(PrintContext context, FindState &find, QWidget *parent)
    : QMainWindow(parent, Qt::Window), m_ctx(std::move(context)), m_findState(find)
{
    setObjectName(QStringLiteral("frmSDI"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QLatin1String(Caption));

    m_txtNote = new QPlainTextEdit(this);
    m_txtNote->setObjectName(QStringLiteral("txtNote"));
    // Read-only to typing, but the caret shows and moves, so that the
    // operator can choose where the next lines go and what the Edit menu
    // works on.
    m_txtNote->setReadOnly(true);
    m_txtNote->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_txtNote->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_txtNote->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Printouts can grow long: no undo history of every inserted line.
    m_txtNote->setUndoRedoEnabled(false);
    QPalette pal = m_txtNote->palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        pal.setColor(QPalette::Inactive, role, pal.color(QPalette::Active, role));
    m_txtNote->setPalette(pal);
    setCentralWidget(m_txtNote);
    connect(m_txtNote->document(), &QTextDocument::contentsChange, this, [this](int, int removed, int added) {
        if (removed > 0 || added > 0)
            m_changed = true;
    });

    m_safety = new SafetyCopy(
        LogFilePath(m_ctx.settings.folder(), QStringLiteral("temp.txt")), [this] { return viewerText(); },
        this);
    connect(m_safety, &SafetyCopy::writeFailed, this, &frmSDI::onSafetyCopyFailed);
    connect(m_safety, &SafetyCopy::written, this, [this] { m_safetyFailureShown = false; });

    buildMenus();
    resize(TwipsToPixelsX(this, WidthTwips), TwipsToPixelsY(this, HeightTwips));
}

frmSDI::~frmSDI() = default;

void frmSDI::buildMenus()
{
    auto add = [this](QMenu *menu, const char *name, const QString &text, const QKeySequence &key,
                      auto slot) {
        QAction *a = menu->addAction(text, this, slot);
        a->setObjectName(QLatin1String(name));
        if (!key.isEmpty())
            a->setShortcut(key);
        return a;
    };
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction *reset =
        add(file, "mnuReset", QStringLiteral("Reset"), QKeySequence(Qt::CTRL | Qt::Key_R), &frmSDI::Reset);
    QAction *saveAs = add(file, "mnuSaveAs", QStringLiteral("Save &As"), {}, &frmSDI::SaveAs);
    QAction *print =
        add(file, "mnuPrint", QStringLiteral("Print..."), QKeySequence(Qt::CTRL | Qt::Key_P), &frmSDI::Print);
    file->addSeparator();
    add(file, "mnuExit", QStringLiteral("E&xit"), {}, &QWidget::close);

    QMenu *edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    add(edit, "mnuCut", QStringLiteral("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X), &frmSDI::Cut);
    add(edit, "mnuCopy", QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), &frmSDI::Copy);
    add(edit, "mnuPaste", QStringLiteral("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V), &frmSDI::Paste);
    add(edit, "mnuDelete", QStringLiteral("De&lete"), QKeySequence(Qt::Key_Delete), &frmSDI::Delete);
    edit->addSeparator();
    add(edit, "mnuSelectAll", QStringLiteral("Select &All"), {}, &frmSDI::SelectAll);

    QMenu *search = menuBar()->addMenu(QStringLiteral("&Search"));
    add(search, "mnuFind", QStringLiteral("&Find"), {}, &frmSDI::Find);
    add(search, "mnuFindNext", QStringLiteral("Find &Next"), QKeySequence(Qt::Key_F3),
        &frmSDI::FindNextCommand);

    initPrintResources();
    m_toolbar = addToolBar(QStringLiteral("picToolbar"));
    m_toolbar->setObjectName(QStringLiteral("picToolbar"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    m_toolbar->setIconSize(QSize(24, 24));
    auto button = [this](const char *name, const char *icon, const QString &tip, QAction *same) {
        QAction *a = m_toolbar->addAction(QIcon(QLatin1String(icon)), tip);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(tip);
        connect(a, &QAction::triggered, same, &QAction::trigger);
    };
    button("comms0", ":/print/reset.svg", QStringLiteral("Delete screen content"), reset);
    button("comms1", ":/print/save.svg", QStringLiteral("Save as..."), saveAs);
    button("comms2", ":/print/print.svg", QStringLiteral("Print..."), print);
}

frmFind *frmSDI::findDialog() const
{
    return m_find;
}

QAction *frmSDI::action(const QString &objectName) const
{
    return findChild<QAction *>(objectName);
}

void frmSDI::Open()
{
    CenterOver(this, m_ctx.terminal);
    show();
    raise();
    activateWindow();
    QDir::setCurrent(m_ctx.settings.folder());
    m_changed = false;
    applyScreenFont();
}

void frmSDI::applyScreenFont()
{
    QFont font = m_txtNote->font();
    const QString name = m_ctx.settings.screenFont();
    if (!name.isEmpty())
        font.setFamily(name);
    if (const double size = FontSizeValue(m_ctx.settings.screenFontSize()); size > 0)
        font.setPointSizeF(size);
    font.setBold(m_ctx.settings.screenBold());
    font.setItalic(false);
    m_txtNote->setFont(font);
}

QString frmSDI::viewerText() const
{
    // The raw text keeps every character as inserted (no-break spaces too);
    // only the line ends need turning back into "\n".
    return plain(m_txtNote->document()->toRawText());
}

void frmSDI::insertAtCaret(const QString &text)
{
    QTextCursor c = m_txtNote->textCursor();
    c.insertText(ViewerLineEnds(text));
    m_txtNote->setTextCursor(c);
}

void frmSDI::PrintLine(const QString &text)
{
    insertAtCaret(text);
    m_safety->lineInserted(text.size());
}

void frmSDI::ClearText()
{
    m_txtNote->clear();
}

void frmSDI::FlushSafetyCopy()
{
    m_safety->catchUp();
}

bool frmSDI::SaveViewerText(const QString &path)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString why;
    const bool ok = ReplaceFile(path, SavedFileBytes(viewerText()), &why);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        m_ctx.dialogs.askNow(this, OperatorDialogs::message(m_ctx.title(), FileNameError(path, why)));
        return false;
    }
    m_changed = false;
    return true;
}

// A full disk would otherwise raise one message box per copy, each over the
// last, while the printout goes on arriving: the failure is told once, and
// again only after a copy has succeeded in between.
void frmSDI::onSafetyCopyFailed(const QString &why)
{
    if (m_safetyFailureShown)
        return;
    m_safetyFailureShown = true;
    m_ctx.dialogs.askNow(this, OperatorDialogs::message(m_ctx.title(), FileNameError(m_safety->path(), why)));
}

QString frmSDI::AskSaveFileName(const QString &proposed)
{
    QString start = proposed;
    for (;;) {
        // Overwriting an existing file is confirmed by the dialog itself.
        const QString name =
            m_ctx.dialogs.saveFile(this, {QString(), start, QStringLiteral("Text Files (*.txt)"), QString()});
        if (name.isEmpty())
            return {};
        const QFileInfo info(name);
        if (!info.exists() || info.isWritable())
            return name;
        m_ctx.dialogs.askNow(this,
                             OperatorDialogs::message(QString(),
                                                      name + QStringLiteral("\nThis file is read-only.\n"
                                                                            "Use a different file name."),
                                                      OperatorDialogs::Icon::Warning));
        start = name;
    }
}

void frmSDI::Reset()
{
    if (!m_changed) {
        ClearText();
        return;
    }
    const auto question = OperatorDialogs::okCancel(
        QStringLiteral("Reset printout"), QStringLiteral("Content is unsaved - proceed to delete?"));
    if (m_ctx.dialogs.askNow(this, question) == OperatorDialogs::Answer::Ok) {
        ClearText();
        m_changed = false;
    }
}

void frmSDI::SaveAs()
{
    const QString name = AskSaveFileName(m_ctx.settings.PrintFilePath());
    if (name.isEmpty())
        return;
    SaveViewerText(name);
    m_ctx.settings.setPrinterPath(name);
}

void frmSDI::Print()
{
    if (!m_ctx.system.hasPrinter()) {
        m_ctx.dialogs.askNow(
            this, OperatorDialogs::message(m_ctx.title(), QStringLiteral("Printer not configured")));
        return;
    }
    PrintChoice choice{m_ctx.system.defaultQueue(), 1};
    if (!m_ctx.choosers.printDialog(this, choice))
        return;
    PrintViewerText(choice.copies, choice.queue);
}

bool frmSDI::PrintViewerText(int copies, const QString &queue)
{
    if (!m_ctx.system.hasPrinter()) {
        m_ctx.dialogs.askNow(
            this, OperatorDialogs::message(m_ctx.title(), QStringLiteral("Printer not configured")));
        return false;
    }
    PrintRequest request;
    // The queue the operator chose in the print dialog (it starts on the
    // default queue).
    request.queue = queue;
    request.copies = copies;
    request.text = viewerText() + QLatin1Char('\n');
    QFont font = m_txtNote->font();
    font.setUnderline(false);
    request.font = font;
    request.title = QLatin1String(Caption);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = m_ctx.system.printText(request);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        m_ctx.dialogs.askNow(this, OperatorDialogs::message(m_ctx.title(), QStringLiteral("Error printing")));
        return false;
    }
    m_changed = false;
    return true;
}

void frmSDI::Copy()
{
    QApplication::clipboard()->setText(plain(m_txtNote->textCursor().selectedText()));
}

void frmSDI::Cut()
{
    QTextCursor c = m_txtNote->textCursor();
    QApplication::clipboard()->setText(plain(c.selectedText()));
    c.removeSelectedText();
    m_txtNote->setTextCursor(c);
}

void frmSDI::Paste()
{
    insertAtCaret(QApplication::clipboard()->text());
}

void frmSDI::Delete()
{
    QTextCursor c = m_txtNote->textCursor();
    const int end = m_txtNote->document()->characterCount() - 1;
    if (c.selectionStart() >= end)
        return;
    // A line end is one character here, so a CR LF goes as one.
    if (!c.hasSelection())
        c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    m_txtNote->setTextCursor(c);
}

void frmSDI::SelectAll()
{
    m_txtNote->selectAll();
}

void frmSDI::Find()
{
    const QTextCursor c = m_txtNote->textCursor();
    auto *dialog = new frmFind(
        m_findState, [this] { FindNext(); }, this);
    m_find = dialog;
    dialog->prepare(c.hasSelection() ? plain(c.selectedText()) : m_findState.lastFindText);
    m_findState.newSearch = true;
    dialog->exec();
    delete dialog;
}

void frmSDI::FindNextCommand()
{
    if (m_findState.lastFindText.isEmpty())
        Find();
    else
        FindNext();
}

void frmSDI::FindNext()
{
    QTextCursor c = m_txtNote->textCursor();
    const std::optional<qsizetype> pos = orvel::FindNext(viewerText(), c.selectionStart(), m_findState);
    if (!pos) {
        QWidget *parent = m_find ? static_cast<QWidget *>(m_find) : this;
        m_ctx.dialogs.askNow(
            parent, OperatorDialogs::message(m_ctx.title(), QStringLiteral("Cannot find \"") +
                                                                m_findState.lastFindText + QLatin1Char('"')));
        return;
    }
    c.setPosition(int(*pos));
    c.setPosition(int(*pos + m_findState.lastFindText.size()), QTextCursor::KeepAnchor);
    m_txtNote->setTextCursor(c);
}

void frmSDI::closeEvent(QCloseEvent *event)
{
    if (m_changed) {
        const OperatorDialogs::Answer answer = m_ctx.dialogs.askNow(
            this, OperatorDialogs::yesNoCancel(
                      QLatin1String(Caption),
                      QStringLiteral("The text has been changed.\nDo you want to save the changes?")));
        if (answer == OperatorDialogs::Answer::Cancel) {
            event->ignore();
            return;
        }
        if (answer == OperatorDialogs::Answer::Yes) {
            // The operator asked to save: without a saved file the text stays.
            const QString name = AskSaveFileName(m_ctx.settings.PrintFilePath());
            if (name.isEmpty() || !SaveViewerText(name)) {
                event->ignore();
                return;
            }
        }
    }
    m_safety->catchUp();
    event->accept();
}

void frmSDI::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow() && !isMinimized()) {
        m_ctx.settings.setPrtViewTop(PixelsToTwipsY(this, y()));
        m_ctx.settings.setPrtViewLeft(PixelsToTwipsX(this, x()));
    }
    QMainWindow::changeEvent(event);
}

} // namespace orvel
