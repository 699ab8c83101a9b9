/*
 * Lays one message frame over a page's place and lets several owners take turns with it. The first
 * show builds the frame beside the page, in the page's parent; later ones only swap owner, text
 * and button actions. An event filter on both widgets keeps the frame over the page. A covered
 * view is hidden while the message stands and comes back when the current owner hides it.
 */
#include "browser/PageMessage.h"

#include "base/HandlerGuard.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

PageMessage::PageMessage(QWidget* page) : QObject(page), m_page(page)
{
    m_page->installEventFilter(this);
}

PageMessage::~PageMessage()
{
    // The frame is a child of the page's parent, not of this object; the pointer is null if that
    // parent deleted it first.
    delete m_frame;
}

bool PageMessage::shown(const QObject* owner) const
{
    return m_frame && m_frame->isVisible() && m_owner == owner;
}

bool PageMessage::heldByOther(const QObject* owner) const
{
    return m_frame && m_frame->isVisible() && m_owner != owner;
}

QString PageMessage::text() const
{
    return m_text ? m_text->text() : QString();
}

void PageMessage::build()
{
    QWidget* area = m_page->parentWidget();
    auto* frame = new QFrame(area);
    frame->setObjectName(QStringLiteral("PageMessage"));
    // The page is a native window of the engine's: only a native window stacks above it.
    if (m_overNativePage)
        frame->setAttribute(Qt::WA_NativeWindow);
    frame->setAutoFillBackground(true);
    QPalette palette = frame->palette();
    palette.setColor(QPalette::Window, QColor(0x0e, 0x09, 0x05));
    palette.setColor(QPalette::WindowText, QColor(0xcc, 0xcc, 0xcc));
    frame->setPalette(palette);
    // The windows' own gold on dark, not the desktop's grey buttons.
    frame->setStyleSheet(QStringLiteral(
        "QLabel { color: #cccccc; font-size: 13px; }"
        "QPushButton { color: #f0dca0; background: #2a1a0c; border: 1px solid #b08a48; border-radius: 3px;"
        " padding: 5px 18px; font-size: 13px; }"
        "QPushButton:hover { background: #3a2612; border-color: #e0b860; }"
        "QPushButton:pressed { background: #1a1006; }"));
    auto* layout = new QVBoxLayout(frame);
    layout->addStretch();
    m_text = new QLabel(frame);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    layout->addWidget(m_text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_retry = new QPushButton(QStringLiteral("重新载入"), frame);
    m_retry->setObjectName(QStringLiteral("PageMessageRetry"));
    buttons->addWidget(m_retry);
    m_action = new QPushButton(frame);
    m_action->setObjectName(QStringLiteral("PageMessageAction"));
    buttons->addWidget(m_action);
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addStretch();
    // The action may show the message again with other buttons: a copy runs.
    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (auto retry = m_onRetry)
            guard(retry);
    });
    connect(m_action, &QPushButton::clicked, this, [this] {
        if (auto action = m_onAction)
            guard(action);
    });
    m_frame = frame;
    // The frame is clipped to the area, so a resize of the area must place it again as well.
    area->installEventFilter(this);
}

void PageMessage::show(const QObject* owner, const QString& text, std::function<void()> retry,
                       const QString& actionText, std::function<void()> action)
{
    // A page without a parent has no area to show in, and the call leaves the earlier owner and
    // actions as they were.
    if (!m_page->parentWidget())
        return;
    if (!m_frame)
        build();
    m_owner = owner;
    m_onRetry = std::move(retry);
    m_onAction = std::move(action);
    m_text->setText(text);
    m_retry->setVisible(bool(m_onRetry));
    m_action->setText(actionText);
    m_action->setVisible(bool(m_onAction));
    place();
    m_frame->show();
    m_frame->raise();
    // Only a view not already hidden is marked as ours to restore. A second show finds it hidden
    // and leaves the mark, so the view still comes back.
    if (m_covered && !m_covered->isHidden()) {
        m_covered->hide();
        m_coverHidden = true;
    }
}

void PageMessage::hide(const QObject* owner)
{
    if (m_frame && m_owner == owner) {
        m_frame->hide();
        uncover();
    }
}

void PageMessage::uncover()
{
    if (m_covered && m_coverHidden)
        m_covered->show();
    // Cleared so a repeated hide cannot show a view its owner has hidden since.
    m_coverHidden = false;
}

bool PageMessage::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::ParentChange) {
        if (watched == m_page || (m_frame && watched == m_frame->parentWidget()))
            place();
    }
    return QObject::eventFilter(watched, event);
}

void PageMessage::place()
{
    if (!m_frame)
        return;
    // Over the page's place, clipped to the area that shows it.
    const QWidget* area = m_frame->parentWidget();
    // A page of 1000 by 600 at the origin of an area of 800 by 500 gives a frame of 800 by 500.
    m_frame->setGeometry(m_page->geometry().intersected(area->rect()));
}

}  // namespace velmora
