#pragma once

#include "browser/DialogThrottle.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QDialog;
class QEventLoop;
class QUrl;
class QWidget;

namespace velmora {

enum class PageDialogKind { Alert, Confirm, Prompt, Unload };

// A page's alert, confirm, prompt and leave-page questions. The engine needs
// the answer before it returns, so each runs its own event loop, but the
// dialog is modal to nothing: the window's close button, exit question,
// title bar, menus, hot keys and tray keep working while it is open. A
// dialog of a window that hides or of a page that goes away is dismissed.
class PageDialogs : public QObject {
    Q_OBJECT
public:
    explicit PageDialogs(QWidget* browser);
    ~PageDialogs() override;

    // Shows the dialog and returns its answer; a dialog not shown or
    // dismissed answers no (cancel, null), except that a page may always be left.
    bool run(PageDialogKind kind, const QUrl& origin, const QString& text, const QString& defaultValue,
             QString* result);
    void dismiss();
    void pageChanged();
    bool open() const { return m_loop != nullptr; }
    const DialogThrottle& throttle() const { return m_throttle; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_browser;
    DialogThrottle m_throttle;
    QEventLoop* m_loop = nullptr;
    QPointer<QDialog> m_dialog;
    bool m_dismissed = false;
};

}  // namespace velmora
