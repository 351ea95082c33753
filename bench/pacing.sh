#!/usr/bin/env bash
# The pace of the roulette and of the bonus count, read from the audio log of a game's first
# stage played right with sound on (the perfect stage's 50-point bonus, then the roulette,
# stopped after 3 s).
#
#   bench/pacing.sh [BUILD_DIR] [--real-time]
#
# Prints the roulette's tick spacing before the stop (median), its last slowing gap, and the
# bonus count's time per point and for all 50 points (first note to the last note's end).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
clock=${2:-}
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8
"$build/kvq" build "$top/data/quiz.tsv" -o "$work/QDATA.KVQ" > /dev/null 2>&1
"$build/korva-sim" --cwd "$work" --idle-limit 1 -e 'UNTIL "新しく作成しますか" 30 "y" ENTER
  UNTIL "終了する" 30 DOWN DOWN DOWN ENTER UNTIL "入力して下さい" "たろう" ENTER
  UNTIL "登録しました" WAIT 3 ESC UNTIL "終了する" DOWN DOWN DOWN DOWN DOWN ENTER' > /dev/null 2>&1 || true
"$build/korva-sim" --cwd "$work" --idle-limit 1 $clock --audio-log "$work/audio.log" -e 'UNTIL "終了する" 30
  ENTER UNTIL "あなたの名前を選んで下さい" ENTER REPEAT 8 RIGHT 0.3 END
  UNTIL "なにかキーを押して下さい" 60 WAIT 3 SPACE WAIT 15' > /dev/null 2>&1 || true
# The tally's notes are A in octave 4 (880 Hz), the roulette's ticks C in octave 5.
awk '
  # (64th notes at tempo 255, 1/68 s: no tune has them)
  $2 > 0.0145 && $2 < 0.0149 && $3 > 879 && $3 < 881 { tally[++t] = $1 }
  $2 > 0.0145 && $2 < 0.0149 && $3 > 1046 && $3 < 1047 { tick[++n] = $1 }
  END {
    for (i = 2; i <= n - 17; ++i) gap[i - 1] = tick[i] - tick[i - 1]
    m = n - 18
    for (i = 2; i <= m; ++i) for (j = i; j > 1 && gap[j - 1] > gap[j]; --j) { x = gap[j]; gap[j] = gap[j - 1]; gap[j - 1] = x }
    printf "roulette: %d ticks; before the stop %.4f s apart (median of %d); last slowing gap %.4f s\n",
      n, gap[int((m + 1) / 2)], m, tick[n] - tick[n - 1]
    step = (tally[t] - tally[1]) / (t - 1)
    printf "bonus count: %d points, %.4f s a point, %.3f s in all\n", t, step, tally[t] - tally[1] + step
  }' "$work/audio.log"
