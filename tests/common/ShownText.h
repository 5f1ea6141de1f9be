#pragma once
// The text a tool tip shows: Qt renders a text that looks like markup as rich text.
#include <QString>
#include <QTextDocument>

inline QString ShownText(const QString& toolTip)
{
    if (!Qt::mightBeRichText(toolTip))
        return toolTip;
    QTextDocument document;
    document.setHtml(toolTip);
    return document.toPlainText();
}
