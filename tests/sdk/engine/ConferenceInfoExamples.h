// The conference-info documents of RFC 4575 section 6 (the full state of section 6.1 and a
// partial one in the style of section 6.2), shared by the reader's test and its fuzz seeds.
#pragma once

namespace conference_examples {

// Two conference-info notifications about one conference, held as raw string literals so that the
// XML keeps its quotes, apostrophes and line breaks without escapes. They form a sequence: the
// full document, version 1, sets the state that the partial one, version 2, then changes. The link
// between them is the entity values, so the conference, user and endpoint URIs have to stay
// identical in both. Each literal opens right before the XML declaration, which a parser accepts
// only at the very start of a document.
inline const char *kRfcFullState = R"(<?xml version="1.0" encoding="UTF-8"?>
<conference-info
 xmlns="urn:ietf:params:xml:ns:conference-info"
 entity="sips:conf233@example.com"
 state="full" version="1">
 <!--
   CONFERENCE INFO
 -->
 <conference-description>
  <subject>Agenda: This month's goals</subject>
  <conf-uris>
   <entry>
    <uri>sips:conf233@example.com;transport=tls</uri>
    <display-text>Conference URI</display-text>
    <purpose>participation</purpose>
   </entry>
  </conf-uris>
  <service-uris>
   <entry>
    <uri>http://www.example.com/conf233/</uri>
    <purpose>web-page</purpose>
   </entry>
  </service-uris>
 </conference-description>
 <!--
   CONFERENCE STATE
 -->
 <conference-state>
  <user-count>33</user-count>
 </conference-state>
 <!--
   USERS
 -->
 <users>
  <user entity="sip:bob@example.com" state="full">
   <display-text>Bob Hoskins</display-text>
   <!--
     ENDPOINTS
   -->
   <endpoint entity="sip:bob@pc33.example.com">
    <display-text>Bob's Laptop</display-text>
    <status>disconnected</status>
    <disconnection-method>departed</disconnection-method>
    <disconnection-info>
     <when>2005-03-04T20:00:00Z</when>
     <reason>bad voice quality</reason>
     <by>sip:mike@example.com</by>
    </disconnection-info>
    <!--
      MEDIA
    -->
    <media id="1">
     <display-text>main audio</display-text>
     <type>audio</type>
     <label>34567</label>
     <src-id>432424</src-id>
     <status>sendrecv</status>
    </media>
   </endpoint>
  </user>
  <!--
    USER
  -->
  <user entity="sip:alice@example.com" state="full">
   <display-text>Alice</display-text>
   <!--
     ENDPOINTS
   -->
   <endpoint entity="sip:4kfk4j392jsu@example.com;grid=433kj4j3u">
    <status>connected</status>
    <joining-method>dialed-out</joining-method>
    <joining-info>
     <when>2005-03-04T20:00:00Z</when>
     <by>sip:mike@example.com</by>
    </joining-info>
    <!--
      MEDIA
    -->
    <media id="1">
     <display-text>main audio</display-text>
     <type>audio</type>
     <label>34567</label>
     <src-id>534232</src-id>
     <status>sendrecv</status>
    </media>
   </endpoint>
  </user>
 </users>
</conference-info>
)";

// Only what changed is here: Bob's endpoint goes from disconnected to connected, and Alice is
// removed by an empty element with state deleted. Subject, user count, display names and media are
// absent, which in a partial document means unchanged, not cleared.
inline const char *kRfcPartialState = R"(<?xml version="1.0" encoding="UTF-8"?>
<conference-info xmlns="urn:ietf:params:xml:ns:conference-info"
 entity="sips:conf233@example.com" state="partial" version="2">
 <users>
  <user entity="sip:bob@example.com" state="partial">
   <endpoint entity="sip:bob@pc33.example.com" state="partial">
    <status>connected</status>
   </endpoint>
  </user>
  <user entity="sip:alice@example.com" state="deleted"/>
 </users>
</conference-info>
)";

} // namespace conference_examples
