// "Quorvantelix_history": the audit trail of one account set, as a record set, with a line
// saying whether the trail holds as the answer's message.
#include "AuditTrail.h"
#include "BusinessMethods_p.h"
#include "RequestText.h"
#include "ServerDates.h"
#include "StoredText.h"
#include "TrailCheck.h"

#include "RecordsetBuilder.h"

#include <QDateTime>
#include <QTimeZone>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace vqserver {

namespace {

// Column positions of the answer.
enum HistoryColumn { Id, When, UserId, UserName, Step, SwitchDay, Code, Message, FlagsBefore, FlagsAfter };

void DeclareColumns(RecordsetBuilder& builder)
{
    builder.AddField(QStringLiteral("l_id"), adInteger, 0, 0, 0, false);
    builder.AddField(QStringLiteral("d_czsj"), adDate);
    builder.AddField(QStringLiteral("l_user"), adInteger);
    builder.AddField(QStringLiteral("vc_user"), adVarWChar);
    builder.AddField(QStringLiteral("vc_method"), adVarWChar);
    builder.AddField(QStringLiteral("d_qhrq"), adDate);
    builder.AddField(QStringLiteral("l_code"), adInteger);
    builder.AddField(QStringLiteral("vc_message"), adVarWChar);
    builder.AddField(QStringLiteral("l_before"), adInteger);
    builder.AddField(QStringLiteral("l_after"), adInteger);
}

// The four flags of a switch record as the trail keeps it ("l_drzwwc=1 l_lccpqhpzwc=0 ..."),
// one bit each in that order; nullopt when there was no record, FlagsUnreadable for a text
// that does not read as one.
constexpr int FlagsUnreadable = -1;

std::optional<int> FlagBits(const QString& recordText)
{
    if (recordText.isEmpty())
        return std::nullopt;
    static const QLatin1StringView Names[] = {QLatin1StringView("l_drzwwc="), QLatin1StringView("l_lccpqhpzwc="),
                                              QLatin1StringView("l_qhwc="), QLatin1StringView("l_cxwc=")};
    int bits = 0;
    QStringView rest(recordText);
    for (int bit = 0; bit < 4; ++bit) {
        const QLatin1StringView name = Names[bit];
        // "name=0" or "name=1", then a blank or the end.
        if (!rest.startsWith(name) || rest.size() < name.size() + 1)
            return FlagsUnreadable;
        const QChar value = rest[name.size()];
        rest = rest.sliced(name.size() + 1);
        if ((value != u'0' && value != u'1') || (!rest.isEmpty() && rest.front() != u' '))
            return FlagsUnreadable;
        if (value == u'1')
            bits |= 1 << bit;
        if (!rest.isEmpty())
            rest = rest.sliced(1);
    }
    return bits;
}

// The trail's times (ISO 8601 in UTC, "2019-12-01T09:12:00.000Z") as local day numbers, the
// form of every date and time the server answers. The distance to UTC is looked up once for
// each stretch of the trail in which it holds, so that a long trail costs a parse a row.
class LocalTimes {
public:
    std::optional<double> DayNumber(const QString& when)
    {
        const std::optional<UtcMoment> utc = ParseUtc(when);
        if (!utc)
            return std::nullopt;
        const int64_t moment = (utc->julianDay - UnixDayZero) * 86400000 + utc->msecs;
        if (moment < FHoldsFrom || moment >= FHoldsUntil)
            LearnOffset(utc->DateTime(), moment);
        const double day = static_cast<double>(utc->julianDay - OleDayZero) + utc->msecs / 86400000.0;
        // Day numbers before day 0 count their fraction the other way: left to the data layer.
        if (day < 1)
            return OleDate::FromDateTime(utc->DateTime().toLocalTime());
        const double local = day + FOffsetDays;
        if (!(local >= OleDate::FirstDay && local < OleDate::LastDay + 1))
            return std::nullopt;
        return local;
    }

private:
    static constexpr int64_t OleDayZero = 2415019;   // the Julian day of 1899-12-30

