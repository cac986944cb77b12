#!/usr/bin/env bash
# Compares TestDisk with PhotoRec on a 512 MiB ext4 image holding a few
# hundred deleted media files (made by ffmpeg), a deleted block of noise and
# some live files. Both carve free space only; a file counts as intact when
# its bytes equal a deleted original's.
#
#   device/scanner/bench/carving/run.sh [path/to/TestDisk]     (default: build/stage/Resources/x86_64/TestDisk)
#   KEEP=1 keeps the work folder; WORK=dir chooses it.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
testdisk=${1:-$here/../../../../build/stage/Resources/x86_64/TestDisk}
[ -x "$testdisk" ] || { echo "TestDisk not found at $testdisk (build it, or pass its path)" >&2; exit 1; }
for tool in ffmpeg mke2fs debugfs photorec zip sha256sum perl; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool (run scripts/bootstrap.sh)" >&2; exit 1; }
done

work=${WORK:-$(mktemp -d /tmp/carving-bench-XXXXXX)}
mkdir -p "$work"
[ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$work"' EXIT
src=$work/src
rm -rf "$src" && mkdir -p "$src"
ff="ffmpeg -nostdin -v error -y"

echo "making sample files in $work ..."
for t in jpg png mp4 mp3 ogg flac mpg pdf docx; do mkdir -p "$src/$t"; done
# Moving test patterns and chirps, cut into segments: every file differs.
$ff -f lavfi -i testsrc2=size=1280x720:rate=10 -frames:v 150 -q:v 3 "$src/jpg/p%03d.jpg"
$ff -f lavfi -i mandelbrot=size=640x480:rate=10 -frames:v 40 "$src/png/p%03d.png"
chirp="aevalsrc=0.5*sin(2*PI*(200+20*t)*t):s=44100:d=120"
$ff -f lavfi -i testsrc2=size=640x360:rate=25:duration=60 -f lavfi -i "$chirp" -shortest \
    -c:v libx264 -pix_fmt yuv420p -g 50 -c:a aac -f segment -segment_time 2 -reset_timestamps 1 "$src/mp4/v%03d.mp4"
$ff -f lavfi -i "$chirp" -c:a libmp3lame -f segment -segment_time 3 "$src/mp3/a%03d.mp3"
$ff -f lavfi -i "$chirp" -t 90 -c:a libvorbis -f segment -segment_time 3 "$src/ogg/a%03d.ogg"
$ff -f lavfi -i "$chirp" -t 60 -c:a flac -f segment -segment_time 3 "$src/flac/a%03d.flac"
$ff -f lavfi -i testsrc2=size=640x360:rate=25:duration=20 -c:v mpeg2video -f segment -segment_format vob \
    -segment_time 2 "$src/mpg/m%03d.mpg"
# ffmpeg's FLAC files carry 8 KiB of zero padding, which mke2fs -d stores as
# holes no carver can restore: drop the PADDING blocks (like metaflac).
for f in "$src"/flac/*.flac; do
    perl -e '
        local $/; open my $in, "<:raw", $ARGV[0] or die; my $d = <$in>; close $in;
        substr($d, 0, 4) eq "fLaC" or exit 0;
        my ($off, $out, $lastpos) = (4, "fLaC", -1);
        while (1) {
            my $h = ord(substr($d, $off, 1)); my $len = unpack("N", "\0" . substr($d, $off + 1, 3));
            if (($h & 0x7f) != 1) { $lastpos = length $out; $out .= chr($h & 0x7f) . substr($d, $off + 1, 3 + $len); }
            $off += 4 + $len; last if $h & 0x80;
        }
        substr($out, $lastpos, 1) = chr(ord(substr($out, $lastpos, 1)) | 0x80);
        $out .= substr($d, $off);
        open my $o, ">:raw", $ARGV[0] or die; print $o $out; close $o;' "$f"
done
for i in $(seq -w 1 20); do
    body="BT /F1 12 Tf 72 720 Td (Benchmark document $i $(head -c 6000 /dev/urandom | base64 -w0)) Tj ET"
    {
        printf '%%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n'
        printf '2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n'
        printf '3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>\nendobj\n'
        printf '4 0 obj\n<< /Length %d >>\nstream\n%s\nendstream\nendobj\n' "${#body}" "$body"
        printf 'trailer\n<< /Root 1 0 R >>\n%%%%EOF\n'
    } >"$src/pdf/d$i.pdf"
done
for i in $(seq -w 1 10); do
    d=$work/docx$i && rm -rf "$d" && mkdir -p "$d/word" "$d/_rels"
    echo '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>' >"$d/[Content_Types].xml"
    echo '<?xml version="1.0"?><Relationships/>' >"$d/_rels/.rels"
    { echo "<w:document><w:body><w:p><w:r><w:t>Report $i"; head -c 20000 /dev/urandom | base64; echo "</w:t></w:r></w:p></w:body></w:document>"; } >"$d/word/document.xml"
    (cd "$d" && zip -q -X -r "$src/docx/r$i.docx" '[Content_Types].xml' _rels word)
    rm -rf "$d"
done
# Segmenting can leave an empty last piece: not a file anyone lost.
find "$src" -type f -size -4k -delete
head -c $((64 << 20)) /dev/urandom >"$src/noise.bin"

# Every fifth file stays live; the rest and the noise are deleted.
deleted=$work/deleted.txt live=$work/live.txt cmds=$work/debugfs.cmd
: >"$deleted"; : >"$live"; echo "rm /noise.bin" >"$cmds"
n=0
for f in "$src"/*/*; do
    n=$((n + 1)); rel=${f#"$src"}; type=${rel#/}; type=${type%%/*}
    if [ $((n % 5)) -eq 0 ]; then
        echo "$(sha256sum <"$f" | cut -d' ' -f1) $type" >>"$live"
    else
        echo "$(sha256sum <"$f" | cut -d' ' -f1) $type" >>"$deleted"
        echo "rm $rel" >>"$cmds"
    fi
done
image=$work/userdata.img
rm -f "$image"
mke2fs -q -F -t ext4 -d "$src" "$image" 512M
debugfs -w -f "$cmds" "$image" >/dev/null 2>&1
echo "image: 512 MiB ext4, $(wc -l <"$deleted") deleted media files, $(wc -l <"$live") live ones, 64 MiB deleted noise"

now() { date +%s.%N; }
cat "$image" >/dev/null  # same page-cache state for both

rm -rf "$work/photorec" "$work/photorec.1"
t0=$(now)
(cd "$work" && photorec /d "$work/photorec" /cmd "$image" \
    partition_none,options,paranoid,mode_ext2,fileopt,everything,disable,jpg,enable,png,enable,mov,enable,mp3,enable,ogg,enable,flac,enable,mpg,enable,pdf,enable,zip,enable,freespace,search \
    </dev/null >/dev/null 2>&1)
t1=$(now)
rm -rf "$work/testdisk"
"$testdisk" --image "$image" --restore-dir "$work/testdisk" >"$work/testdisk.out" 2>/dev/null
t2=$(now)

# Intact files per type: restored files whose hash is a deleted original's;
# live files restored by mistake are counted apart.
count() {  # folder -> lines "type intact" plus "live N"
    find "$1" -type f ! -name report.xml -exec sha256sum {} + 2>/dev/null | cut -d' ' -f1 | sort -u >"$work/hashes"
    awk 'NR == FNR { seen[$1] = 1; next } FILENAME ~ /deleted/ { if ($1 in seen) n[$2]++ } FILENAME ~ /live/ { if ($1 in seen) live++ }
         END { for (t in n) print t, n[t]; print "live", live + 0 }' "$work/hashes" "$deleted" "$live"
}
count "$work/photorec.1" >"$work/pr.count"
count "$work/testdisk" >"$work/td.count"
td_time=$(awk "BEGIN{print $t2 - $t1}")
pr_time=$(awk "BEGIN{print $t1 - $t0}")

printf '\n%-6s %8s %10s %10s %8s\n' type deleted PhotoRec TestDisk ratio
for t in jpg png mp4 mp3 ogg flac mpg pdf docx; do
    total=$(awk -v t=$t '$2 == t' "$deleted" | wc -l)
    pr=$(awk -v t=$t '$1 == t { print $2 }' "$work/pr.count"); pr=${pr:-0}
    td=$(awk -v t=$t '$1 == t { print $2 }' "$work/td.count"); td=${td:-0}
    printf '%-6s %8d %10d %10d %8s\n' "$t" "$total" "$pr" "$td" "$(awk "BEGIN{ if ($pr > 0) printf \"%.2f\", $td / $pr; else print \"-\" }")"
done
prsum=$(awk '$1 != "live" { s += $2 } END { print s + 0 }' "$work/pr.count")
tdsum=$(awk '$1 != "live" { s += $2 } END { print s + 0 }' "$work/td.count")
printf '%-6s %8d %10d %10d %8s\n' all "$(wc -l <"$deleted")" "$prsum" "$tdsum" "$(awk "BEGIN{ if ($prsum > 0) printf \"%.2f\", $tdsum / $prsum; else print \"-\" }")"
printf '\nlive files restored: PhotoRec %s, TestDisk %s\n' \
    "$(awk '$1 == "live" { print $2 }' "$work/pr.count")" "$(awk '$1 == "live" { print $2 }' "$work/td.count")"
printf 'files written: PhotoRec %s, TestDisk %s\n' \
    "$(find "$work/photorec.1" -type f ! -name report.xml 2>/dev/null | wc -l)" "$(tail -1 "$work/testdisk.out")"
printf 'seconds: PhotoRec %.2f, TestDisk %.2f (TestDisk takes %.2fx PhotoRec'"'"'s time)\n' \
    "$pr_time" "$td_time" "$(awk "BEGIN{ print $td_time / $pr_time }")"
