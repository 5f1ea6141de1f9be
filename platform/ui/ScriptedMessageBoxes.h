// ScriptedMessageBoxes: the message-box service of tests; records every box and answers
// from a queue of scripted answers.
#pragma once

#include "MessageBoxService.h"
#include "UiExport.h"

#include <QString>
#include <deque>
#include <vector>

// One box that was shown, and what it was answered.
struct VQ_UI_EXPORT MessageBoxCall {
    QString Caption;
    QString Text;
    int Flags = 0;
    int Answer = 0;

    // "caption|text|0x121" — one line that a test can compare as a whole.
    QString ToString() const;
};

class VQ_UI_EXPORT ScriptedMessageBoxes : public IMessageBoxService {
public:
    // The next box is answered with this (IDOK, IDCANCEL, ...). Without a queued answer a
    // box is answered with its default button, as if the user pressed Enter.
    void QueueAnswer(int answer);
    int Show(const QString& text, const QString& caption, int flags) override;

    const std::vector<MessageBoxCall>& Calls() const { return FCalls; }
    int Count() const { return static_cast<int>(FCalls.size()); }
    const MessageBoxCall& Last() const;   // requires Count() > 0
    void Clear();                         // forgets the calls and the queued answers

private:
    std::deque<int> FAnswers;
    std::vector<MessageBoxCall> FCalls;
};
