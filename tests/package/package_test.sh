#!/usr/bin/env bash
# package_test.sh DEB: the Debian package holds every file at its Debian
# place, depends on what its programs link and on the CJK font, runs from a
# scratch root, and its desktop entry, metainfo, manual pages and bash
# completion are sound; lintian (when installed) finds no error or warning.
set -euo pipefail
deb="$1"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
fail() { echo "package: $*"; exit 1; }

info="$(dpkg-deb -I "$deb")"
listing="$(dpkg-deb -c "$deb")"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = morsk ] || fail "package name $(field Package)"
[ "$(field Version)" = 1.0 ] || fail "version $(field Version)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture $(field Architecture)"
[ "$(field Section)" = electronics ] || fail "section $(field Section)"
grep -q '^Morsk developers <' <<< "$(field Maintainer)" || fail "maintainer $(field Maintainer)"
depends="$(field Depends)"
for d in fonts-noto-cjk libqt6svg6 qt6-translations-l10n libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libusb-1.0-0 libpq5; do
  tr ',' '\n' <<< "$depends" | sed 's/^ *//; s/ .*//' | grep -qxF "$d" || fail "Depends lacks $d: $depends"
done
for f in usr/bin/morsk usr/bin/morsk-cli usr/share/morsk/Device.csv usr/share/applications/morsk.desktop \
         usr/share/icons/hicolor/scalable/apps/morsk.svg lib/udev/rules.d/60-morsk-programmer.rules \
         usr/share/metainfo/org.morsk.Morsk.metainfo.xml usr/share/man/man1/morsk-cli.1.gz \
         usr/share/man/man1/morsk.1.gz usr/share/bash-completion/completions/morsk-cli \
         usr/share/doc/morsk/copyright usr/share/doc/morsk/changelog.gz usr/share/mime/packages/morsk.xml; do
  grep -q " \./$f\$" <<< "$listing" || fail "not in the package: /$f"
done
# Nothing under /etc (no conffile to look after) or /usr/local.
! grep -Eq ' \./(etc|usr/local)/' <<< "$listing" || fail "files under /etc or /usr/local"
grep -q 'postinst' <<< "$info" && grep -q 'postrm' <<< "$info" || fail "maintainer scripts missing"

dpkg-deb -x "$deb" "$root"
dpkg-deb -e "$deb" "$root/DEBIAN"
grep -q 'udevadm control --reload-rules' "$root/DEBIAN/postinst" || fail "postinst does not reload the udev rules"
grep -q 'udevadm control --reload-rules' "$root/DEBIAN/postrm" || fail "postrm does not reload the udev rules"
sh -n "$root/DEBIAN/postinst" && sh -n "$root/DEBIAN/postrm"

# The extracted programs run from the scratch root.
[ "$("$root/usr/bin/morsk-cli" --version)" = "morsk-cli 1.0" ] || fail "morsk-cli --version"
grep -q '^Usage: morsk-cli' <<< "$("$root/usr/bin/morsk-cli" --help)" || fail "morsk-cli --help"
grep -q '1.0' <<< "$(QT_QPA_PLATFORM=offscreen "$root/usr/bin/morsk" --version)" || fail "morsk --version"
# Used as a new user would: from an empty folder, with a fresh HOME. The
# shipped list is the package's (MORSK_DATA_DIR: it is not installed here).
work="$root/work" home="$root/home"
mkdir "$work" "$home"
export MORSK_DATA_DIR="$root/usr/share/morsk"
unset MORSK_HOME
cli() { (cd "$work" && HOME="$home" "$root/usr/bin/morsk-cli" "$@"); }
cli --simulate chips > "$root/chips" 2> "$root/chips.err" || fail "morsk-cli --simulate chips: $(cat "$root/chips.err")"
grep -qx 'ATMEL/ATMEGA8' "$root/chips" || fail "morsk-cli --simulate chips lists no ATMEL/ATMEGA8"
grep -qx "morsk-cli: 数据文件夹: $home/.morsk" "$root/chips.err" || fail "no line names the data folder: $(cat "$root/chips.err")"
cmp -s "$home/.morsk/Device.csv" "$MORSK_DATA_DIR/Device.csv" || fail "the user's folder was not seeded"
[ -z "$(ls -A "$work")" ] || fail "morsk-cli wrote into the working folder: $(ls -A "$work")"
printf ':0400000001020304F2\n:00000001FF\n' > "$work/fw.hex"
cli --simulate --chip ATMEL/ATMEGA8 --load fw.hex program verify > "$root/run" 2>&1 || fail "program verify: $(cat "$root/run")"
grep -qx '效验器件完成!' "$root/run" || fail "program verify: $(cat "$root/run")"
grep -qx 'device: ATMEGA8' <<< "$(cli --simulate --chip atmel/atmega8 profile 2> /dev/null)" || fail "--chip ignoring case"
# The manual page's examples that need no hardware, as they stand.
examples="$(zcat "$root/usr/share/man/man1/morsk-cli.1.gz" | sed -n '/^\.SH EXAMPLES/,/^\.SH/p' |
  grep '^morsk\\-cli .*\\-\\-simulate' | sed 's/\\-/-/g')"
