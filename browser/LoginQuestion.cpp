#include "browser/LoginQuestion.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {
namespace {

constexpr int kTextWidth = 320;

// A server's words in one line of the dialog: plain text, cut when too long.
QLabel* plainLine(QWidget* parent, const QString& text, Qt::TextElideMode mode, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setText(label->fontMetrics().elidedText(text.simplified(), mode, kTextWidth));
    return label;
}

}  // namespace

LoginQuestion::LoginQuestion(QWidget* window, const QString& site, const QString& realm, bool proxy, bool retry)
    // A title and a close button alone: a question is neither minimised nor maximised.
    : QDialog(window, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("LoginQuestion"));
    setWindowTitle(QStringLiteral("需要登录"));
    setWindowModality(Qt::NonModal);
    auto* layout = new QVBoxLayout(this);
    m_site = plainLine(
        this,
        (proxy ? QStringLiteral("代理服务器 %1 要求输入用户名和密码") : QStringLiteral("网站 %1 要求输入用户名和密码"))
            .arg(site),
        Qt::ElideMiddle, "LoginSite");
    layout->addWidget(m_site);
    m_realm = plainLine(this, QStringLiteral("提示：") + realm, Qt::ElideRight, "LoginRealm");
    m_realm->setVisible(!realm.trimmed().isEmpty());
    layout->addWidget(m_realm);
    m_note = new QLabel(QStringLiteral("用户名或密码不正确，请重新输入。"), this);
    m_note->setObjectName(QStringLiteral("LoginNote"));
    m_note->setStyleSheet(QStringLiteral("color: #b00000;"));
    m_note->setVisible(retry);
    layout->addWidget(m_note);

    auto* form = new QFormLayout;
    m_user = new QLineEdit(this);
    m_user->setObjectName(QStringLiteral("LoginUser"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("LoginPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("用户名"), m_user);
    form->addRow(QStringLiteral("密码"), m_password);
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    m_cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    m_ok->setDefault(true);  // Enter in either field answers
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    setTabOrder(m_user, m_password);
    setTabOrder(m_password, m_ok);
    setTabOrder(m_ok, m_cancel);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

LoginQuestion::~LoginQuestion()
{
    // What was typed goes with the dialog, not into freed memory the next one reuses.
    m_password->clear();
    m_user->clear();
}

QString LoginQuestion::user() const
{
    return m_user->text();
}

QString LoginQuestion::password() const
{
    return m_password->text();
}

void LoginQuestion::present()
{
    m_user->setFocus(Qt::OtherFocusReason);
    adjustSize();  // its final size before the window system centres it over its window
    show();
    raise();
    activateWindow();
}

}  // namespace velmora
