// Fuzz target: the look field of a list frame. The bytes are split at 0xFF into up to four
// texts (UTF-8), given one after another to SetLookField of one frame. After each: the stored
// text and the split names agree (the names are what the frame's delimited-text reader makes
// of the stored text), neither holds a ";" or "|" any more, the key-field list that Locate
// gets names the same fields, and giving the stored text again changes nothing. Names that
// need no quoting, joined with ",", give a fresh frame the same stored text and names.
#include "FuzzSupport.h"

#include "Base_ListFrame.h"
#include "DelimitedText.h"

#include <QStringList>

#include <cstdint>

namespace {

constexpr int MaxTexts = 4;

TBaseListFrame* Frame()
{
    static TBaseListFrame* frame = new TBaseListFrame();
    return frame;
}

TBaseListFrame* FreshFrame()
{
    static TBaseListFrame* frame = new TBaseListFrame();
    frame->SetLookField(QString());
    return frame;
}

// A name that reads back as itself from a ","-separated list.
bool NeedsNoQuoting(const QString& name)
{
    if (name.isEmpty() || name.startsWith(u'"'))
        return false;
    for (QChar c : name)
        if (c.unicode() <= 32 || c == u',')
            return false;
    return true;
}

void CheckAgreement(TBaseListFrame* frame)
{
    const QString stored = frame->LookField();
    const QStringList names = frame->LookFields();
    FUZZ_CHECK(!stored.contains(u';') && !stored.contains(u'|'), "the stored text is separated by commas only");
    if (stored.isEmpty())
        FUZZ_CHECK(names.isEmpty(), "an empty look field has no names");
    else
        FUZZ_CHECK(names == ReadDelimitedText(stored, u','), "the names are the stored text split at commas");
    for (const QString& name : names)
        FUZZ_CHECK(!name.contains(u';') && !name.contains(u'|'), "no name holds a separator of the given text");
    if (!names.isEmpty())
        FUZZ_CHECK(frame->LocateKeyFields().split(u';') == names, "Locate gets the same fields");

    frame->SetLookField(stored);
    FUZZ_CHECK(frame->LookField() == stored && frame->LookFields() == names, "giving the stored text again changes nothing");
}

void CheckNamesReadBack(const QStringList& names)
{
    if (names.isEmpty())
        return;
    for (const QString& name : names)
        if (!NeedsNoQuoting(name))
            return;
    const QString joined = names.join(u',');
    TBaseListFrame* fresh = FreshFrame();
    fresh->SetLookField(joined);
    FUZZ_CHECK(fresh->LookField() == joined, "plain names joined with commas are stored as given");
    FUZZ_CHECK(fresh->LookFields() == names, "plain names joined with commas read back as the same names");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::EnsureApplication();
    Frame();
    FreshFrame();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::EnsureApplication();
    TBaseListFrame* frame = Frame();
    frame->SetLookField(QString());
    CheckAgreement(frame);

    size_t start = 0;
    for (int n = 0; n < MaxTexts && start <= size; ++n) {
        size_t end = start;
        while (end < size && data[end] != 0xFF)
            ++end;
        frame->SetLookField(fuzz::Utf8Text(data + start, end - start));
        CheckAgreement(frame);
        CheckNamesReadBack(frame->LookFields());
        start = end + 1;
    }
    fuzz::DeliverPostedEvents();
    return 0;
}
