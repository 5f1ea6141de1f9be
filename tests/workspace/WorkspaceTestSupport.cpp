/*
 * Builds the record-set XML that a scripted server sends to the workspace form, and sets up and
 * clears the surroundings of each test. The server's constructor hooks Answer into onCall, and
 * Answer tries scripted answers first, then ones computed from the server's own fields, then a
 * default result. The fixture puts message boxes, server and host paths in place before a form is
 * made. Choose, Idle and List use the Form pointer unchecked, so MakeForm or ShowForm has to run
 * before them.
 */
#include "WorkspaceTestSupport.h"

#include "Base_ListFrame.h"
#include "RecordSetXml.h"
#include "RecordsetBuilder.h"
#include "ServerCallWait.h"
#include "TAction.h"
#include "TActionList.h"
#include "Vqiniutils.h"
#include "vqComboBook.h"
#include "vqQuorvantelixForm.h"
#include "vqQuorvantelixFrame.h"

#include <QApplication>
#include <QCoreApplication>
#include <QRegularExpression>

QByteArray SwitchRecordsXml(const std::vector<SwitchRow>& rows)
{
    RecordsetBuilder builder;
    builder.AddField(QStringLiteral("l_id"), adInteger, 0, 0, 0, false);
    builder.AddField(QStringLiteral("l_ztbh"), adInteger);
    builder.AddField(QStringLiteral("d_qhrq"), adDate);
    builder.AddField(QStringLiteral("l_drzwwc"), adInteger);
    builder.AddField(QStringLiteral("l_lccpqhpzwc"), adInteger);
    builder.AddField(QStringLiteral("l_qhwc"), adInteger);
    builder.AddField(QStringLiteral("l_cxwc"), adInteger);
    builder.AddField(QStringLiteral("VC_MAKER"), adVarWChar, 0, 0, 32);
    builder.AddField(QStringLiteral("d_sjc"), adDate);
    // The nine values of a row stand in the order of the nine AddField calls above; a new field
    // needs its value at the same position. The last one is derived: floor drops the time of Day
    // and 0.75 sets 18:00, so 43800.375 becomes 43800.75. With no rows the answer still carries
    // its fields.
    for (const SwitchRow& r : rows)
        builder.AppendRow({Variant(r.Id), Variant(r.AccountSet), Variant::FromDateTime(r.Day), Variant(r.DayComplete),
                           Variant(r.VouchersDone), Variant(r.Switched), Variant(r.Undone), Variant(r.Maker),
                           Variant::FromDateTime(std::floor(r.Day) + 0.75)});
    return WriteRecordSetXmlBytes(*builder.Finish());
}

QByteArray ParamAnswerXml(const QString& value)
{
    RecordsetBuilder builder;
    builder.AddField(QStringLiteral("VC_CSZ"), adVarWChar, 0, 0, 255);
    builder.AppendRow({Variant(value)});
    return WriteRecordSetXmlBytes(*builder.Finish());
}

// An encryption table that lists no parameter.
QByteArray EncryptionTableXml()
{
    RecordsetBuilder builder;
    builder.AddField(QStringLiteral("VC_CSDM"), adVarWChar, 0, 0, 64);
    builder.AddField(QStringLiteral("L_JMFS"), adInteger);
    return WriteRecordSetXmlBytes(*builder.Finish());
}

// ---- WorkspaceServer

WorkspaceServer::WorkspaceServer()
{
    userId = 1;
    // 0.375 of a day is nine hours, so the server's clock stands at 09:00 on 2019-12-01.
    databaseDate = Dec01 + 0.375;
    dictionaries.insert(QStringLiteral("用户账套"),
                        {{QStringLiteral("12"), QStringLiteral("稳健增利一号基金")},
                         {QStringLiteral("13"), QStringLiteral("成长精选二号基金")}});
    dictionaries.insert(QStringLiteral("用户列表"),
                        {{QStringLiteral("1"), QStringLiteral("系统管理员")}, {QStringLiteral("2"), QStringLiteral("张会计")}});
    grants.insert(12, 7);
    grants.insert(13, 7);
    // The lambda keeps a bare this, so the server must stay at its address for as long as calls
    // can arrive.
    onCall = [this](const QString& method, const QString& request) { return Answer(method, request); };
}

