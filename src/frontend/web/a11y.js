// The page for a screen reader (included after touch.js): an accessible copy of the text
// screen, read from the machine's text plane (touch.js's readings), and a live region that
// says what changed as a person would read it aloud: the new text (a question, its choices,
// the result of an answer, the score), where the list's cursor stands, and the countdown's
// seconds, at most once a second.
(function (page) {
  'use strict';
  const $ = (id) => document.getElementById(id);

  // The page's own words, in one place.
  const TEXTS = {
    screen: window.korvaWords ? window.korvaWords.t('gameScreen') : 'Game screen',
    entry: (text, k, n) => `${text} (${k}/${n})`,
    seconds: (s) => `${s}`,
  };
  page.labels = Object.assign(page.labels || {}, { a11y: TEXTS });

  // Text that is still being drawn (a line sliding in, a list filling) is said once it has
  // rested this long, or at the latest after the longer wait.
  const REST_MS = 250, LONGEST_MS = 1000;
  const announced = { lines: [], at: 0, seconds: 0, cursor: -1, list: null };
  let pending = null, waiting = 0, firstChangeAt = 0, lastSecondsAt = -1e9;
  let copy = null, live = null, timer = null;
  page.announcements = [];  // every text given to the live region (tests)

  function say(text) {
    if (!text) return;
    live.textContent = text;
    page.announcements.push(text);
    if (page.announcements.length > 200) page.announcements.shift();
  }

  // A screen row in the pieces a person reads apart: text separated by three columns or more
  // of blanks (panels side by side share a row), each with its column.
  const width = (c) => { const u = c.codePointAt(0); return u < 0x100 || (u >= 0xff61 && u <= 0xff9f) ? 1 : 2; };
  function pieces(line) {
    const out = [];
    let column = 0, piece = null, gap = '', gapWidth = 0;
    for (const c of line || '') {
      const w = width(c);
      if (c === ' ' || c === '\u3000') {
        if (piece) { gap += c; gapWidth += w; }
      } else {
        if (piece && gapWidth >= 3) { out.push(piece); piece = null; }
        if (!piece) piece = { column, text: c };
        else piece.text += gap + c;
        gap = '';
        gapWidth = 0;
      }
      column += w;
    }
    if (piece) out.push(piece);
    return out;
  }
  // Marks that only draw (the name field's overline) say nothing.
  const silent = (text) => /^[\uffe3\u3000 ]*$/.test(text);
  // The text of the entry the list's cursor stands on: its row from the entries' column.
  function entryText(lines, list) {
    return pieces(lines[list.cursor]).filter((p) => p.column >= list.column + 4).map((p) => p.text).join(' ');
  }
  // A piece said a moment ago in the same row is not said again (a blinking result shows two
  // texts in turn).
  const REPEAT_MS = 3000;
  const recent = new Map();

  // The rows of the copy: one element a row of text; the list's entries say which one the
  // cursor is on, and a click on one (a screen reader's activation) taps it.
  function renderCopy(lines, list, rows) {
    copy.textContent = '';
    lines.forEach((line, row) => {
      if (!line.trim()) return;
      const element = document.createElement('div');
      element.textContent = line.trim();
      if (list && row >= list.first && row <= list.last) {
        element.setAttribute('role', 'button');
        if (row === list.cursor) element.setAttribute('aria-current', 'true');
        element.addEventListener('click', () => {
          page.tapPicture((list.column + 6) * 8, Math.floor((row + 0.5) * 400 / rows));
        });
      }
      copy.appendChild(element);
    });
  }

  function flush() {
    waiting = 0;
    const r = pending;
    pending = null;
    if (!r) return;
    const lines = r.text.split('\n');
    const parts = [];
    const now = performance.now();
    for (let i = 0; i < lines.length; i++) {
      if (lines[i] === (announced.lines[i] || '')) continue;
      const before = new Set(pieces(announced.lines[i]).map((p) => p.column + ':' + p.text));
      for (const piece of pieces(lines[i])) {
        const key = i + ':' + piece.text;
        if (before.has(piece.column + ':' + piece.text) || silent(piece.text)) continue;
        if (now - (recent.get(key) || -1e9) < REPEAT_MS) continue;
        recent.set(key, now);
        parts.push(piece.text);
      }
    }
    recent.forEach((at, key) => { if (now - at >= REPEAT_MS) recent.delete(key); });
    const list = r.list;
    const sameList = list && announced.list && list.first === announced.list.first &&
        list.last === announced.list.last && list.column === announced.list.column;
    // A list that has just come up is said whole, whether or not its rows were said already
    // as they were drawn: the choices, then where the cursor stands.
    if (list && !sameList) {
      for (let row = list.first; row <= list.last; row++) {
        const entry = entryText(lines, { cursor: row, column: list.column });
        if (entry && !parts.includes(entry)) parts.push(entry);
      }
    }
    if (list && (!sameList || list.cursor !== announced.cursor || parts.length)) {
      parts.push(TEXTS.entry(entryText(lines, list), list.cursor - list.first + 1, list.last - list.first + 1));
    }
    announced.lines = lines;
    announced.list = list;
    announced.cursor = list ? list.cursor : -1;
    renderCopy(lines, list, r.rows);
    say(parts.join('\n'));
  }

  function onReading(r) {
    const now = performance.now();
    const lines = r.text.split('\n');
    const textChanged = lines.length !== announced.lines.length || lines.some((l, i) => l !== announced.lines[i]);
    const list = r.list;
    const cursorMoved = (list ? list.cursor : -1) !== announced.cursor;
    // The countdown: its digit as it changes, at most once a second.
    const seconds = list ? list.seconds : 0;
    if (seconds !== announced.seconds) {
      announced.seconds = seconds;
      if (!seconds) timer.textContent = '';
      else if (now - lastSecondsAt >= 1000) {
        lastSecondsAt = now;
        timer.textContent = TEXTS.seconds(seconds);
        page.announcements.push(TEXTS.seconds(seconds));
      }
    }
    if (!textChanged && !cursorMoved) return;
    if (!pending) firstChangeAt = now;
    pending = r;
    // A cursor moved on a still screen is said at once; new text once it rests.
    if (waiting) clearTimeout(waiting);
    if (!textChanged) {
      flush();
      return;
    }
    waiting = setTimeout(flush, now - firstChangeAt >= LONGEST_MS ? 0 : REST_MS);
  }

  function setUp() {
    const reader = document.createElement('div');
    reader.id = 'reader';
    copy = document.createElement('div');
    copy.id = 'screen-copy';
    copy.setAttribute('role', 'region');
    copy.setAttribute('aria-label', TEXTS.screen);
    live = document.createElement('div');
    live.id = 'announce';
    live.setAttribute('role', 'log');
    live.setAttribute('aria-live', 'polite');
    live.setAttribute('aria-atomic', 'true');
    // The countdown in a region of its own: its seconds do not cut a question short.
    timer = document.createElement('div');
    timer.id = 'countdown';
    timer.setAttribute('role', 'timer');
    timer.setAttribute('aria-live', 'polite');
    timer.setAttribute('aria-atomic', 'true');
    reader.appendChild(live);
    reader.appendChild(timer);
    reader.appendChild(copy);
    document.body.appendChild(reader);
    // The picture itself says nothing a screen reader could use: the copy speaks for it.
    for (const id of ['screen', 'sharp']) {
      const canvas = $(id);
      if (canvas) canvas.setAttribute('aria-hidden', 'true');
    }
    page.onReading.push(onReading);
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', setUp);
  else setUp();
})(Module.korva);
