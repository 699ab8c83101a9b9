#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The cache cleaner: clears the browser's cache and the Flash cache once the
// user has typed the confirmation word, and lists each finished step. It is
// hidden, never destroyed, when closed, so its whole state (check marks,
// typed text, button state, lines) survives to the next showing.
//
// Components, by the names the form data uses:
//   CheckBox1   clear the browser's cache       CheckBox2   clear the Flash cache
//   Label1      the warning                     Label2      what to type ("YES")
//   Edit1       the confirmation word           Button1     start the clean
//   ListBox1    one line per finished step
class TForm3 : public QDialog {
    Q_OBJECT
public:
    // owner: the game window, so the dialog stays above it.
    explicit TForm3(QWidget* owner = nullptr);
    ~TForm3() override;

    QCheckBox* CheckBox2 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* Button1 = nullptr;
    QListWidget* ListBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;

    // Enables Button1 exactly while Edit1 holds the confirmation word.
    void Edit1Change(QObject* Sender);
    // Runs the clean for the checked boxes and appends a line per step.
    void Button1Click(QObject* Sender);

    // Each returns whether its step was done: the cache is gone, as far as
    // can be seen. A step that failed or cannot be confirmed returns false.
    bool ClearUrlCache();
    bool ClearFlashCache();

    // What the two clean steps do. By default ClearUrlCacheImpl clears the
    // system URL cache and then the engine's HTTP cache, waiting until the
    // engine's entries are gone from disk; ClearFlashCacheImpl clears the
    // Flash player's cache. Replaceable so the dialog can be driven without
    // touching real caches.
    std::function<bool()> ClearUrlCacheImpl;
    std::function<bool()> ClearFlashCacheImpl;

private:
    bool FCleaning = false;
};
