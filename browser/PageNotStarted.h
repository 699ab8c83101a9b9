#pragma once

#include "browser/PageEngine.h"

namespace velmora {

// The page's place when the engine cannot run pages safely on this system:
// nothing loads and nothing runs, and no page process is ever started.
class PageNotStarted final : public PageEngine {
public:
    explicit PageNotStarted(QWidget* parent);
    ~PageNotStarted() override;

    QWidget* widget() const override { return m_widget; }
    // Nothing to trade: neither runs a page.
    void exchangePlaces(PageEngine&) override {}
    void focusPage() override {}
    void load(const QUrl&, const QList<HttpHeader>&) override {}
    void loadDocument(const QString&, const QString&) override {}
    void stop() override {}
    // The script never runs, so nothing answers it.
    void runScript(const QString&, ScriptWorld, std::function<void(const QVariant&)>) override {}
    QString title() const override { return {}; }
    int answerStatus() const override { return 0; }
    void readAnswerBody(std::function<void(bool hasBody)> done) override { done(false); }
    void endPageProcess() override {}
    qint64 pageProcessId() const override { return 0; }
    bool hasPageProcess() const override { return false; }
    bool pageAnswers() const override { return true; }
    void allowPowers(bool) override {}

private:
    QWidget* m_widget;
};

// What the player reads in the page's place when the engine's sandbox cannot start.
QString sandboxFailureMessage();

}  // namespace velmora
