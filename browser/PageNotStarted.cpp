/*
 * Fills the page's place with a plain black widget and supplies the text for a sandbox that cannot
 * start.
 */
#include "browser/PageNotStarted.h"

#include <QPalette>
#include <QWidget>

namespace velmora {

PageNotStarted::PageNotStarted(QWidget* parent) : m_widget(new QWidget(parent))
{
    // A child widget paints no background of its own unless told to.
    m_widget->setAutoFillBackground(true);
    QPalette palette = m_widget->palette();
    palette.setColor(QPalette::Window, Qt::black);
    m_widget->setPalette(palette);
}

PageNotStarted::~PageNotStarted()
{
    delete m_widget;
}

QString sandboxFailureMessage()
{
    return QStringLiteral(
        "浏览器的安全沙箱无法在本系统上启动，为了安全，页面不会打开。\n"
        "请安装 bubblewrap，并允许普通用户使用用户命名空间（user namespaces）；\n"
        "在容器中运行时，请让容器允许用户命名空间。\n"
        "改好后请重新启动本程序。");
}

}  // namespace velmora
