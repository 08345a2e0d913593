// The facade's file kinds, mail links, capture folder and country names: members of Utils beside
// Utils.cpp.
#include "Utils.h"

#include "tool/IFacadePort.h"
#include "tool/paths/Paths.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QMimeDatabase>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {
// Sorts files into kinds by MIME type, builds and opens mail links, gives the capture folder's
// path and names countries. The kind tests go through mimeName, which looks at the file's name
// and, where needed, its content; the image tests then ask QImageReader whether the file decodes
// and how many frames it has. canHaveThumbnail combines these tests. Country names come from a
// constant sorted table of translation ids, with Qt's own English name as the fallback.
QString mimeName(const QString &path) {
    return QMimeDatabase().mimeTypeForFile(path).name();
}
} // namespace

QString Utils::getFilename(const QUrl &url) {
    // Percent escapes are decoded, so "my%20file.pdf" gives "my file.pdf". A URL that ends in a
    // slash has no file name and gives an empty string.
    return url.fileName(QUrl::FullyDecoded);
}

bool Utils::fileExists(const QString &path) {
    // A folder counts as existing too.
    return !path.isEmpty() && QFileInfo::exists(path);
}

bool Utils::isVideo(const QString &path) {
    return !path.isEmpty() && mimeName(path).contains(u"video/"_s);
}

bool Utils::isPdf(const QString &path) {
    return !path.isEmpty() && mimeName(path).contains(u"application/pdf"_s);
}

bool Utils::isText(const QString &path) {
    // The test has no slash, unlike the others, so it also accepts types with "text" elsewhere in
    // the name, such as application/vnd.oasis.opendocument.text.
    return !path.isEmpty() && mimeName(path).contains(u"text"_s);
}

// True for still pictures only: a readable file must hold exactly one frame, and files with more
// are left to isAnimatedImage. A file that is missing or encrypted is judged by its extension
// alone, so true doesn't prove that the file can be opened.
bool Utils::isImage(const QString &path) {
    if (path.isEmpty())
        return false;
    IFacadePort *port = IFacadePort::instance();
    // Without a port instance the files count as unencrypted.
    const bool encrypted = port && port->filesEncrypted();
    if (QFileInfo::exists(path) && !encrypted) {
        if (!mimeName(path).contains(u"image/"_s))
            return false;
        QImageReader reader(path);
        return reader.canRead() && reader.imageCount() == 1;
    }
    // MatchExtension keeps the lookup away from the content, which is absent for a missing file
    // and tells nothing about the type of an encrypted one.
    return QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name().contains(u"image/"_s);
}

// Unlike isImage, this needs the file to exist and has no fallback to the extension, since frames
// can only be counted in the content.
bool Utils::isAnimatedImage(const QString &path) {
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    if (!mimeName(path).contains(u"image/"_s))
        return false;
    QImageReader reader(path);
    // The decoder is picked from the content and not the suffix, so an animated GIF named ".png"
    // is still recognised. This must be set before the first query, which chooses the decoder.
    reader.setDecideFormatFromContent(true);
    return reader.canRead() && reader.supportsAnimation() && reader.imageCount() > 1;
}

bool Utils::canHaveThumbnail(const QString &path) {
    // isAnimatedImage is asked as well because isImage refuses an existing, unencrypted file with
    // several frames.
    return !path.isEmpty() && (isImage(path) || isAnimatedImage(path) || isVideo(path));
}

QUrl Utils::mailtoUrl(const QString &subject, const QString &body, const QString &receiver) {
    // Each value is encoded on its own before joining. A subject of "Q&A" becomes "Q%26A"; left
    // bare, its "&" would end the subject and start a new field.
    const QByteArray query = "to=" + QUrl::toPercentEncoding(receiver) + "&subject=" + QUrl::toPercentEncoding(subject) +
                             "&body=" + QUrl::toPercentEncoding(body);
    // The query is already encoded, so it is parsed with fromEncoded. StrictMode takes it as it
    // stands, without trying to repair it.
    return QUrl::fromEncoded("mailto:?" + query, QUrl::StrictMode);
}

void Utils::shareByEmail(const QString &subject, const QString &body, const QString &attachment,
                         const QString &receiver) {
    Q_UNUSED(attachment)
    QDesktopServices::openUrl(mailtoUrl(subject, body, receiver));
}

