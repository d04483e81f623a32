#!/usr/bin/env bash
# One slow-link case, run by bench/wan_links.sh inside its network namespace: makes the files,
# starts the servers, runs every tool REPS times and prints the case's table.
set -euo pipefail
. "$WAN_ROOT/bench/wan/lib.sh"
. "$WAN_ROOT/bench/wan/cases/$1.sh"
tools=${WAN_TOOLS:-$tools}  # e.g. WAN_TOOLS="engine qzln-get" for a quick look at ours
wan_run_case "$1"
