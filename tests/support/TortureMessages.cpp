// RFC 4475's torture messages, written out from the RFC; for the wire tests and the benchmark.
#include "tests/support/TortureMessages.h"

using namespace Qt::StringLiterals;

const std::vector<TortureMessage> &tortureMessages() {
    static const std::vector<TortureMessage> messages = {
    // 3.1.1.1: a short tortuous INVITE (valid).
    {"wsinv", uR"(INVITE sip:vivekg@{engine};unknownparam SIP/2.0
TO :
 sip:vivekg@{engine} ;   tag    = 1918181833n
from   : "J Rosenberg \\\""       <sip:jdrosen@{peer}>
  ;
  tag = 98asjd8
MaX-fOrWaRdS: 0068
Call-ID: wsinv.ndaksdj@192.0.2.1
Content-Length   : 150
cseq: 0009
  INVITE
Via  : SIP  /   2.0
 /UDP
    {peer};branch=390skdjuw
s :
NewFangledHeader:   newfangled value
 continued newfangled value
UnknownHeaderWithUnusualValue: ;;,,;;,;
Content-Type: application/sdp
Route:
 <sip:services.example.com;lr;unknownwith=value;unknown-no-value>
v:  SIP  / 2.0  / TCP     spindle.example.com   ;
  branch  =   z9hG4bK9ikj8  ,
 SIP  /    2.0   / UDP  192.168.255.111   ; branch=
 z9hG4bK30239
m:"Quoted string \"\"" <sip:jdrosen@{peer}> ; newparam =
      newvalue ;
  secondparam ; q = 0.33

v=0
o=mhandley 29739 7272939 IN IP4 192.0.2.3
s=-
c=IN IP4 192.0.2.4
t=0 0
m=audio 49217 RTP/AVP 0 12
m=video 3227 RTP/AVP 31
a=rtpmap:31 LPC
)"_s, 481},
    // 3.1.1.2: wide range of valid characters (an unknown method here: not implemented).
    {"intmeth", uR"(!interesting-Method0123456789_*+`.%indeed'~ sip:1_unusual.URI~(to-be!sure)&isn't+it$/crazy?,/;;*:&it+has=1,weird!*pas$wo~d_too.(doesn't-it)@{engine} SIP/2.0
Via: SIP/2.0/UDP {peer};branch=z9hG4bK-.!%66*_+`'~
To: "BEL:\)"_s + QChar(0x07) + uR"( NUL:\)"_s + QChar(0x00) + uR"( DEL:\)"_s + QChar(0x7f) + uR"(" <sip:1_unusual.URI~(to-be!sure)&isn't+it$/crazy?,/;;*@example.com>
From: token1~` token2'+_ token3*%!.- <sip:mundane@example.com>;fromParam''~+*_!.-%="Ñ€Ð°Ð±Ð¾Ñ‚Ð°ÑŽÑ‰Ð¸Ð¹";tag=_token~1'+`*%!-.
Call-ID: intmeth.word%ZK-!.*_+'@word`~)(><:\/"][?}{
CSeq: 139122385 !interesting-Method0123456789_*+`.%indeed'~
Max-Forwards: 255
extensionHeader-!.%*+_`'~:ï»¿å¤§åœé›»
Content-Length: 0

)"_s, 501},
    // 3.1.1.3: escaped characters in the request URI (valid).
    {"esc01", uR"(OPTIONS sip:%61lice@{engine};transport=UDP SIP/2.0
To: sip:%61lice@{engine}
From: <sip:I%20have%20spaces@{peer}>;tag=938
Max-Forwards: 87
i: esc01.239409asdfakjkn23onasd0-3234
CSeq: 234234 OPTIONS
Via: SIP/2.0/UDP {peer};branch=z9hG4bKkdjuw
C: application/sdp
Contact:
  <sip:cal%6Cer@{peer};%6C%72;n%61me=v%61lue%25%34%31>
Content-Length: 0

)"_s, 200},
    // 3.1.1.6: a message with no LWS between display name and < (valid).
    {"lwsdisp", uR"(OPTIONS sip:user@{engine} SIP/2.0
To: sip:user@{engine}
From: caller<sip:caller@{peer}>;tag=323
Max-Forwards: 70
Call-ID: lwsdisp.1234abcd@funky.example.com
CSeq: 60 OPTIONS
Via: SIP/2.0/UDP {peer};branch=z9hG4bKkdjuw
l: 0

)"_s, 200},
    // 3.1.1.10: unknown transports in Via (valid; the answer goes to the first Via).
    {"transports", uR"(OPTIONS sip:user@{engine} SIP/2.0
To: sip:user@{engine}
From: <sip:caller@{peer}>;tag=323
Max-Forwards: 70
Call-ID:  transports.kijh4akdnaqjkwendsasfdj
Accept: application/sdp
CSeq: 60 OPTIONS
Via: SIP/2.0/UDP {peer};branch=z9hG4bKkdjuw
Via: SIP/2.0/SCTP t2.example.com;branch=z9hG4bKklasjdhf
Via: SIP/2.0/TLS t3.example.com;branch=z9hG4bK2980unddj
Via: SIP/2.0/UNKNOWN t4.example.com;branch=z9hG4bKasd0f3en
Via: SIP/2.0/TCP t5.example.com;branch=z9hG4bK0a9idfnee
l: 0

)"_s, 200},
    // 3.1.1.12: an unusual reason phrase in a response; no transaction takes it: dropped.
    {"unreason", uR"(SIP/2.0 200 = 2**3 * 5**2 Ð½Ð¾ ÑÑ‚Ð¾ Ð¿Ñ€Ð¾ÑÑ‚Ð¾
Via: SIP/2.0/UDP {engine};branch=z9hG4bK-none
Call-ID: unreason.1234ksdfak3j2erwedfsASdf
CSeq: 35 INVITE
From: sip:user@example.com;tag=11141343
To: sip:user@example.edu;tag=2229
Content-Length: 0

)"_s, 0},
    // 3.1.2.1: an extraneous header field separator (invalid). libre's decoder cannot read the
    // top Via (empty parameters, no branch): the pre-decoder answers from what can be read.
    {"badinv01", uR"(INVITE sip:user@{engine} SIP/2.0
To: sip:j.user@example.com
From: sip:caller@example.net;tag=134161461246
Max-Forwards: 7
Call-ID: badinv01.0ha0isndaksdjasdf3234nas
CSeq: 8 INVITE
Via: SIP/2.0/UDP {peer};;,;,,
Contact: "Joe" <sip:joe@example.org>;;;;
Content-Length: 0
Content-Type: application/sdp

)"_s, 400},
    // The same empty parameters in a Via below the top one, which libre reads past: 400 too.
    {"badvia2", uR"(OPTIONS sip:user@{engine} SIP/2.0
Via: SIP/2.0/UDP {peer};branch=z9hG4bK-badvia2
Via: SIP/2.0/UDP 192.0.2.15;;,;,,
To: sip:user@example.com
From: sip:caller@example.net;tag=134161461247
Max-Forwards: 7
Call-ID: badvia2.0ha0isndaksdjasdf3234nas
CSeq: 8 OPTIONS
Content-Length: 0

)"_s, 400},
    // 3.1.2.2: a Content-Length larger than the message (invalid over UDP): refused as malformed
    // before its offer is read.
    {"clerr", uR"(INVITE sip:user@{engine} SIP/2.0
Max-Forwards: 80
To: sip:j.user@example.com
From: sip:caller@example.net;tag=93942939o2
Contact: <sip:caller@hungry.example.net>
Call-ID: clerr.0ha0isndaksdjweiafasdk3
CSeq: 8 INVITE
Via: SIP/2.0/UDP {peer};branch=z9hG4bK-39234-23523
Content-Type: application/sdp
Content-Length: 9999

v=0
)"_s, 400},
    // 3.1.2.3: a negative Content-Length (invalid): refused as malformed.
    {"ncl", uR"(INVITE sip:user@{engine} SIP/2.0
Max-Forwards: 254
To: sip:j.user@example.com
From: sip:caller@example.net;tag=32394234
Call-ID: ncl.0ha0isndaksdj2193423r542w35
CSeq: 0 INVITE
Via: SIP/2.0/UDP {peer};branch=z9hG4bKkdjuw
Contact: <sip:caller@example.com>
Content-Type: application/sdp
Content-Length: -999

v=0
)"_s, 400},
    // 3.1.2.4: huge numbers in Max-Forwards, CSeq and Content-Length (invalid).
    {"scalar02", uR"(REGISTER sip:{engine} SIP/2.0
Via: SIP/2.0/UDP {peer};branch=z9hG4bKsdf8
Max-Forwards: 300
From: <sip:user@example.com>;tag=239232jh3
To: <sip:user@example.com>
Call-ID: scalar02.23o0pd9vanlq3wnrlnewofjas9ui32
CSeq: 36893488147419103232 REGISTER
Contact: <sip:user@host129.example.com>;expires=280297596632815
Content-Length: 0

)"_s, -1},
    // 3.1.2.6: unterminated quoted string in a display name (invalid).
    {"quotbal", uR"(INVITE sip:user@{engine} SIP/2.0
To: "Mr. J. User <sip:j.user@example.com>
From: sip:caller@example.net;tag=93334
Max-Forwards: 10
Call-ID: quotbal.aksdj
Contact: <sip:caller@host59.example.net>
CSeq: 8 INVITE
Via: SIP/2.0/UDP {peer};branch=z9hG4bKkdjuw
Content-Type: application/sdp
Content-Length: 0

)"_s, 400},
    // 3.1.2.7: a request URI in angle brackets (invalid).
    {"ltgtruri", uR"(INVITE <sip:user@{engine}> SIP/2.0
To: sip:user@example.com
From: sip:caller@example.net;tag=39291
Max-Forwards: 23
Call-ID: ltgtruri.1@192.0.2.5
CSeq: 1 INVITE
Via: SIP/2.0/UDP {peer};branch=z9hG4bKkdjuw
Contact: <sip:caller@host5.example.net>
Content-Type: application/sdp
Content-Length: 0

)"_s, 400},
    // 3.1.2.8: white space inside the request URI (invalid).
    {"lwsruri", uR"(INVITE sip:user@{engine}; lr SIP/2.0
To: sip:user@example.com;tag=3xfe-9921883-z9f
From: sip:caller@example.net;tag=231413434
Max-Forwards: 5
Call-ID: lwsruri.asdfasdoeoi2323-asdfwrn23-asd834rk423
CSeq: 2130706432 INVITE
Via: SIP/2.0/UDP {peer};branch=z9hG4bKkdjuw2395
Contact: <sip:caller@host1.example.net>
Content-Type: application/sdp
Content-Length: 0

)"_s, 400},
    // 3.1.2.16: an unknown protocol version (invalid): 505.
    {"badvers", uR"(OPTIONS sip:t.watson@{engine} SIP/7.0
Via:     SIP/7.0/UDP {peer};branch=z9hG4bKkdjuw
Max-Forwards:     70
To:     T. Watson <sip:t.watson@example.org>
From:   Caller <sip:caller@example.com>;tag=329392
Call-ID:       badvers.2398f@192.0.2.15
CSeq:     77 OPTIONS
l: 0

)"_s, 505},
    // 3.1.2.17: the CSeq method does not match the request's (invalid).
    {"mismatch01", uR"(OPTIONS sip:user@{engine} SIP/2.0
To: sip:j.user@example.com
From: sip:caller@example.net;tag=34525
Max-Forwards: 6
Call-ID: mismatch01.dj0234sxdfl3
CSeq: 8 INVITE
Via: SIP/2.0/UDP {peer};branch=z9hG4bKkdjuw
l: 0

)"_s, -1},
    // 3.3.1: a request without a Call-ID or CSeq (invalid: missing mandatory headers).
    {"insuf", uR"(INVITE sip:user@{engine} SIP/2.0
Via: SIP/2.0/UDP {peer};branch=z9hG4bKkdjuw
l: 0

)"_s, -1},
    // 3.1.1.5: %00 in the request URI's user part (valid; a user agent does not register).
    {"escnull", uR"(REGISTER sip:{engine} SIP/2.0
To: sip:null-%00-null@example.com
From: sip:null-%00-null@example.com;tag=839923423
Max-Forwards: 70
Call-ID: escnull.39203ndfvkjdasfkq3w4otrq0adsfdfnavd
CSeq: 14398234 REGISTER
Via: SIP/2.0/UDP {peer};branch=z9hG4bKkdjuw
Contact: <sip:%00@host5.example.com>
Contact: <sip:%00%00@host5.example.com>
L:0

)"_s, 501},
    // 3.1.1.8: a second request after the first in one datagram: only the first counts.
    {"dblreq", uR"(REGISTER sip:{engine} SIP/2.0
To: sip:j.user@example.com
From: sip:j.user@example.com;tag=43251j3j324
Max-Forwards: 8
I: dblreq.0ha0isndaksdj99sdfafnl3lk233412
Contact: sip:j.user@host.example.com
CSeq: 8 REGISTER
Via: SIP/2.0/UDP {peer};branch=z9hG4bKkdjuw23492
Content-Length: 0


INVITE sip:joe@{engine} SIP/2.0
t: sip:joe@example.com
From: sip:caller@example.net;tag=141334
Max-Forwards: 8
Call-ID: dblreq.0ha0isnda977644900765@192.0.2.15
CSeq: 8 INVITE
Via: SIP/2.0/UDP {peer};branch=z9hG4bKkdjuw380234
Content-Type: application/sdp
Content-Length: 0

)"_s, 501},
    // 3.1.1.9: a ';' in the user part of the request URI (valid).
    {"semiuri", uR"(OPTIONS sip:user;par=u%40example.net@{engine} SIP/2.0
To: sip:j_user@example.com
From: sip:caller@example.org;tag=33242
Max-Forwards: 3
Call-ID: semiuri.0ha0isndaksdj
CSeq: 8 OPTIONS
Accept: application/sdp, application/pkcs7-mime,
        multipart/mixed, multipart/signed,
        message/sipfrag;version=2.0
Via: SIP/2.0/UDP {peer};branch=z9hG4bKkdjuw
l: 0

)"_s, 200},
    // 3.1.1.13: a response without a reason phrase, for no transaction of ours: dropped.
    {"noreason", u"SIP/2.0 100 \n"
                                 "Via: SIP/2.0/UDP {engine};branch=z9hG4bK-none2\n"
                                 "Call-ID: noreason.asndj203insdf99223ndf\n"
                                 "CSeq: 35 INVITE\n"
                                 "From: <sip:user@example.com>;tag=39ansfi3\n"
                                 "To: <sip:user@example.edu>;tag=902jndnke3\n"
                                 "Content-Length: 0\n"
                                 "\n"_s, 0},
    // 3.1.2.10: trailing white space after the version in the start line (invalid).
    {"trws", u"OPTIONS sip:remote-target@{engine} SIP/2.0  \n"
                             "Via: SIP/2.0/UDP {peer};branch=z9hG4bKkdjuw\n"
                             "Max-Forwards: 70\n"
                             "To: <sip:remote-target@example.net>\n"
                             "From: <sip:local-resource@example.com>;tag=329429089\n"
                             "Call-ID: trws.oicu34958239neffasdhr2345r\n"
                             "Accept: application/sdp\n"
                             "CSeq: 238923 OPTIONS\n"
                             "Content-Length: 0\n"
                             "\n"_s, 400},
    // 3.1.2.19: a status code beyond three digits (invalid): dropped.
    {"bigcode", u"SIP/2.0 4294967301 better not break the receiver\n"
                                "Via: SIP/2.0/UDP {engine};branch=z9hG4bK-none3\n"
                                "Call-ID: bigcode.asdof3uj203asdnf3429uasdhfas3ehjasdfas9i\n"
                                "CSeq: 353494 INVITE\n"
                                "From: <sip:user@example.com>;tag=39ansfi3\n"
                                "To: <sip:user@example.edu>;tag=902jndnke3\n"
                                "Content-Length: 0\n"
                                "\n"_s, 0},
    // 3.3.2: a Request-URI of a scheme we do not know (RFC 3261 section 8.2.2.1: 416). Its Via
    // names UDP here, the transport the test listens on (the RFC's names TCP).
    {"unkscm", uR"(OPTIONS nobodyKnowsThisScheme:totallyopaquecontent SIP/2.0
To: nobodyKnowsThisScheme:totallyopaquecontent
From: sip:user@example.com;tag=384
Max-Forwards: 3
Call-ID: unkscm.nasdfasser0q239nwsdfasdkl34
CSeq: 3923423 OPTIONS
Via: SIP/2.0/UDP {peer};branch=z9hG4bKkdjuw
Content-Length: 0

)"_s, 416},
    // 3.3.3: a Request-URI of a known but atypical scheme: not one we serve (416).
    {"novelsc", uR"(OPTIONS soap.beep://192.0.2.103:3002 SIP/2.0
To: sip:user@example.com
From: sip:caller@example.net;tag=384
Max-Forwards: 3
Call-ID: novelsc.asdfasser0q239nwsdfasdkl34
CSeq: 3923423 OPTIONS
Via: SIP/2.0/UDP {peer};branch=z9hG4bKkdjuw
Content-Length: 0

)"_s, 416},
    // 3.1.2.15: non-token characters in an unquoted display name (invalid).
    {"baddn", uR"(OPTIONS sip:t.watson@{engine} SIP/2.0
Via:     SIP/2.0/UDP {peer};branch=z9hG4bKkdjuw
Max-Forwards:      70
From:    Bell, Alexander <sip:a.g.bell@example.com>;tag=43
To:      Watson, Thomas <sip:t.watson@example.org>
Call-ID: baddn.31415@c.example.com
Accept: application/sdp
CSeq:    3923239935 OPTIONS
l: 0

)"_s, 400},
    // 3.1.2.9: more than one blank between the parts of the request line (invalid).
    {"lwsstart", uR"(INVITE  sip:user@{engine}  SIP/2.0
Max-Forwards: 8
To: sip:user@example.com
From: sip:caller@example.net;tag=8814
Call-ID: lwsstart.dfknq234oi243099adsdfnawe3@example.com
CSeq: 1893884 INVITE
Via: SIP/2.0/UDP {peer};branch=z9hG4bKkdjuw3923
Contact: <sip:caller@host1.example.net>
Content-Type: application/sdp
Content-Length: 0

)"_s, 400},
    // 3.3.4: URI schemes libre cannot read in To and From (valid, RFC 3261 allows any absolute
    // URI): read all the same, and the REGISTER is answered as any other a phone gets (501).
    {"unksm2", uR"(REGISTER sip:{engine} SIP/2.0
To: isbn:2983792873
From: <http://www.example.com>;tag=3234233
Call-ID: unksch.fk34fdsl4l@example.com
CSeq: 2983 REGISTER
Max-Forwards: 70
Via: SIP/2.0/UDP {peer};branch=z9hG4bKkdjuw
Contact: <name@example.com>
l: 0

)"_s, 501},
    // A header line without a colon: not a message.
    {"nocolon", uR"(OPTIONS sip:user@{engine} SIP/2.0
Via: SIP/2.0/UDP {peer};branch=z9hG4bKkdjuw
This line has no colon
To: sip:user@{engine}
From: <sip:caller@{peer}>;tag=1
Call-ID: nocolon.1
CSeq: 1 OPTIONS
l: 0

)"_s, -1},
    };
    return messages;
}
