#!/bin/sh
# Fails when the file given loads the OpenLDAP client library or the SASL and TLS libraries it
# brings (ldd lists what the file and the libraries it links load, all the way down): they belong
# to the LDAP module, which the program loads at its first directory search.
program="$1"
libraries=$(ldd "$program") || exit 1
found=$(printf '%s\n' "$libraries" | grep -E '^[[:space:]]*lib(ldap|lber|sasl2|gnutls)[-.]')
if [ -n "$found" ]; then
    echo "LDAP libraries loaded at the start of $program:"
    printf '%s\n' "$found"
    exit 1
fi
exit 0
