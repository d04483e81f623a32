#!/bin/sh
# The layer check must refuse the fixture's two includes, one up and one sideways.
out=$("$1" "$2") && { echo "the check passed a tree with wrong includes"; exit 1; }
echo "$out"
[ "$(echo "$out" | grep -c 'is not below')" -eq 2 ]
