#!/usr/bin/env bash
# The completions that qzln-get prints: each shell here reads its script, and bash and fish
# complete options and their values from it. A shell that is not installed is passed over.
#   tests/cli/completion_test.sh QZLN_GET
set -euo pipefail
program=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for shell in bash zsh fish powershell; do
    "$program" --completion "$shell" >"$work/$shell"
    [ -s "$work/$shell" ] || fail "no $shell completion"
done

bash -n "$work/bash" || fail "bash cannot read its completion"
# COMP_WORDS as bash fills it for "qzln-get WORDS...", the last one being completed.
complete_bash() {
    bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
             _qzln_get; printf "%s\n" "${COMPREPLY[@]}"' _ "$work/bash" qzln-get "$@"
}
[ "$(complete_bash --max-con)" = "--max-connection-per-server
--max-concurrent-downloads" ] || fail "bash: --max-con gives $(complete_bash --max-con)"
[ "$(complete_bash --exists r)" = rename ] || fail "bash: --exists r"
mkdir "$work/my folder" "$work/my fo2"
touch "$work/my file"
[ "$(cd "$work" && complete_bash -d 'my f')" = "my fo2
my folder" ] || fail "bash: -d gives folders: $(cd "$work" && complete_bash -d 'my f')"
[ -z "$(complete_bash --jobs '')" ] || fail "bash: --jobs takes a number"
# The shells that show descriptions give the range that -j takes.
for shell in zsh fish powershell; do
    LC_ALL=C.UTF-8 "$program" --completion "$shell" >"$work/$shell.en"
    grep -q 'files at once, 1 to 16' "$work/$shell.en" || fail "$shell: the description of --jobs"
done

if command -v zsh >/dev/null; then
    zsh -n "$work/zsh" || fail "zsh cannot read its completion"
fi
if command -v fish >/dev/null; then
    fish -n "$work/fish" || fail "fish cannot read its completion"
    got=$(fish -c "source '$work/fish'; complete -C 'qzln-get --exists '" | cut -f1 | sort)
    [ "$got" = "rename
skip" ] || fail "fish: --exists gives $got"
    got=$(fish -c "source '$work/fish'; complete -C 'qzln-get --directory-p'" | cut -f1)
    [ "$got" = --directory-prefix ] || fail "fish: --directory-p gives $got"
fi
if command -v pwsh >/dev/null; then
    pwsh -NoProfile -Command ". '$work/powershell'" || fail "PowerShell cannot read its completion"
fi
echo "completions: ok"
