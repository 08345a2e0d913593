import QtQuick
import QtTest
import ConstantsCpp
import UtilsCpp

// The facade reached from QML: one module per singleton, the overloads QML gets for the
// trailing defaults, and the constants.
TestCase {
    id: root
    name: "FacadeSingletons"

    function test_defaultsForTrailingArguments() {
        compare(UtilsCpp.formatElapsedTime(65), "01:05")
        compare(UtilsCpp.formatElapsedTime(65, false), "1min 5s")
        compare(UtilsCpp.getInitials("john smith"), "JS")
        compare(UtilsCpp.getInitials("john smith", 1), "J")
        compare(UtilsCpp.maskPhone("+33612345678", false), "+33612345678")
        var party = UtilsCpp.formatRemoteParty("sip:bob@example.org")
        verify(party.hasOwnProperty("primaryText"))
        verify(party.hasOwnProperty("secondaryText"))
        verify(party.hasOwnProperty("dialNumber"))
        compare(UtilsCpp.getDialNumber("sip:+4930123@example.org"), "+4930123")
        compare(UtilsCpp.formatDate(new Date(NaN)), "")
        verify(UtilsCpp.isInteger("0042"))
        compare(UtilsCpp.getRandomIndex(1), 0)
    }

    // Look-ups answered later give nothing while no core runs.
    function test_lookUpsWithoutCore() {
        compare(UtilsCpp.getDisplayName("sip:bob@example.org"), null)
        compare(UtilsCpp.haveAccount(), null)
    }

    function test_constants() {
        compare(ConstantsCpp.DefaultFont, "Noto Sans")
        compare(ConstantsCpp.maxMosaicParticipants, 6)
        compare(ConstantsCpp.reactionsList.length, 6)
        compare(ConstantsCpp.reactionsList[0], "\u2764\uFE0F")
        verify(ConstantsCpp.PrivatePolicyUrl.indexOf("https://") === 0)
    }
}
