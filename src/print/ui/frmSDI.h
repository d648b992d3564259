#pragma once
// The printout viewer: a read-only text in which printouts and other texts of
// the program accumulate at the caret, with find, copy, cut, paste, delete,
// reset, save and print. PrintViewer opens it and writes into it; it lives
// until the operator closes it (asked first when the text is unsaved).

#include "print/FindText.h"
#include "print/ui/PrintContext.h"

#include <QMainWindow>
#include <QPointer>

class QAction;
class QPlainTextEdit;
class QToolBar;

namespace orvel {

class SafetyCopy;
class frmFind;

class frmSDI : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr const char *Caption = "Printout Viewer";

    // find: the search state kept while the program runs.
    frmSDI(PrintContext context, FindState &find, QWidget *parent = nullptr);
    ~frmSDI() override;

    // Centres, shows and focuses the window; the viewer font from [screen].
    void Open();

    // Inserts the text at the caret (CR LF, CR or LF each end a line), then
    // counts it for the safety copy.
    void PrintLine(const QString &text);
    void ClearText();
    // Writes the saved file format; "File Name Error" on failure.
    bool SaveViewerText(const QString &path);
    QString AskSaveFileName(const QString &proposed);
    // Brings the safety copy up to date (the end of a job).
    void FlushSafetyCopy();

    // The whole text with "\n" line ends.
    QString viewerText() const;
    bool viewerChanged() const { return m_changed; }
    void setViewerChanged(bool changed) { m_changed = changed; }

    // Menu actions.
    void Reset();
    void SaveAs();
    void Print();
    void Cut();
    void Copy();
    void Paste();
    void Delete();
    void SelectAll();
    void Find();
    void FindNextCommand();
    // One search step with the shared state; "Cannot find" when nothing.
    void FindNext();

    QToolBar *picToolbar() const { return m_toolbar; }
    SafetyCopy *safetyCopy() const { return m_safety; }
    frmFind *findDialog() const;
    QAction *action(const QString &objectName) const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildMenus();
    void applyScreenFont();
    void insertAtCaret(const QString &text);
    bool PrintViewerText(int copies, const QString &queue);
    void onSafetyCopyFailed(const QString &why);

    PrintContext m_ctx;
    FindState &m_findState;
    QPlainTextEdit *m_txtNote = nullptr;
    QToolBar *m_toolbar = nullptr;
    SafetyCopy *m_safety = nullptr;
    QPointer<frmFind> m_find;
    bool m_changed = false;
    bool m_safetyFailureShown = false;
};

} // namespace orvel
