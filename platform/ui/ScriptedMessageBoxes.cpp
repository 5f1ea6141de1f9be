/*
 * Answers message boxes from a queue and logs each call, without opening a window.
 */
#include "ScriptedMessageBoxes.h"

QString MessageBoxCall::ToString() const
{
    // One arg() call fills all three places, so a "%2" inside the caption stays as it is.
    return QStringLiteral("%1|%2|0x%3").arg(Caption, Text, QString::number(Flags, 16));
}

void ScriptedMessageBoxes::QueueAnswer(int answer)
{
    FAnswers.push_back(answer);
}

int ScriptedMessageBoxes::Show(const QString& text, const QString& caption, int flags)
{
    int answer = MessageBoxLayout::OfFlags(flags).DefaultAnswer;
    if (!FAnswers.empty()) {
        // The queued answer is not checked against the box's buttons.
        answer = FAnswers.front();
        FAnswers.pop_front();
    }
    FCalls.push_back({caption, text, flags, answer});
    return answer;
}

const MessageBoxCall& ScriptedMessageBoxes::Last() const
{
    return FCalls.back();
}

void ScriptedMessageBoxes::Clear()
{
    FAnswers.clear();
    FCalls.clear();
}