namespace {

// Reads the first name="digits" in the request: FundID="12" gives 12. A missing or non-numeric
// attribute gives -1.
int AttributeInt(const QString& request, const QString& name)
{
    const QRegularExpression attribute(QStringLiteral("%1=\"(-?\\d+)\"").arg(name));
    const QRegularExpressionMatch m = attribute.match(request);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

// A scripted answer wins over everything below, even ListAnswer, and is used up by the call. With
// two answers scripted for the list method, its first two calls get those and the third is
// computed from Rows.
BusinessResult WorkspaceServer::Answer(const QString& method, const QString& request)
{
    auto scripted = Answers.find(method);
    if (scripted != Answers.end() && !scripted->empty()) {
        // Copied out before the erase, which destroys the front element.
        BusinessResult answer = scripted->front();
        scripted->erase(scripted->begin());
        return answer;
    }
    if (method == SwitchListMethod) {
        if (ListAnswer)
            return *ListAnswer;
        const int fund = AttributeInt(request, QStringLiteral("FundID"));
        std::vector<SwitchRow> rows;
        for (const SwitchRow& row : Rows)
            if (row.AccountSet == fund)
                rows.push_back(row);
        return {0, SwitchRecordsXml(rows), {}};
    }
    if (method == QLatin1String("Get_SysParam_Encrypt"))
        return {0, EncryptionTableXml(), {}};
    // An account set without an entry in SwitchDates still gets a one-row answer, with an empty
    // text.
    if (method == QLatin1String("Get_Account_SysParam"))
        return {0, ParamAnswerXml(SwitchDates.value(AttributeInt(request, QStringLiteral("FundID")))), {}};
    return {};
}

QStringList WorkspaceServer::MethodsCalled(const QString& prefix) const
{
    QStringList methods;
    for (const auto& [method, request] : calls)
        if (method.startsWith(prefix))
            methods.append(method);
    return methods;
}

QStringList WorkspaceServer::RequestsOf(const QString& method) const
{
    QStringList requests;
    for (const auto& [m, request] : calls)
        if (m == method)
            requests.append(request);
    return requests;
}

// ---- WorkspaceFixture

void WorkspaceFixture::SetUp()
{
    // A failure here skips the test body but TearDown still runs, so TearDown has to cope with
    // members that were never set.
    ASSERT_TRUE(Dir.isValid());
    BoxesInstalled = std::make_unique<TScopedMessageBoxService>(&Boxes);
    Server = std::make_unique<WorkspaceServer>();
    SetIniFilename(IniPath());
    SetHostExecutablePath(Dir.filePath(QStringLiteral("vqhost")));
}

void WorkspaceFixture::TearDown()
{
    // The form goes first because its destruction writes the ini, which needs the temporary file
    // name still set.
    FreeForm();
    Server.reset();
    SetIniFilename(QString());
    SetHostExecutablePath(QString());
    BoxesInstalled.reset();
}

TvqQuorvantelixForm* WorkspaceFixture::MakeForm()
{
    Form = new TvqQuorvantelixForm(Application());
    Form->resize(1049, 582);
    return Form;
}

TvqQuorvantelixForm* WorkspaceFixture::ShowForm()
{
    if (Form == nullptr)
        MakeForm();
    Form->show();
    QCoreApplication::processEvents();
    return Form;
}

void WorkspaceFixture::FreeForm()
{
    // Deleting a null pointer does nothing, and the reset lets TearDown call this again after a
    // test has freed the form itself.
    delete Form;
    Form = nullptr;
}

void WorkspaceFixture::Choose(const QString& accountSet)
{
    Form->cb_ztbh->SetValue(accountSet);
}

void WorkspaceFixture::Idle()
{
    Form->actlst1->UpdateActions();
}

TvqQuorvantelixFrame* WorkspaceFixture::List() const
{
    // Gives nullptr when the selected list is of another frame type.
    return qobject_cast<TvqQuorvantelixFrame*>(Form->SelectedList());
}

QString WorkspaceFixture::IniPath() const
{
    return Dir.filePath(QStringLiteral("vqhost.ini"));
}

QStringList WorkspaceFixture::BoxLines() const
{
    QStringList lines;
    for (const MessageBoxCall& call : Boxes.Calls())
        lines.append(call.ToString());
    return lines;
}

QWidget* ShownBusyIndicator()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String(BusyIndicatorName) && window->isVisible())
            return window;
    return nullptr;
}

bool BusyIndicatorExists()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String(BusyIndicatorName))
            return true;
    return false;
}
