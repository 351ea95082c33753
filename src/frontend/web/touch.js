// The page on touch screens and small screens (included after page.js): a tap on the picture
// becomes the keys it stands for on the screen shown (the program reads keys as ever and never
// learns of touch), a row of the keys a touch screen lacks, the soft keyboard only while the
// program waits for typed text, and the picture filling a small screen in the largest 16:10
// rectangle, scaled sharply.
(function (page) {
  'use strict';
  const WIDTH = 640, HEIGHT = 400;
  const $ = (id) => document.getElementById(id);

  // The texts of the page's own controls, in one place: [shown, spoken].
  const LABELS = {
    menu: ['☰', 'Menu'],
    escape: ['ESC', 'Escape'],
    up: ['↑', 'Up'],
    down: ['↓', 'Down'],
    enter: ['Enter', 'Enter'],
    yes: ['Y', 'Yes'],
    no: ['N', 'No'],
    keyRow: ['', 'Game keys'],
  };
  // What a screen reader says for them, in the page's language when its table has it.
  const WORD_KEYS = { menu: 'keyMenu', escape: 'keyEscape', up: 'keyUp', down: 'keyDown', enter: 'keyEnter',
                      yes: 'keyYes', no: 'keyNo', keyRow: 'keyRow' };
  if (window.korvaWords) {
    for (const name of Object.keys(LABELS)) LABELS[name][1] = window.korvaWords.t(WORD_KEYS[name]);
  }
  page.labels = Object.assign(page.labels || {}, LABELS);

  // ---- What the screen shows, as the program's front end reads it (screen_map.h) ------------
  let reading = null;
  page.readScreen = () => {
    if (!Module._korva_reading) return null;
    try { return JSON.parse(UTF8ToString(Module._korva_reading())); } catch (err) { return null; }
  };
  page.reading = () => reading;
  page.onReading = [];  // called with each new reading (a11y.js)
  function read() {
    reading = page.readScreen();
    if (!reading) return;
    showYesNo(reading.yesNo >= 0);
    const keys = $('keys');
    // The soft keyboard goes away with the field that wanted it.
    if (touch && !reading.typing && document.activeElement === keys) keys.blur();
    for (const hook of page.onReading) hook(reading);
  }

  // ---- Touch: a tap is the keys it stands for ----------------------------------------------
  let touch = false;
  const coarse = window.matchMedia ? window.matchMedia('(pointer: coarse)') : null;
  function setTouch(on) {
    if (on === touch) return;
    touch = on;
    document.documentElement.classList.toggle('touch', on);
    page.layout();
  }
  page.isTouch = () => touch;
  // Typed text only through the soft keyboard when the program asks for it.
  page.mayFocusKeys = () => !touch || !!(reading && reading.typing);

  let down = null;  // the touch that may become a tap
  function onPointerDown(e) {
    if (e.pointerType === 'mouse') return;
    setTouch(true);
    // No compatibility mouse events: with /M they would click the program's mouse.
    e.preventDefault();
    down = { id: e.pointerId, x: e.clientX, y: e.clientY, at: performance.now() };
  }
  function onPointerUp(e) {
    if (!down || e.pointerId !== down.id) return;
    const start = down;
    down = null;
    e.preventDefault();
    // A tap, not a swipe or a long press.
    if (Math.hypot(e.clientX - start.x, e.clientY - start.y) > 24 || performance.now() - start.at > 1500) return;
    tapAt(e.currentTarget, e.clientX, e.clientY);
  }
  function tapAt(element, clientX, clientY) {
    if (page.state !== 'running') return;
    const rect = element.getBoundingClientRect();
    if (rect.width <= 0 || rect.height <= 0) return;
    const x = Math.floor((clientX - rect.left) * WIDTH / rect.width);
    const y = Math.floor((clientY - rect.top) * HEIGHT / rect.height);
    tapPicture(x, y);
  }
  // A tap on picture pixel (x, y); also the accessible copy's rows (a11y.js).
  page.tapPicture = (x, y) => {
    const result = Module._korva_tap(x, y);
    page.lastTap = { x, y, result };  // (tests)
    if (result === 1) page.wake();
    else if (result === 2) $('keys').focus({ preventScroll: true });
    return result;
  };
  const tapPicture = page.tapPicture;

  // ---- The row of keys a touch screen lacks -------------------------------------------------
  const SPECIAL = { escape: 2, up: 4, down: 5, enter: 1 };
  function pressKey(name) {
    if (page.state !== 'running') return;
    if (SPECIAL[name]) {
      Module._korva_special_key(SPECIAL[name]);
      page.wake();
      return;
    }
    // Y and N: the letter; a line being typed (the text cursor on the question's row) ends
    // with Enter as well.
    page.typeText(name === 'yes' ? 'y' : 'n');
    const r = page.readScreen();
    if (r && r.yesNo >= 0 && r.textCursor === r.yesNo) Module._korva_special_key(SPECIAL.enter);
    page.wake();
  }
  function button(name, parent) {
    const b = document.createElement('button');
    b.id = 'key-' + name;
    b.type = 'button';
    b.textContent = LABELS[name][0];
    b.setAttribute('aria-label', LABELS[name][1]);
    b.tabIndex = -1;
    // The focus stays where it is (a soft keyboard stays open while a name is typed).
    b.addEventListener('pointerdown', (e) => e.preventDefault());
    b.addEventListener('mousedown', (e) => e.preventDefault());
    parent.appendChild(b);
    return b;
  }
  function showYesNo(shown) {
    for (const name of ['yes', 'no']) {
      const b = $('key-' + name);
      if (b && b.hidden === shown) b.hidden = !shown;
    }
  }

  // ---- The picture filling a small screen ----------------------------------------------------
  // The largest 16:10 rectangle that fits; sharp: nearest-neighbour to the next whole multiple
  // of the picture at the screen's device pixels, then smoothly down to the rectangle (each
  // picture pixel a block; only where two blocks meet does a device pixel mix them).
  let sharp = null, sharpContext = null, multiple = 0, filled = false;
  function small(stage) {
    return touch || stage.clientWidth < WIDTH || stage.clientHeight < HEIGHT;
  }
  function fillLayout(canvas) {
    const stage = $('stage');
    const root = document.documentElement;
    root.classList.toggle('landscape', window.innerWidth > window.innerHeight);
    fitViewport();
    if (!small(stage)) {
      if (filled) {
        filled = false;
        root.classList.remove('filled');
      }
      return false;
    }
    filled = true;
    root.classList.add('filled');
    const w = stage.clientWidth, h = stage.clientHeight;
    const scale = Math.max(0.01, Math.min(w / WIDTH, h / HEIGHT));
    const ratio = window.devicePixelRatio || 1;
    // Whole device pixels, 16:10.
    const deviceWidth = Math.max(16, Math.floor(WIDTH * scale * ratio / 16) * 16);
    const cssWidth = deviceWidth / ratio, cssHeight = deviceWidth * HEIGHT / WIDTH / ratio;
    const n = Math.max(1, Math.ceil(deviceWidth / WIDTH - 1e-9));
    if (n !== multiple) {
      multiple = n;
      sharp.width = WIDTH * n;
      sharp.height = HEIGHT * n;
      sharpContext = sharp.getContext('2d', { alpha: false });
    }
    sharp.style.width = cssWidth + 'px';
    sharp.style.height = cssHeight + 'px';
    copyRows(canvas, 0, HEIGHT);
    return true;
  }
  function copyRows(canvas, y1, y2) {
    if (!filled || !sharpContext || y2 <= y1) return;
    sharpContext.imageSmoothingEnabled = false;
    sharpContext.drawImage(canvas, 0, y1, WIDTH, y2 - y1, 0, y1 * multiple, WIDTH * multiple, (y2 - y1) * multiple);
  }
  // While a soft keyboard is up the visual viewport is what is left above it: the page is
  // laid out in it, so that the picture stays in sight.
  function fitViewport() {
    const v = window.visualViewport;
    const body = document.body;
    if (!touch || !v) {
      body.style.height = '';
      body.style.transform = '';
      return;
    }
    body.style.height = Math.round(v.height) + 'px';
    body.style.transform = v.offsetTop ? 'translateY(' + Math.round(v.offsetTop) + 'px)' : '';
  }

  function setUp() {
    const stage = $('stage');
    const canvas = $('screen');
    sharp = document.createElement('canvas');
    sharp.id = 'sharp';
    sharp.setAttribute('aria-hidden', 'true');
    stage.insertBefore(sharp, canvas.nextSibling);
    // The key row and the menu button of the compact bar.
    const row = document.createElement('div');
    row.id = 'touch-keys';
    row.setAttribute('role', 'toolbar');
    row.setAttribute('aria-label', LABELS.keyRow[1]);
    for (const name of ['escape', 'up', 'down', 'enter', 'yes', 'no']) {
      button(name, row).addEventListener('click', () => pressKey(name));
    }
    showYesNo(false);
    stage.parentNode.insertBefore(row, stage.nextSibling);
    const bar = $('bar');
    const menu = button('menu', bar);
    menu.setAttribute('aria-expanded', 'false');
    bar.insertBefore(menu, bar.firstChild);
    menu.addEventListener('click', () => {
      const open = !bar.classList.contains('open');
      bar.classList.toggle('open', open);
      menu.setAttribute('aria-expanded', String(open));
    });
    // A choice in the menu closes it.
    bar.addEventListener('click', (e) => {
      if (e.target !== menu && e.target.tagName === 'BUTTON') {
        bar.classList.remove('open');
        menu.setAttribute('aria-expanded', 'false');
      }
    });
    for (const element of [canvas, sharp]) {
      element.addEventListener('pointerdown', onPointerDown);
      element.addEventListener('pointerup', onPointerUp);
      element.addEventListener('pointercancel', () => { down = null; });
    }
    page.drawn.push((y1, y2) => { copyRows(canvas, y1, y2); read(); });
    page.layoutHook = fillLayout;
    if (coarse) {
      const changed = () => setTouch(coarse.matches);
      if (coarse.addEventListener) coarse.addEventListener('change', changed);
    }
    if (window.ResizeObserver) new ResizeObserver(() => page.layout()).observe(stage);
    if (window.visualViewport) {
      window.visualViewport.addEventListener('resize', () => page.layout());
      window.visualViewport.addEventListener('scroll', () => page.layout());
    }
    setTouch(!!(coarse && coarse.matches));
    page.layout();
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', setUp);
  else setUp();
})(Module.korva);
