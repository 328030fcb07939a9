#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a user gets: the installed
# programs run on their own, the desktop entry, metainfo and man pages validate, the man page
# and the bash completion agree with the program, and the Debian package holds it all.
# Usage: check_install.sh BUILD_DIR VERSION
set -euo pipefail
build=$(realpath "$1")
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$work/usr
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/kolbran bin/kolbran-tool bin/kolbran-tool-gui share/applications/kolbran.desktop \
         share/metainfo/org.kolbran.kolbran.metainfo.xml share/mime/packages/kolbran.xml \
         share/icons/hicolor/scalable/apps/kolbran.svg share/icons/hicolor/48x48/apps/kolbran.png \
         share/icons/hicolor/128x128/apps/kolbran.png share/icons/hicolor/256x256/apps/kolbran.png \
         share/man/man1/kolbran.1 share/man/man1/kolbran-tool.1 \
         share/bash-completion/completions/kolbran-tool share/kolbran/samples/sample.txt; do
  [ -s "$prefix/$f" ] || fail "$f is not installed"
done
# Nothing installed names the build folder (no run path, no path to a file of it).
if grep -rlF -- "$build" "$prefix"; then fail "installed files refer to $build"; fi

# The installed programs, from another folder, with a home of their own: settings go to the
# per-user folder although the prefix is writable, and nothing is written beside them.
home=$work/home
mkdir -p "$home" "$work/run"
run() { (cd "$work/run" && env -i HOME="$home" XDG_CONFIG_HOME="$home/.config" LC_ALL=C.UTF-8 \
         PATH="$prefix/bin:/usr/bin:/bin" QT_QPA_PLATFORM=offscreen "$@"); }
[ "$(run kolbran-tool --version)" = "kolbran-tool (Kolbran) $version" ] || fail "kolbran-tool --version"
[ "$(run kolbran --version)" = "Kolbran $version" ] || fail "kolbran --version"
sample=$prefix/share/kolbran/samples/sample.txt
[ "$(run kolbran-tool index "$sample")" = "$(run kolbran-tool-gui index "$sample")" ] || fail "index"
[[ "$(run kolbran-tool index "$sample")" =~ ^[1-9][0-9]*$ ]] || fail "index prints no line count"
# calendar is run by kolbran-tool-gui, found beside kolbran-tool.
calendar=$(run kolbran-tool calendar 2026 12) && [[ $calendar == *2026* ]] || fail "calendar through kolbran-tool-gui"
[ -d "$home/.config/Kolbran" ] || fail "no per-user settings folder"
if [ -n "$(find "$prefix/bin" -iname 'kolbran.dat' -o -iname 'kolbran.ini')" ]; then fail "settings written into bin"; fi

# The desktop entry, the metainfo and the man pages validate without a warning.
desktop-file-validate "$prefix/share/applications/kolbran.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/org.kolbran.kolbran.metainfo.xml" >/dev/null ||
  appstreamcli validate --no-net "$prefix/share/metainfo/org.kolbran.kolbran.metainfo.xml"
for page in kolbran kolbran-tool; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page.1" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $page: $warnings"
done

# The man page has a section for every subcommand the program lists (and none for one it
# does not have), and names every option each subcommand's help shows.
export KOLBRAN_TOOL="$prefix/bin/kolbran-tool" MAN_PAGE="$prefix/share/man/man1/kolbran-tool.1"
python3 - <<'PY'
import os, re, subprocess, sys
tool, page = os.environ["KOLBRAN_TOOL"], os.environ["MAN_PAGE"]
def help_of(*args):
    return subprocess.run([tool, *args, "--help"], capture_output=True, text=True, check=True).stdout
listed = re.findall(r"^  ([a-z][a-z0-9-]*) ", help_of().split("Subcommands:", 1)[1], re.M)
text = open(page, encoding="utf-8").read()
text = re.sub(r"\\f[BIRP]|\\[,/&]", "", text).replace("\\-", "-")
parts = re.split(r"^\.SS\s+", text, flags=re.M)
sections = {re.match(r'"?([a-z0-9-]+)', p).group(1): p for p in parts[1:]}
errors = [f"no section for {s}" for s in listed if s not in sections]
errors += [f"section for unknown subcommand {s}" for s in sections if s not in listed]
option = re.compile(r"(?<![\w-])(-o|--[a-z][a-z0-9-]*)(?![\w-])")
for s in listed:
    # --settings-dir comes before the subcommand and has the page's own entry.
    # The options its usage line and its list of options name (not those its texts mention).
    usage, _, options = help_of(s).partition("\nOptions:\n")
    declared = option.findall(usage.split("\n", 1)[0]) + re.findall(r"^  (?:-\w, )?(-o|--[a-z][a-z0-9-]*)", options, re.M)
    for o in sorted(set(declared) - {"--help", "--version", "--settings-dir"}):
        if s in sections and o not in option.findall(sections[s]):
            errors.append(f"{s}: {o} is not in the man page")
if errors:
    sys.exit("\n".join(errors))
PY

# Bash completion offers the subcommands, their options and the values their help names.
PATH="$prefix/bin:$PATH" bash -c '
  source "$1"
  complete_words() { COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMPREPLY=(); _kolbran_tool; echo "${COMPREPLY[*]}"; }
  [ "$(complete_words kolbran-tool inde)" = index ] || exit 1
  [ "$(complete_words kolbran-tool --settings-dir /tmp base64-d)" = base64-decode ] || exit 2
  [ "$(complete_words kolbran-tool dump --bytes)" = --bytes-per-line ] || exit 3
  [ "$(complete_words kolbran-tool dump x --chars "")" = "sjis utf16 ebcdik utf8" ] || exit 4
  # Only the options a subcommand has, not those its texts mention.
  [ "$(complete_words kolbran-tool line-copy x -)" = "--code --help" ] || exit 5
' sh "$prefix/share/bash-completion/completions/kolbran-tool" || fail "bash completion (case $?)"

# The Debian package: its control fields and its files.
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/deb" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/deb/kolbran_*.deb)
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kolbran ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ -n "$(field Maintainer)" ] && [ -n "$(field Section)" ] && [ -n "$(field Description)" ] || fail "control fields"
# Depends comes from dpkg-shlibdeps: the Qt and C libraries the programs link.
depends=$(field Depends)
for lib in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6; do
  [[ $depends == *"$lib "* ]] || fail "Depends lacks $lib: $depends"
done
[[ $(field Recommends) == *"fonts-ipafont | fonts-noto-cjk"* ]] || fail "Recommends: $(field Recommends)"
contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for f in ./usr/bin/kolbran ./usr/bin/kolbran-tool ./usr/bin/kolbran-tool-gui \
         ./usr/share/applications/kolbran.desktop ./usr/share/mime/packages/kolbran.xml \
         ./usr/share/metainfo/org.kolbran.kolbran.metainfo.xml ./usr/share/man/man1/kolbran-tool.1 \
         ./usr/share/icons/hicolor/scalable/apps/kolbran.svg ./usr/share/bash-completion/completions/kolbran-tool; do
  grep -qxF -- "$f" <<<"$contents" || fail "$f is not in the package"
done
