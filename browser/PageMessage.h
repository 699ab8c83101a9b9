#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QFrame;
class QLabel;
class QPushButton;
class QWidget;

namespace velmora {

// The client's own message in a page's place, in the windows' colours: a
// line of text and up to two buttons, plain widgets over the page's area so
// it looks the same whatever the engine shows underneath. Several parts of
// the browser share it: whoever shows it last owns it, and only the owner's
// hide takes it away.
class PageMessage : public QObject {
    Q_OBJECT
public:
    // page: the widget whose place the message takes (it goes in its parent).
    explicit PageMessage(QWidget* page);
    ~PageMessage() override;

    // owner: who shows it; retry: the "重新载入" button's action (none: no
    // button); action: a second button with that caption.
    void show(const QObject* owner, const QString& text, std::function<void()> retry, const QString& actionText = {},
              std::function<void()> action = {});
    void hide(const QObject* owner);
    // The engine's view of the page: a window of its own that no widget of
    // the client's stacks above everywhere, so it is hidden while the
    // message stands (it draws nothing new then anyway).
    void setCovered(QWidget* view) { m_covered = view; }
    // No engine's window is in the page's place: the message is a plain
    // widget then (a native one turns the window's see-through children,
    // the version label, black).
    void setNoNativePage() { m_overNativePage = false; }

    // Shown, and by this owner.
    bool shown(const QObject* owner) const;
    // Shown by someone else, whose message stands until they take it away.
    bool heldByOther(const QObject* owner) const;
    QString text() const;
    QPushButton* retryButton() const { return m_retry; }
    QPushButton* actionButton() const { return m_action; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void place();

    void uncover();

    QWidget* m_page;
    QPointer<QWidget> m_covered;
    bool m_overNativePage = true;
    bool m_coverHidden = false;  // the view was hidden by the message, not by its owner
    const QObject* m_owner = nullptr;
    QPointer<QFrame> m_frame;
    QLabel* m_text = nullptr;
    QPushButton* m_retry = nullptr;
    QPushButton* m_action = nullptr;
    std::function<void()> m_onRetry;
    std::function<void()> m_onAction;
};

}  // namespace velmora
