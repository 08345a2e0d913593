#!/usr/bin/env python3
"""A demo user's phone signed in at another desk, as the platform hears it: it proves the user's
role to the simulated platform (the challenge, then the session from SHA-256 of
SHA-256(user:realm:password):nonce:cnonce), then asks for the user's figures with that session
every few seconds, as a signed-in phone polls them, until SIGTERM. The platform then counts the
user as about, in the state its world gives.

    demo-elsewhere-phone.py SIM-JSON USER PASSWORD

SIM-JSON is the simulator's sim.json (its HTTPS origin, realm and certificate authority).
Prints "signed in" once the session is issued; a refused proof ends it with status 1.
"""
import hashlib
import json
import secrets
import signal
import ssl
import sys
import time
import urllib.request

POLL_SECONDS = 10  # well inside the platform's presence window


def post(origin, context, path, body, token=None):
    request = urllib.request.Request(origin + path, data=json.dumps(body).encode(), method="POST",
                                     headers={"Content-Type": "application/json"})
    if token:
        request.add_header("Authorization", "Bearer " + token)
    with urllib.request.urlopen(request, context=context, timeout=30) as reply:
        return json.loads(reply.read())


def sha256(text):
    return hashlib.sha256(text.encode()).hexdigest()


def main():
    if len(sys.argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    with open(sys.argv[1]) as file:
        sim = json.load(file)
    user, password = sys.argv[2], sys.argv[3]
    origin = sim["https"].rstrip("/")
    context = ssl.create_default_context(cafile=sim["caFile"])
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    try:
        nonce = post(origin, context, "/api/phone/challenge", {"user": user})["nonce"]
        cnonce = secrets.token_hex(16)
        response = sha256(sha256("%s:%s:%s" % (user, sim["realm"], password)) + ":" + nonce + ":" + cnonce)
        token = post(origin, context, "/api/phone/session", {"user": user, "cnonce": cnonce, "response": response})["token"]
    except Exception as error:  # a refusal or no platform: said once, in words
        sys.stderr.write("demo-elsewhere-phone: %s was not signed in: %s\n" % (user, error))
        return 1
    print("signed in", flush=True)
    while True:
        request = urllib.request.Request(origin + "/api/phone/v1/me/stats", headers={"Authorization": "Bearer " + token})
        try:
            with urllib.request.urlopen(request, context=context, timeout=30) as reply:
                reply.read()
        except Exception as error:
            sys.stderr.write("demo-elsewhere-phone: %s: %s\n" % (user, error))
        time.sleep(POLL_SECONDS)


if __name__ == "__main__":
    sys.exit(main())
