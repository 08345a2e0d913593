// The sipp scenarios the real engine's interop test plays as the far end: answerers that take a
// hold, a transfer, a digit by INFO or a cancel, a mailbox's notifier, instant messages both ways,
// and callers that withhold or repeat their messages; test thread.
#pragma once

#include <QString>

// An answerer that takes a hold and a resume (re-INVITEs) before the BYE.
QString holdingScenario();

// An answerer that takes a blind transfer: REFER answered 202, then a NOTIFY in the dialog
// saying the transfer target answered (200), after which the transferor hangs up.
QString transferredScenario();

// An answerer that expects the digit 5 by INFO (application/dtmf-relay) before the BYE.
QString infoDigitScenario();

// An answerer that rings until the caller cancels, then refuses the INVITE with 487.
QString cancelledScenario();

// An answerer whose 200 crosses the caller's CANCEL: it answers the CANCEL, then the INVITE
// with 200 anyway, and expects the caller to acknowledge that answer and hang up.
QString crossedScenario();

// A mailbox's notifier: accepts the SUBSCRIBE for message-summary, first tries a NOTIFY that
// names another dialog (to be refused), then notifies 2 new and 8 old voice messages in the
// subscription's dialog, and takes the withdrawal (Expires 0).
QString mailboxScenario();

// A presentity's notifier (RFC 3856): accepts the SUBSCRIBE for presence in PIDF, notifies the
// RFC 3863 extended example (open, notes in two languages), then a document naming an
// undeclared entity (to be ignored), then the RFC 4480 example (away), and
// takes the withdrawal (Expires 0).
QString presentityScenario();

// A recipient of one instant message: checks its type, text and sender, and that it opens no
// dialog (no Contact), then accepts it.
QString pagerRecipientScenario();

// A sender of instant messages to alice through the proxy: a text one (to be accepted), then
// one whose body is not text (to be refused with 415).
QString pagerSenderScenario();

// An answerer: rings, answers, takes the ACK, then the BYE.
QString answeringScenario();

// A caller: calls alice through the proxy, ACKs the answer, hangs up after a moment.
QString callingScenario();

// A caller straight to the client that withholds its ACK: it ACKs only after a while (acked), or
// never and waits for the BYE that ends the unconfirmed session.
QString withheldAckScenario(bool acked);

// An answerer whose ACKs get lost: it sends its 200 again twice after the ACK came, and wants
// an ACK for each before the BYE.
QString repeatedAnswerScenario();