    // A moment in UTC: its Julian day and the milliseconds since that day's start.
    struct UtcMoment {
        int64_t julianDay = 0;
        int msecs = 0;

        QDateTime DateTime() const
        {
            return QDateTime(QDate::fromJulianDay(julianDay), QTime::fromMSecsSinceStartOfDay(msecs), Qt::UTC);
        }
    };

    // The trail's own form is read digit by digit (a parse a row would cost more than the rest
    // of the row); any other ISO 8601 text goes through Qt.
    static std::optional<UtcMoment> ParseUtc(const QString& when)
    {
        if (const std::optional<UtcMoment> exact = ParseTrailForm(when))
            return exact;
        QDateTime parsed = QDateTime::fromString(when, Qt::ISODateWithMs);
        if (!parsed.isValid())
            return std::nullopt;
        parsed = parsed.toUTC();
        return UtcMoment{parsed.date().toJulianDay(), parsed.time().msecsSinceStartOfDay()};
    }

    // "yyyy-MM-ddTHH:mm:ss.zzzZ"
    static std::optional<UtcMoment> ParseTrailForm(QStringView text)
    {
        static constexpr char16_t Form[] = u"0000-00-00T00:00:00.000Z";
        if (text.size() != qsizetype(std::size(Form) - 1))
            return std::nullopt;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const bool digit = Form[i] == u'0';
            if (digit ? text[i] < u'0' || text[i] > u'9' : text[i] != QChar(Form[i]))
                return std::nullopt;
        }
        const auto number = [&](qsizetype at, qsizetype length) {
            int value = 0;
            for (qsizetype i = at; i < at + length; ++i)
                value = value * 10 + (text[i].unicode() - u'0');
            return value;
        };
        const QDate date(number(0, 4), number(5, 2), number(8, 2));
        const QTime time(number(11, 2), number(14, 2), number(17, 2), number(20, 3));
        if (!date.isValid() || !time.isValid())
            return std::nullopt;
        return UtcMoment{date.toJulianDay(), time.msecsSinceStartOfDay()};
    }

    // The distance to UTC at `utc` (`moment`, in milliseconds since 1970), and how long it
    // holds: between the local zone's transitions around it when the zone agrees with the local
    // time, else the hour it falls in.
    void LearnOffset(const QDateTime& utc, int64_t moment)
    {
        const int offset = utc.toLocalTime().offsetFromUtc();
        FOffsetDays = offset / 86400.0;
        constexpr int64_t Hour = 3600000;
        FHoldsFrom = moment - (moment % Hour + Hour) % Hour;
        FHoldsUntil = FHoldsFrom + Hour;
        const QTimeZone zone = QTimeZone::systemTimeZone();
        if (!zone.isValid() || zone.offsetFromUtc(utc) != offset)
            return;
        if (!zone.hasTransitions()) {
            // A zone without daylight time that names no transitions keeps one distance.
            if (zone.hasDaylightTime())
                return;
            FHoldsFrom = std::numeric_limits<int64_t>::min();
            FHoldsUntil = std::numeric_limits<int64_t>::max();
            return;
        }
        const QTimeZone::OffsetData previous = zone.previousTransition(utc.addMSecs(1));
        const QTimeZone::OffsetData next = zone.nextTransition(utc);
        FHoldsFrom = previous.atUtc.isValid() ? previous.atUtc.toMSecsSinceEpoch() : std::numeric_limits<int64_t>::min();
        FHoldsUntil = next.atUtc.isValid() ? next.atUtc.toMSecsSinceEpoch() : std::numeric_limits<int64_t>::max();
    }

    static constexpr int64_t UnixDayZero = 2440588;   // the Julian day of 1970-01-01

    int64_t FHoldsFrom = 0;
    int64_t FHoldsUntil = 0;   // empty: nothing learnt yet
    double FOffsetDays = 0;
};