[ "$(wc -l <<< "$examples")" -ge 2 ] || fail "the manual page has no examples to try: $examples"
cp "$work/fw.hex" "$work/firmware.hex"
while read -r example; do
  (cd "$work" && HOME="$home" PATH="$root/usr/bin:$PATH" bash -c "$example" > "$root/example" 2>&1) ||
    fail "manual page example $example: $(cat "$root/example")"
done <<< "$examples"

desktop-file-validate "$root/usr/share/applications/morsk.desktop"
# The desktop entry claims the program files only, and the package says
# what they are.
mime="$(sed -n 's/^MimeType=//p' "$root/usr/share/applications/morsk.desktop")"
[ "$mime" = "application/x-ihex;application/x-avr-eeprom-ihex;application/x-raw-firmware;" ] || fail "MimeType=$mime"
for type in $(tr ';' ' ' <<< "$mime"); do
  grep -q "<mime-type type=\"$type\">" "$root/usr/share/mime/packages/morsk.xml" || fail "$type is not described"
  grep -q "<mediatype>$type</mediatype>" "$root/usr/share/metainfo/org.morsk.Morsk.metainfo.xml" ||
    fail "the metainfo lacks $type"
done
! grep -q octet-stream "$root/usr/share/metainfo/org.morsk.Morsk.metainfo.xml" || fail "metainfo claims octet-stream"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.morsk.Morsk.metainfo.xml" > /dev/null
for page in morsk-cli morsk; do
  warnings="$(zcat "$root/usr/share/man/man1/$page.1.gz" | groff -man -Tutf8 -ww -z 2>&1)"
  [ -z "$warnings" ] || fail "$page.1: $warnings"
  man -l "$root/usr/share/man/man1/$page.1.gz" > /dev/null 2>&1 || fail "man -l $page.1"
done

# Completion, from the empty folder: commands, options, the languages,
# chip names from the device list in use, and the ports of the attached
# (here: virtual) programmers.
complete_words() {
  (cd "$work" && HOME="$home" PATH="$root/usr/bin:$PATH" bash -c '
    source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _morsk_cli; printf "%s\n" "${COMPREPLY[@]}"' \
    _ "$root/usr/share/bash-completion/completions/morsk-cli" "$@")
}
[ "$(complete_words morsk-cli ver)" = verify ] || fail "completion of commands"
grep -qx -- --sim-realtime <<< "$(complete_words morsk-cli --sim-r)" || fail "completion of options"
[ "$(complete_words morsk-cli --lang '' | sort | tr '\n' ' ')" = "en zh " ] || fail "completion of --lang"
grep -qx ATMEL/ATMEGA8 <<< "$(complete_words morsk-cli --chip '')" || fail "completion of --chip"
grep -qx ATMEL/ATMEGA328P <<< "$(complete_words morsk-cli --chip ATMEL/ATMEGA32)" || fail "completion of --chip"
grep -qx watch <<< "$(complete_words morsk-cli wa)" || fail "completion of watch"
grep -qx auto <<< "$(complete_words morsk-cli --chip au)" || fail "completion of --chip auto"
[ "$(complete_words morsk-cli --simulate --sim-programmers 2 --port '' | tr '\n' ' ')" = "all 1-1 1-2 " ] ||
  fail "completion of --port"

if command -v lintian > /dev/null; then
  findings="$(lintian --pedantic "$deb" 2>&1 | grep -E '^[EW]: ' || true)"
  [ -z "$findings" ] || fail "lintian: $findings"
fi
echo "package: $(basename "$deb") $(stat -c %s "$deb") bytes; Depends: $depends"
echo "package: 1 passed, 0 failed"
