/*
 * Turns a step number into its business method and its display name, and builds the request text
 * that the steps send.
 */
#include "SwitchSteps.h"

#include "vqDateUtils.h"

QString SwitchStepMethod(uint32_t step)
{
    switch (step) {
    case ssDayCompleteCheck: return QStringLiteral("LCCP_DRZWWC_JY");
    case ssDayCompleteRun: return QStringLiteral("LCCP_DRZWWC_ZX");
    case ssConfirmCheck: return QStringLiteral("LCCP_QRQH_JY");
    case ssConfirmRun: return QStringLiteral("LCCP_QRQH_ZX");
    case ssUndoCheck: return QStringLiteral("LCCP_CXQH_JY");
    case ssUndoRun: return QStringLiteral("LCCP_CXQH_ZX");
    default: return {};
    }
}

QString SwitchStepName(uint32_t step)
{
    QString action;
    switch (step) {
    case ssDayCompleteCheck:
    case ssDayCompleteRun: action = QStringLiteral("当日账务完成"); break;
    case ssConfirmCheck:
    case ssConfirmRun: action = QStringLiteral("确认切换"); break;
    case ssUndoCheck:
    case ssUndoRun: action = QStringLiteral("撤销切换"); break;
    // Returns before the suffix is added, so an unknown number gives no text instead of a bare
    // suffix.
    default: return {};
    }
    // Odd steps check, even steps carry out.
    return action + (step % 2 == 1 ? QStringLiteral("的校验") : QStringLiteral("的执行"));
}

// Each source character is replaced once in a single pass, so the ampersand of an entity just
// written is not escaped again: a&b becomes a&amp;b.
QString EscapeXmlAttribute(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&': out += QLatin1String("&amp;"); break;
        case u'<': out += QLatin1String("&lt;"); break;
        case u'>': out += QLatin1String("&gt;"); break;
        case u'"': out += QLatin1String("&quot;"); break;
        case u'\'': out += QLatin1String("&apos;"); break;
        default: out += c;
        }
    }
    return out;
}

QString SwitchRequestText(const QString& accountSet, double date)
{
    // The two-argument arg fills both places in one pass, so a "%2" inside the account set text is
    // not taken for a placeholder.
    return QStringLiteral("<Param l_ztbh=\"%1\" d_rq=\"%2\"/>")
        .arg(EscapeXmlAttribute(accountSet), QString::number(Trunc(date)));
}
