#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {

// The client's question for a site's (or a proxy's) user name and password,
// over the window whose page asked. Modal to nothing: the window's title bar,
// hot keys, tray and exit question keep working while it is open.
class LoginQuestion : public QDialog {
    Q_OBJECT
public:
    // site: the host, with its port when not the scheme's default; realm: the
    // server's own words (shown as text, never markup); retry: the last
    // answer was refused.
    LoginQuestion(QWidget* window, const QString& site, const QString& realm, bool proxy, bool retry);
    ~LoginQuestion() override;

    QString user() const;
    QString password() const;
    // Shown over its window, raised and active, the keyboard in its first field.
    void present();

    QLineEdit* userField() const { return m_user; }
    QLineEdit* passwordField() const { return m_password; }
    QLabel* siteLine() const { return m_site; }
    QLabel* note() const { return m_note; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    QLabel* m_site = nullptr;
    QLabel* m_realm = nullptr;
    QLabel* m_note = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace velmora