// A stored text as the answer can carry it: what XML cannot carry shows as U+FFFD, so that a
// damaged row is still seen rather than hiding the trail.
QString Carriable(QString text)
{
    for (qsizetype bad = StoredText::FirstUncarriable(text); bad >= 0; bad = StoredText::FirstUncarriable(text))
        text[bad] = QChar::ReplacementCharacter;
    return text;
}

// The names of the few users a trail names, each read once.
class UserNames {
public:
    explicit UserNames(Directory& directory) : FDirectory(directory) {}

    Variant Name(int64_t userId)
    {
        for (const auto& [known, name] : FNames)
            if (known == userId)
                return name;
        const std::optional<QString> name = FDirectory.UserName(userId);
        FNames.emplace_back(userId, name ? Variant(Carriable(*name)) : Variant::Null());
        return FNames.back().second;
    }

private:
    Directory& FDirectory;
    std::vector<std::pair<int64_t, Variant>> FNames;
};

// The days (local, whole) of the steps the request asks for; both bounds are optional.
struct DayRange {
    int64_t first = OleDate::FirstDay;
    int64_t last = OleDate::LastDay;

    bool Contains(const std::optional<double>& moment) const
    {
        if (!moment)
            return first == OleDate::FirstDay && last == OleDate::LastDay;
        const double day = std::floor(*moment);
        return day >= static_cast<double>(first) && day <= static_cast<double>(last);
    }
};

DayRange ReadRange(const RequestText& request)
{
    DayRange range;
    if (request.Has("DateFrom"))
        range.first = request.Integer("DateFrom", OleDate::FirstDay, OleDate::LastDay);
    if (request.Has("DateTo"))
        range.last = request.Integer("DateTo", OleDate::FirstDay, OleDate::LastDay);
    if (range.first > range.last)
        Refuse(ReplyCode::BadRequest, QStringLiteral("请求中的起始日期 DateFrom 晚于截止日期 DateTo"));
    return range;
}

} // namespace

void ListTrail(MethodContext& context)
{
    const RequestText request(context.request, "Params");
    const int64_t accountSetId = request.Integer("FundID", 1, std::numeric_limits<int32_t>::max());
    const DayRange range = ReadRange(request);
    context.directory.RequireVisible(context.userId, accountSetId);

    AuditTrail trail(context.db);
    RecordsetBuilder builder;
    DeclareColumns(builder);
    LocalTimes times;
    UserNames users(context.directory);
    // One row of values, refilled for every row of the trail.
    std::vector<Variant> row(FlagsAfter + 1);
    std::optional<QString> lastMethod;
    std::optional<QString> lastMessage;
    // The rows are listed while the check reads them.
    const TrailCheck check = CheckTrail(trail, accountSetId, [&](const AuditRow& step) {
        const std::optional<double> when = times.DayNumber(step.when);
        if (!range.Contains(when))
            return;
        row[Id] = Variant(step.id);
        row[When] = when ? Variant::FromDateTime(*when) : Variant::Null();
        row[UserId] = Variant(step.userId);
        row[UserName] = users.Name(step.userId);
        // Most steps are a few methods answering the same few messages.
        if (lastMethod != step.method) {
            lastMethod = step.method;
            row[Step] = Variant(Carriable(step.method));
        }
        row[SwitchDay] = step.day ? Variant::FromDateTime(static_cast<double>(*step.day)) : Variant::Null();
        row[Code] = Variant(static_cast<int64_t>(step.code));
        if (lastMessage != step.message) {
            lastMessage = step.message;
            row[Message] = Variant(Carriable(step.message));
        }
        const std::optional<int> before = FlagBits(step.before);
        // A check leaves the record as it found it.
        const std::optional<int> after = step.after == step.before ? before : FlagBits(step.after);
        row[FlagsBefore] = before ? Variant(static_cast<int64_t>(*before)) : Variant::Null();
        row[FlagsAfter] = after ? Variant(static_cast<int64_t>(*after)) : Variant::Null();
        builder.AppendRow(row);
    });
    context.reply.records = builder.Finish();
    context.reply.message = TrailCheckLine(check);
}

} // namespace vqserver