QString Utils::getCaptureDirpaths() {
    return QDir::toNativeSeparators(Paths::getCapturesDirPath());
}

// --- Countries

namespace {
// The id serves twice: as the key for the translation and, in getCountryName, as the sign that no
// translation was found.
struct CountryRow {
    quint16 key;         // QLocale::Country
    const char *sourceId; // the translation id in context "country"
};

// Sorted by key. The ids keep the enumeration's older names where it has newer ones.
constexpr CountryRow CountryRows[] = {
    {1, "Afghanistan"}, {3, "Albania"}, {4, "Algeria"}, {5, "AmericanSamoa"}, {6, "Andorra"}, {7, "Angola"},
    {8, "Anguilla"}, {10, "AntiguaAndBarbuda"}, {11, "Argentina"}, {12, "Armenia"}, {13, "Aruba"},
    {15, "Australia"}, {16, "Austria"}, {17, "Azerbaijan"}, {18, "Bahamas"}, {19, "Bahrain"},
    {20, "Bangladesh"}, {21, "Barbados"}, {22, "Belarus"}, {23, "Belgium"}, {24, "Belize"}, {25, "Benin"},
    {26, "Bermuda"}, {27, "Bhutan"}, {28, "Bolivia"}, {29, "BosniaAndHerzegowina"}, {30, "Botswana"},
    {32, "Brazil"}, {35, "Brunei"}, {36, "Bulgaria"}, {37, "BurkinaFaso"}, {38, "Burundi"}, {39, "Cambodia"},
    {40, "Cameroon"}, {41, "Canada"}, {43, "CapeVerde"}, {45, "CaymanIslands"}, {46, "CentralAfricanRepublic"},
    {48, "Chad"}, {49, "Chile"}, {50, "China"}, {54, "Colombia"}, {55, "Comoros"},
    {56, "PeoplesRepublicOfCongo"}, {57, "DemocraticRepublicOfCongo"}, {58, "CookIslands"}, {59, "CostaRica"},
    {60, "Croatia"}, {61, "Cuba"}, {63, "Cyprus"}, {64, "CzechRepublic"}, {65, "Denmark"}, {67, "Djibouti"},
    {68, "Dominica"}, {69, "DominicanRepublic"}, {70, "Ecuador"}, {71, "Egypt"}, {72, "ElSalvador"},
    {73, "EquatorialGuinea"}, {74, "Eritrea"}, {75, "Estonia"}, {76, "Swaziland"}, {77, "Ethiopia"},
    {80, "FalklandIslands"}, {81, "FaroeIslands"}, {82, "Fiji"}, {83, "Finland"}, {84, "France"},
    {85, "FrenchGuiana"}, {86, "FrenchPolynesia"}, {88, "Gabon"}, {89, "Gambia"}, {90, "Georgia"},
    {91, "Germany"}, {92, "Ghana"}, {93, "Gibraltar"}, {94, "Greece"}, {95, "Greenland"}, {96, "Grenada"},
    {97, "Guadeloupe"}, {98, "Guam"}, {99, "Guatemala"}, {101, "GuineaBissau"}, {102, "Guinea"},
    {103, "Guyana"}, {104, "Haiti"}, {106, "Honduras"}, {107, "HongKong"}, {108, "Hungary"}, {109, "Iceland"},
    {110, "India"}, {111, "Indonesia"}, {112, "Iran"}, {113, "Iraq"}, {114, "Ireland"}, {116, "Israel"},
    {117, "Italy"}, {118, "IvoryCoast"}, {119, "Jamaica"}, {120, "Japan"}, {122, "Jordan"},
    {123, "Kazakhstan"}, {124, "Kenya"}, {125, "Kiribati"}, {127, "Kuwait"}, {128, "Kyrgyzstan"},
    {129, "Laos"}, {131, "Latvia"}, {132, "Lebanon"}, {133, "Lesotho"}, {134, "Liberia"}, {135, "Libya"},
    {136, "Liechtenstein"}, {137, "Lithuania"}, {138, "Luxembourg"}, {139, "Macau"}, {140, "Macedonia"},
    {141, "Madagascar"}, {142, "Malawi"}, {143, "Malaysia"}, {144, "Maldives"}, {145, "Mali"}, {146, "Malta"},
    {147, "MarshallIslands"}, {148, "Martinique"}, {149, "Mauritania"}, {150, "Mauritius"}, {151, "Mayotte"},
    {152, "Mexico"}, {153, "Micronesia"}, {154, "Moldova"}, {155, "Monaco"}, {156, "Mongolia"},
    {157, "Montenegro"}, {158, "Montserrat"}, {159, "Morocco"}, {160, "Mozambique"}, {161, "Myanmar"},
    {162, "Namibia"}, {163, "NauruCountry"}, {164, "Nepal"}, {165, "Netherlands"}, {166, "NewCaledonia"},
    {167, "NewZealand"}, {168, "Nicaragua"}, {169, "Nigeria"}, {170, "Niger"}, {171, "Niue"},
    {172, "NorfolkIsland"}, {173, "NorthernMarianaIslands"}, {174, "DemocraticRepublicOfKorea"},
    {175, "Norway"}, {176, "Oman"}, {178, "Pakistan"}, {179, "Palau"}, {180, "PalestinianTerritories"},
    {181, "Panama"}, {182, "PapuaNewGuinea"}, {183, "Paraguay"}, {184, "Peru"}, {185, "Philippines"},
    {187, "Poland"}, {188, "Portugal"}, {189, "PuertoRico"}, {190, "Qatar"}, {191, "Reunion"},
    {192, "Romania"}, {193, "RussianFederation"}, {194, "Rwanda"}, {196, "SaintHelena"},
    {197, "SaintKittsAndNevis"}, {198, "SaintLucia"}, {200, "SaintPierreAndMiquelon"},
    {201, "SaintVincentAndTheGrenadines"}, {202, "Samoa"}, {203, "SanMarino"}, {204, "SaoTomeAndPrincipe"},
    {205, "SaudiArabia"}, {206, "Senegal"}, {207, "Serbia"}, {208, "Seychelles"}, {209, "SierraLeone"},
    {210, "Singapore"}, {212, "Slovakia"}, {213, "Slovenia"}, {214, "SolomonIslands"}, {215, "Somalia"},
    {216, "SouthAfrica"}, {218, "RepublicOfKorea"}, {220, "Spain"}, {221, "SriLanka"}, {222, "Sudan"},
    {223, "Suriname"}, {225, "Sweden"}, {226, "Switzerland"}, {227, "Syria"}, {228, "Taiwan"},
    {229, "Tajikistan"}, {230, "Tanzania"}, {231, "Thailand"}, {233, "Togo"}, {234, "Tokelau"}, {235, "Tonga"},
    {236, "TrinidadAndTobago"}, {238, "Tunisia"}, {239, "Turkey"}, {240, "Turkmenistan"},
    {241, "TurksAndCaicosIslands"}, {242, "Tuvalu"}, {243, "Uganda"}, {244, "Ukraine"},
    {245, "UnitedArabEmirates"}, {246, "UnitedKingdom"}, {248, "UnitedStates"}, {250, "Uruguay"},
    {251, "Uzbekistan"}, {252, "Vanuatu"}, {254, "Venezuela"}, {255, "Vietnam"},
    {256, "WallisAndFutunaIslands"}, {259, "Yemen"}, {260, "Zambia"}, {261, "Zimbabwe"},
};
} // namespace

QString Utils::getCountryName(const QLocale::Country &country) {
    const auto end = std::end(CountryRows);
    // The binary search relies on the rows being in ascending key order; a row added out of place
    // could make lookups miss.
    const auto row = std::lower_bound(std::begin(CountryRows), end, quint16(country),
                                      [](const CountryRow &r, quint16 key) { return r.key < key; });
    // lower_bound gives the first row not below the key, which need not be a match: 2 has no row
    // and lands on 3, "Albania". A key above 261 gives the end, which must not be read, so that
    // test comes first.
    if (row != end && row->key == quint16(country)) {
        const QString translated = QCoreApplication::translate("country", row->sourceId);
        // translate returns the id itself when it finds no translation, and an id such as
        // "AmericanSamoa" is not fit to show. Those cases fall through to Qt's name, "American
        // Samoa". A translation spelled just like its id, such as "France", takes the same way.
        if (translated != QLatin1String(row->sourceId))
            return translated;
    }
    return QLocale::territoryToString(country);
}
