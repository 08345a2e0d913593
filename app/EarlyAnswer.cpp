#include "app/EarlyAnswer.h"

#include "app/CommandLineOptions.h"
#include "app/DisplayCheck.h"

#include <QLocale>
#include <QTranslator>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const QString LanguagePath = u":/data/languages/"_s;
// The catalogue context of the command line's texts (the application object's).
constexpr char TranslationContext[] = "App";

// The texts of the language the application would install: the forced one, else the
// system's, else English (the same choice and fallback as the application's translators).
class HelpLanguage {
public:
    HelpLanguage() {
        const QString forced = qEnvironmentVariable("TAVREL_FORCE_LANGUAGE");
        const QLocale wanted = forced.isEmpty() ? QLocale(QLocale::system().name()) : QLocale(forced);
        // A language without a catalogue leaves its texts to the English one.
        if (m_wanted.load(wanted.name(), LanguagePath))
            m_loaded << &m_wanted;
        if (m_english.load(QLocale(QLocale::English).name(), LanguagePath))
            m_loaded << &m_english;
    }

    QString text(const char *id) const {
        for (const QTranslator *translator : m_loaded) {
            const QString text = translator->translate(TranslationContext, id);
            if (!text.isEmpty())
                return text;
        }
        return QString::fromUtf8(id);
    }

private:
    QTranslator m_wanted;
    QTranslator m_english;
    QList<const QTranslator *> m_loaded;
};

void print(FILE *stream, const QString &text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

std::optional<int> EarlyAnswer::answer(int argc, char **argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const QString program = arguments.value(0);
    const QString name = CommandLineOptions::applicationName(CommandLineOptions::testInstanceId(arguments));

    QCommandLineParser parser;
    const HelpLanguage language;
    CommandLineOptions::addTo(parser, [&language](const char *id) { return language.text(id); });
    const bool parsed = parser.parse(arguments);
    if (parsed && parser.isSet(u"help"_s)) {
        print(stdout, CommandLineOptions::helpText(parser, program));
        return EXIT_SUCCESS;
    }
    if (parsed && parser.isSet(u"version"_s)) {
        print(stdout, name + u' ' + QStringLiteral(RURU_VERSION) + u'\n');
        return EXIT_SUCCESS;
    }
    if (DisplayCheck::available(arguments))
        return std::nullopt;
    // Without a display Qt's own options could not have been meant: a refusal is the user's to
    // mend first.
    if (!parsed) {
        print(stderr, name + u": "_s + parser.errorText() + u'\n');
        return EXIT_FAILURE;
    }
    std::fputs(DisplayCheck::noDisplayMessage(name).constData(), stderr);
    std::fflush(stderr);
    return DisplayCheck::NoDisplayExitCode;
}
