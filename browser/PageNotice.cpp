/*
 * Shows a passing line of text at a browser's bottom left, with a label and timer that are made on
 * the first notice and later found again by their object names.
 */
#include "browser/PageNotice.h"

#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace velmora {
namespace {

constexpr int kShownMs = 8000;
constexpr int kMargin = 12;

QLabel* noticeOf(QWidget* browser)
{
    if (auto* label = browser->findChild<QLabel*>(QStringLiteral("PageNotice"), Qt::FindDirectChildrenOnly))
        return label;
    auto* label = new QLabel(browser);
    label->setObjectName(QStringLiteral("PageNotice"));
    // The page is a native window of the engine's: only a native window stacks above it.
    label->setAttribute(Qt::WA_NativeWindow);
    label->setTextFormat(Qt::PlainText);  // file names come from pages
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral(
        "QLabel { background: rgba(32, 32, 32, 220); color: white; padding: 6px 10px; border-radius: 4px; }"));
    auto* timer = new QTimer(label);
    timer->setObjectName(QStringLiteral("PageNoticeTimer"));
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, label, &QWidget::hide);
    return label;
}

}  // namespace

void showPageNotice(QWidget* browser, const QString& text)
{
    if (!browser)
        return;
    QLabel* label = noticeOf(browser);
    label->setText(text);
    // A browser 500 wide gives 476, one 1000 wide stops at 640, and a very narrow one still gets
    // 120. The width is fixed before adjustSize, which then finds the height of the wrapped text.
    const int width = qMax(120, browser->width() - 2 * kMargin);
    label->setFixedWidth(qMin(width, 640));
    label->adjustSize();
    label->move(kMargin, qMax(0, browser->height() - label->height() - kMargin));
    label->raise();
    label->show();
    // Starting a running timer restarts it, so a newer notice gets its full time.
    label->findChild<QTimer*>(QStringLiteral("PageNoticeTimer"))->start(kShownMs);
}

}  // namespace velmora
