/*
 * Answers a page's question synchronously: run shows a dialog and spins a local event loop until
 * the dialog finishes, dismiss ends it or the object is destroyed. Other code runs inside that
 * loop and may delete the window, the dialog or this object, so run holds all three in a QPointer
 * and checks them afterwards. m_loop points into run's stack frame and also marks a dialog as
 * open, so it is set only while run waits.
 */
#include "browser/PageDialogs.h"

#include <QDeadlineTimer>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace velmora {
namespace {

// Monotonic milliseconds.
qint64 now()
{
    return QDeadlineTimer::current().deadline();
}

QDialog* makeDialog(QWidget* window, PageDialogKind kind, const QUrl& origin, const QString& text,
                    const QString& defaultValue, QLineEdit** input)
{
    auto* dialog = new QDialog(window);
    dialog->setObjectName(QStringLiteral("PageDialog"));
    const QString host = origin.host();
    dialog->setWindowTitle(host.isEmpty() ? QStringLiteral("Velmora") : host);
    auto* layout = new QVBoxLayout(dialog);
    // The page's words are shown as they are, never as markup.
    auto* label = new QLabel(kind == PageDialogKind::Unload ? QStringLiteral("确定要离开此页面吗？") : text, dialog);
    // QLabel's default format guesses, and would render text that looks like HTML as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    layout->addWidget(label);
    *input = nullptr;
    // For the other kinds input stays null, which tells run that there is no text to hand back.
    if (kind == PageDialogKind::Prompt) {
        *input = new QLineEdit(defaultValue, dialog);
        layout->addWidget(*input);
    }
    auto* buttons = new QDialogButtonBox(dialog);
    if (kind == PageDialogKind::Unload)
        buttons->setStandardButtons(QDialogButtonBox::Yes | QDialogButtonBox::No);
    else if (kind == PageDialogKind::Alert)
        buttons->setStandardButtons(QDialogButtonBox::Ok);
    else
        buttons->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog->setWindowModality(Qt::NonModal);
    return dialog;
}

}  // namespace

PageDialogs::PageDialogs(QWidget* browser) : QObject(browser), m_browser(browser) {}

PageDialogs::~PageDialogs()
{
    // A loop still on the stack returns with no answer once control is back there.
    if (m_loop)
        m_loop->exit();
    // Clears run's QPointer to the dialog too, so run skips reading the result and returns through
    // its check of self.
    delete m_dialog;
}

bool PageDialogs::run(PageDialogKind kind, const QUrl& origin, const QString& text, const QString& defaultValue,
                      QString* result)
{
    // The answer when nobody gave one: true for Unload, so the page can be left, false for the
    // rest.
    const bool refusal = kind == PageDialogKind::Unload;
    QPointer<QWidget> window = m_browser->window();
    // One dialog at a time; none for a window that is not on screen.
    if (m_loop || !window->isVisible() || !m_throttle.allow(now()))
        return refusal;

    QLineEdit* input = nullptr;
    QPointer<QDialog> dialog = makeDialog(window, kind, origin, text, defaultValue, &input);
    QPointer<PageDialogs> self(this);
    QEventLoop loop;
    // Buttons, Escape and the close button all end in finished, so one connection covers them.
    connect(dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    m_loop = &loop;
    m_dialog = dialog;
    m_dismissed = false;
    window->installEventFilter(this);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    // Returns at once, unanswered, when the application is on its way out.
    loop.exec();

    bool accepted = false;
    if (dialog) {
        accepted = dialog->result() == QDialog::Accepted;
        // The caller's string is written only on acceptance; after a cancel it keeps what it held.
        if (accepted && input && result)
            *result = input->text();
        delete dialog;
    }
    // Past this point members are used, so a destroyed object has to leave here with locals only.
    if (!self)
        return refusal;
    if (window)
        window->removeEventFilter(this);
    m_loop = nullptr;
    m_throttle.closed(now());
    // A dismissed dialog counts as rejected, which for Unload would mean staying; the flag turns
    // that into true, while a player's own No still gives false.
    if (m_dismissed)
        return refusal;
    return accepted;
}

void PageDialogs::dismiss()
{
    if (!m_loop)
        return;
    m_dismissed = true;
    if (m_dialog)
        m_dialog->reject();
    // Rejecting the dialog already quits the loop through finished; this call also ends it when
    // the dialog is gone.
    m_loop->exit();
}

void PageDialogs::pageChanged()
{
    // This only asks the loop to end, so for an open dialog run reports closed to the throttle
    // after the pageChanged call below.
    dismiss();
    m_throttle.pageChanged();
}

bool PageDialogs::eventFilter(QObject* watched, QEvent* event)
{
    // Minimising hides the window by the window system's hand; the dialog goes along.
    if (event->type() == QEvent::Hide && !event->spontaneous() && m_loop && watched == m_browser->window())
        dismiss();
    return QObject::eventFilter(watched, event);
}

}  // namespace velmora
