#pragma once

#include "PlatformTexts.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace quendrix {

// Every message box of the programs goes through here, so tests can read what
// was shown without a real modal loop.
class Messages {
public:
    enum class Kind { Info, Error };
    virtual ~Messages() = default;
    // A sentence of the system's own, in a box with OK.
    virtual void say(QWidget* parent, const QString& text) = 0;
    // The application's default error box with the platform's text.
    virtual void error(QWidget* parent, const QString& text) = 0;
    // A question with Yes and No; true for Yes.
    virtual bool ask(QWidget* parent, const QString& text) = 0;
};

// The boxes of one window, for logic that knows no window: the wiring binds
// them to the window they belong to. A bare Messages gives boxes of no
// window (tests, logic shown without one).
class BoundMessages {
public:
    BoundMessages(Messages& messages, QWidget* parent = nullptr)
        : m_messages(messages)
        , m_parent(parent)
    {
    }
    void say(const QString& text) const { m_messages.say(m_parent, text); }
    void error(const QString& text) const { m_messages.error(m_parent, text); }

private:
    Messages& m_messages;
    QWidget* m_parent;
};

// Records the texts instead of showing them; questions get the answer set.
class RecordedMessages : public Messages {
public:
    void say(QWidget*, const QString& text) override { m_said << text; }
    void error(QWidget*, const QString& text) override { m_errors << text; }
    bool ask(QWidget*, const QString& text) override
    {
        m_asked << text;
        return m_answer;
    }

    void setAnswer(bool yes) { m_answer = yes; }
    const QStringList& said() const { return m_said; }
    const QStringList& errors() const { return m_errors; }
    const QStringList& asked() const { return m_asked; }
    void clear()
    {
        m_said.clear();
        m_errors.clear();
        m_asked.clear();
    }

private:
    QStringList m_said;
    QStringList m_errors;
    QStringList m_asked;
    bool m_answer = false;
};

} // namespace quendrix
