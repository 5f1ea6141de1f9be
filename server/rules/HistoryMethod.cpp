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
#include <string>
#include <string_view>
#include <unordered_map>
#include <limits>
#include <utility>
#include <vector>

namespace vqserver {

namespace {

QString Text(std::string_view bytes)
{
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Rows of a chunk of the answer, for a caller that takes it in chunks.
constexpr int ChunkRows = 4096;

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

std::optional<int> FlagBits(std::string_view recordText)
{
    if (recordText.empty())
        return std::nullopt;
    static constexpr std::string_view Names[] = {"l_drzwwc=", "l_lccpqhpzwc=", "l_qhwc=", "l_cxwc="};
    int bits = 0;
    std::string_view rest = recordText;
    for (int bit = 0; bit < 4; ++bit) {
        const std::string_view name = Names[bit];
        // "name=0" or "name=1", then a blank or the end.
        if (!rest.starts_with(name) || rest.size() < name.size() + 1)
            return FlagsUnreadable;
        const char value = rest[name.size()];
        rest.remove_prefix(name.size() + 1);
        if ((value != '0' && value != '1') || (!rest.empty() && rest.front() != ' '))
            return FlagsUnreadable;
        if (value == '1')
            bits |= 1 << bit;
        if (!rest.empty())
            rest.remove_prefix(1);
    }
    return bits;
}

// The trail's times (ISO 8601 in UTC, "2019-12-01T09:12:00.000Z") as local day numbers, the
// form of every date and time the server answers. The distance to UTC is looked up once for
// each stretch of the trail in which it holds, so that a long trail costs a parse a row.
class LocalTimes {
public:
    std::optional<double> DayNumber(std::string_view when)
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
    static std::optional<UtcMoment> ParseUtc(std::string_view when)
    {
        if (const std::optional<UtcMoment> exact = ParseTrailForm(when))
            return exact;
        QDateTime parsed = QDateTime::fromString(Text(when), Qt::ISODateWithMs);
        if (!parsed.isValid())
            return std::nullopt;
        parsed = parsed.toUTC();
        return UtcMoment{parsed.date().toJulianDay(), parsed.time().msecsSinceStartOfDay()};
    }

    // "yyyy-MM-ddTHH:mm:ss.zzzZ"
    static std::optional<UtcMoment> ParseTrailForm(std::string_view text)
    {
        static constexpr std::string_view Form = "0000-00-00T00:00:00.000Z";
        if (text.size() != Form.size())
            return std::nullopt;
        for (size_t i = 0; i < text.size(); ++i) {
            const bool digit = Form[i] == '0';
            if (digit ? text[i] < '0' || text[i] > '9' : text[i] != Form[i])
                return std::nullopt;
        }
        const auto number = [&](size_t at, size_t length) {
            int value = 0;
            for (size_t i = at; i < at + length; ++i)
                value = value * 10 + (text[i] - '0');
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

// The texts of a column that takes few distinct values (the steps' methods and messages): the
// last few are kept, so that a text is made once, not once a row.
class RecentTexts {
public:
    const QString& Of(std::string_view bytes)
    {
        for (const auto& [known, text] : FKnown)
            if (known == bytes)
                return text;
        if (FKnown.size() == Kept)
            FKnown.erase(FKnown.begin());
        FKnown.emplace_back(std::string(bytes), Carriable(Text(bytes)));
        return FKnown.back().second;
    }

private:
    static constexpr size_t Kept = 16;
    std::vector<std::pair<std::string, QString>> FKnown;
};

// The names of the users, read once before the trail: the rows are listed on a thread that
// does not use the database.
class UserNames {
public:
    explicit UserNames(Directory& directory)
    {
        for (const DirectoryItem& user : directory.Dictionary(QStringLiteral("用户列表"), 0))
            FNames.emplace(user.code.toLongLong(), Carriable(user.caption));
    }

    // Null for a user who is no more.
    const QString* Name(int64_t userId) const
    {
        const auto known = FNames.find(userId);
        return known == FNames.end() ? nullptr : &known->second;
    }

private:
    std::unordered_map<int64_t, QString> FNames;
};

void PutDateOrNull(RecordsetBuilder& builder, const std::optional<double>& day)
{
    if (day)
        builder.PutDate(*day);
    else
        builder.PutNull();
}

void PutTextOrNull(RecordsetBuilder& builder, const QString* text)
{
    if (text)
        builder.PutText(*text);
    else
        builder.PutNull();
}

void PutIntegerOrNull(RecordsetBuilder& builder, const std::optional<int>& value)
{
    if (value)
        builder.PutInteger(*value);
    else
        builder.PutNull();
}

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
    // Most steps are a few methods answering the same few messages.
    RecentTexts methods;
    RecentTexts messages;
    // The rows are listed on a thread of their own while the checks look at them on another.
    const TrailCheck check = CheckTrail(trail, context.db, accountSetId, [&](const AuditRowBytes& step) {
        const std::optional<double> when = times.DayNumber(step.when);
        if (!range.Contains(when))
            return;
        // In the order of the columns.
        builder.PutInteger(step.id);
        PutDateOrNull(builder, when);
        builder.PutInteger(step.userId);
        PutTextOrNull(builder, users.Name(step.userId));
        builder.PutText(methods.Of(step.method));
        PutDateOrNull(builder, step.day ? std::optional<double>(static_cast<double>(*step.day)) : std::nullopt);
        builder.PutInteger(step.code);
        builder.PutText(messages.Of(step.message));
        const std::optional<int> before = FlagBits(step.before);
        // A check leaves the record as it found it.
        const std::optional<int> after = step.after == step.before ? before : FlagBits(step.after);
        PutIntegerOrNull(builder, before);
        PutIntegerOrNull(builder, after);
        builder.EndPutRow();
        // A caller that takes chunks writes and reads each one while the next is listed.
        if (context.chunks && builder.RowCount() >= ChunkRows) {
            context.chunks->Take(builder.Finish());
            DeclareColumns(builder);
        }
    });
    if (context.chunks)
        context.chunks->Take(builder.Finish());
    else
        context.reply.records = builder.Finish();
    context.reply.message = TrailCheckLine(check);
}

} // namespace vqserver
