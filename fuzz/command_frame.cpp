// Messages from any process of the session bus to the running instance: only a whole frame a
// later start would send is taken, and what it carries runs as that start's command line could.
// The input is the message as the bus delivers it.
#include "app/CommandFrame.h"
#include "app/CommandPlan.h"
#include "fuzz/FuzzCheck.h"
#include "sdk/Address.h"

#include <QtEndian>

namespace {

// The texts a later start hands over for the arguments it was given: one word as typed (the
// command word decides nothing for a single argument).
QStringList commandLineTexts(const QString &text) {
    return CommandFrame::commandTexts({text}, [](const QString &word) {
        return CommandPlan::grammar().count(word.section(QLatin1Char(' '), 0, 0).toLower()) > 0;
    });
}

void checkPlan(const QString &text) {
    CommandPlan::AddressReader reader;
    reader.create = [](const QString &address) { return tavrel::Address::parse(address.toStdString()); };
    reader.interpret = [](const QString &address) {
        const auto made = tavrel::Address::parse(address.toStdString());
        return made ? made : tavrel::Address::parse("sip:" + address.toStdString());
    };
    const CommandPlan::Plan plan = CommandPlan::read(text, reader);
    for (const CommandPlan::Step &step : plan.steps) {
        FUZZ_CHECK(CommandPlan::grammar().count(step.word) == 1, "every step is a command of the grammar");
        if (plan.fromLink)
            FUZZ_CHECK(step.word == QStringLiteral("show") || step.word == QStringLiteral("call"),
                       "a link from the bus only shows the window or dials");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray message(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QString> text = CommandFrame::decode(message);
    if (text) {
        // Exactly the frame a later start sends for that text: nothing more, nothing cut.
        FUZZ_CHECK(CommandFrame::encode(*text) == message, "a frame taken is the one a start would send");
        FUZZ_CHECK(!text->isEmpty() && CommandFrame::isPrintable(*text), "a command text is printable");
        FUZZ_CHECK(text->toUtf8().size() <= CommandFrame::MaxTextBytes, "a command text is bounded");
        FUZZ_CHECK(commandLineTexts(*text) == QStringList{*text}, "the local command line could hand over the same text");
        FUZZ_CHECK(!CommandFrame::decode(message.chopped(1)) && !CommandFrame::decode(message + ' '),
                   "a cut or padded frame is refused");
        checkPlan(*text);
    }

    // The other way: any printable text a start hands over is taken back unchanged.
    const QString typed = fuzz::textOf(data, size);
    const QByteArray frame = CommandFrame::encode(typed);
    if (!frame.isEmpty()) {
        FUZZ_CHECK(CommandFrame::decode(frame) == typed, "a text a start sends is taken as it was");
        FUZZ_CHECK(qFromBigEndian<quint32>(frame.constData() + 4) == quint32(frame.size() - 8),
                   "a frame says how long its text is");
    } else {
        FUZZ_CHECK(typed.isEmpty() || !CommandFrame::isPrintable(typed) ||
                       typed.toUtf8().size() > CommandFrame::MaxTextBytes,
                   "only an empty, long or unprintable text has no frame");
    }
    return 0;
}
