#!/usr/bin/env bash
# Fails when shellcheck finds a fault in a shell script of the repository: every tracked file
# named *.sh or starting with a #! line for sh or bash.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts=()
while IFS= read -r file; do
    if [[ $file == *.sh ]] || head -n 1 "$file" | grep -qE '^#!.*[/ ](ba)?sh$'; then
        scripts+=("$file")
    fi
done < <(git ls-files)
shellcheck --external-sources "${scripts[@]}"
echo "shellcheck: ${#scripts[@]} scripts"
