// The page's side of the web front end (included ahead of Emscripten's own code): the canvas,
// the keyboard through a hidden input element (so that the browser's input method works),
// the mouse through Pointer Lock, sound through Web Audio, the player data files in
// IndexedDB, the lock that keeps a second tab away, and the page's buttons.
Module.korva = (function () {
  'use strict';
  const WIDTH = 640, HEIGHT = 400;
  const DIRECTORY = '/korva';
  const QUIZ = DIRECTORY + '/QDATA.KVQ';
  const BUNDLED_QUIZ = '/bundled/QDATA.KVQ';
  const $ = (id) => document.getElementById(id);
  const words = window.korvaWords;  // the page's own words (i18n.js)
  const files = Module.korvaData;   // quizzes and player files (page_data.js)
  const page = {
    frames: 0,            // pictures drawn on the canvas
    firstFrameAt: null,   // performance.now() of the first one
    state: 'loading',     // 'running' while the program runs, then 'ended'
    status: null,         // the program's exit status when it ended
    // Hooks of the touch, layout and accessibility code (touch.js, a11y.js): after a picture
    // is drawn (with the rows drawn), a layout of its own (true when it laid the page out),
    // and whether the hidden input may take the focus now (it opens a soft keyboard).
    drawn: [],
    layoutHook: null,
    mayFocusKeys: null,
  };

  // ---- Sleeping: the program waits here, in the browser's event loop ---------------------
  let wakeUp = null;
  // Timers count whole milliseconds and may fire a fraction early: rounded up, so that a
  // wait does not end just short of its deadline and sleep again for a clamped 4 ms.
  page.sleep = (ms) => new Promise((resolve) => {
    const timer = setTimeout(done, Math.ceil(ms));
    function done() { clearTimeout(timer); wakeUp = null; resolve(); }
    wakeUp = done;
  });
  function wake() { if (wakeUp) wakeUp(); }
  page.wake = wake;

  // ---- The picture -----------------------------------------------------------------------
  let canvas = null, context = null;
  let picture = 0, dirtyFrom = HEIGHT, dirtyTo = 0, frameRequest = 0;
  function draw() {
    frameRequest = 0;
    if (!picture || dirtyTo <= dirtyFrom) return;
    // Only the rows that changed (a menu's cursor changes a band of 16).
    const rows = dirtyTo - dirtyFrom;
    const bytes = new Uint8ClampedArray(HEAPU8.buffer, picture + dirtyFrom * WIDTH * 4, rows * WIDTH * 4);
    context.putImageData(new ImageData(bytes, WIDTH, rows), 0, dirtyFrom);
    for (const hook of page.drawn) hook(dirtyFrom, dirtyTo);
    dirtyFrom = HEIGHT;
    dirtyTo = 0;
    page.frames++;
    if (page.firstFrameAt === null) page.firstFrameAt = performance.now();
  }
  // A changed picture: drawn at the next animation frame, once however often it changes.
  page.onPicture = null;  // called with each changed picture as the program draws it (tests)
  page.show = (pointer, y1, y2) => {
    if (page.onPicture) page.onPicture(performance.now());
    picture = pointer;
    dirtyFrom = Math.min(dirtyFrom, y1);
    dirtyTo = Math.max(dirtyTo, y2);
    if (!frameRequest) frameRequest = requestAnimationFrame(draw);
  };
  // The program ended: the last picture is drawn now (its buffer goes away with the run).
  page.layout = () => layout();
  page.drawNow = () => {
    if (frameRequest) cancelAnimationFrame(frameRequest);
    draw();
    picture = 0;
  };
  // The largest whole multiple of 640 x 400 that fits, centred (the stage letterboxes it).
  function layout() {
    if (page.layoutHook && page.layoutHook(canvas)) return;
    const stage = $('stage');
    const w = stage.clientWidth, h = stage.clientHeight;
    let scale = Math.floor(Math.min(w / WIDTH, h / HEIGHT));
    if (scale < 1) scale = Math.min(w / WIDTH, h / HEIGHT);  // smaller than the picture: all of it
    canvas.style.width = Math.max(1, Math.floor(WIDTH * scale)) + 'px';
    canvas.style.height = Math.max(1, Math.floor(HEIGHT * scale)) + 'px';
  }
  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if ($('stage').requestFullscreen) $('stage').requestFullscreen().catch(() => {});
    focusKeys();
  }
  function stamp() {
    const d = new Date(), two = (n) => String(n).padStart(2, '0');
    return '' + d.getFullYear() + two(d.getMonth() + 1) + two(d.getDate()) + '-' +
        two(d.getHours()) + two(d.getMinutes()) + two(d.getSeconds());
  }
  function download(blob, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }
  function screenshot() {
    canvas.toBlob((blob) => { if (blob) download(blob, 'korva-' + stamp() + '.png'); }, 'image/png');
  }

  // ---- Keys and typed text -----------------------------------------------------------------
  const SPECIAL = { Enter: 1, Escape: 2, Backspace: 3, ArrowUp: 4, ArrowDown: 5 };
  let composing = false;
  function focusKeys() {
    const keys = $('keys');
    if (page.mayFocusKeys && !page.mayFocusKeys()) return;
    if (keys && document.activeElement !== keys) keys.focus({ preventScroll: true });
  }
  page.focusKeys = focusKeys;
  function typeText(text) {
    if (!text) return;
    for (const c of text) Module._korva_character(c.codePointAt(0));
    wake();
  }
  page.typeText = typeText;
  function onKeyDown(e) {
    userGesture();
    // Keys pressed while the input method composes belong to it.
    if (e.isComposing || composing || e.keyCode === 229) return;
    if (e.key === 'F11' || (e.key === 'Enter' && e.altKey)) {
      e.preventDefault();
      if (!e.repeat) toggleFullscreen();
      return;
    }
    if (e.key === 'F12' || e.key === 'PrintScreen') {
      e.preventDefault();
      if (!e.repeat) screenshot();
      return;
    }
    if (e.ctrlKey || e.altKey || e.metaKey) return;  // the browser's own shortcuts
    if (page.state !== 'running') return;  // the page's buttons have the keys then
    // The game's text comes through the hidden input: it keeps the focus while the game runs
    // (a key pressed elsewhere, after a click on a button, goes there).
    if (e.key === 'Tab') e.preventDefault();
    focusKeys();
    const special = SPECIAL[e.key];
    if (special) {
      e.preventDefault();
      Module._korva_special_key(special);
      wake();
      return;
    }
    // The keypad's digits are digits whatever NumLock says; the digits and the space bar
    // are the game's own keys (and would scroll or type into the page otherwise).
    const keypad = /^Numpad([0-9])$/.exec(e.code || '');
    if (keypad || /^[0-9 ]$/.test(e.key)) {
      e.preventDefault();
      typeText(keypad ? keypad[1] : e.key);
    }
    // Everything else that types comes as text from the input element.
  }
  function onInput(e) {
    // Text being composed is the input method's until it is committed.
    if (composing || e.isComposing || e.inputType === 'insertCompositionText') return;
    typeText(e.data !== null && e.data !== undefined ? e.data : e.target.value);
    e.target.value = '';
  }
  function onCompositionEnd(e) {
    composing = false;
    typeText(e.data);
    e.target.value = '';
  }

  // ---- The mouse (/M): vertical motion and the left button -------------------------------
  let mouseWanted = false, mouseRemainder = 0;
  page.setMouseWanted = (wanted) => {
    mouseWanted = wanted;
    canvas.style.cursor = wanted ? 'none' : '';
    if (!wanted && document.pointerLockElement === canvas) document.exitPointerLock();
  };
  function onMouseMove(e) {
    if (!mouseWanted || (document.pointerLockElement !== canvas && e.target !== canvas)) return;
    // Page points to picture pixels, one driver unit each.
    mouseRemainder += e.movementY * HEIGHT / Math.max(1, canvas.clientHeight);
    const whole = Math.trunc(mouseRemainder);
    if (whole !== 0) {
      mouseRemainder -= whole;
      Module._korva_mouse_move(whole);
      wake();
    }
  }
  function onMouseButton(e) {
    if (e.button !== 0 || !mouseWanted) return;
    if (document.pointerLockElement !== canvas && e.target !== canvas) return;
    if (e.type === 'mousedown' && document.pointerLockElement !== canvas && canvas.requestPointerLock) {
      try { const p = canvas.requestPointerLock(); if (p && p.catch) p.catch(() => {}); } catch (err) {}
    }
    Module._korva_mouse_button(e.type === 'mousedown' ? 1 : 0);
    wake();
  }

  // ---- Sound: the beeper's samples through Web Audio ---------------------------------------
  // Browsers start audio only after a key or a click; until then (and while the sound is
  // off or suspended) the beeper's queue goes on by the machine clock.
  let gesture = false, soundOff = false, audioWanted = false, audio = null;
  const CHUNK = 1024;
  const WORKLET = `
    class KorvaBeeper extends AudioWorkletProcessor {
      constructor() {
        super();
        this.chunks = []; this.offset = 0; this.buffered = 0; this.asked = 0;
        this.port.onmessage = (e) => { this.chunks.push(e.data); this.buffered += e.data.length; this.asked -= e.data.length; };
      }
      process(inputs, outputs) {
        const out = outputs[0][0];
        let i = 0;
        while (i < out.length && this.chunks.length) {
          const chunk = this.chunks[0];
          const n = Math.min(out.length - i, chunk.length - this.offset);
          out.set(chunk.subarray(this.offset, this.offset + n), i);
          i += n; this.offset += n; this.buffered -= n;
          if (this.offset === chunk.length) { this.chunks.shift(); this.offset = 0; }
        }
        out.fill(0, i);
        while (this.buffered + this.asked < 3 * ${CHUNK}) { this.asked += ${CHUNK}; this.port.postMessage(${CHUNK}); }
        return true;
      }
    }
    registerProcessor('korva-beeper', KorvaBeeper);`;
  page.audio = { pulled: 0, heard: 0 };  // samples given to the output, and those not silent
  function pull(out) {
    const pointer = Module._korva_pull_audio(out.length, audio.context.sampleRate);
    const samples = HEAP16.subarray(pointer >> 1, (pointer >> 1) + out.length);
    let heard = 0;
    for (let i = 0; i < out.length; i++) {
      out[i] = samples[i] / 32768;
      if (samples[i] !== 0) heard++;
    }
    page.audio.pulled += out.length;
    page.audio.heard += heard;
  }
  function openAudio() {
    if (audio) {
      if (audio.context.state === 'suspended') audio.context.resume().catch(() => {});
      return;
    }
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    let context;
    try { context = new Context({ sampleRate: 48000 }); } catch (err) { context = new Context(); }
    audio = { context, node: null };
    const connect = (node) => { audio.node = node; node.connect(context.destination); };
    const fallback = () => {
      const node = context.createScriptProcessor(CHUNK, 0, 1);
      node.onaudioprocess = (e) => pull(e.outputBuffer.getChannelData(0));
      connect(node);
    };
    if (context.audioWorklet && window.AudioWorkletNode) {
      const url = URL.createObjectURL(new Blob([WORKLET], { type: 'text/javascript' }));
      context.audioWorklet.addModule(url).then(() => {
        const node = new AudioWorkletNode(context, 'korva-beeper', { numberOfInputs: 0, outputChannelCount: [1] });
        node.port.onmessage = (e) => {
          const samples = new Float32Array(e.data);
          pull(samples);
          node.port.postMessage(samples, [samples.buffer]);
        };
        connect(node);
      }, fallback);
    } else {
      fallback();
    }
    if (context.state === 'suspended') context.resume().catch(() => {});
  }
  // A browser without a usable audio output stays silent; the game goes on.
  function startAudio() {
    try { openAudio(); } catch (err) { audio = null; soundOff = true; }
  }
  function stopAudio() {
    if (audio && audio.context.state === 'running') audio.context.suspend().catch(() => {});
  }
  // The host asks for audio while something is to be heard; false when it cannot run now.
  page.wantAudio = (wanted) => {
    audioWanted = wanted;
    if (!wanted || soundOff || !gesture) {
      stopAudio();
      return false;
    }
    startAudio();
    return true;
  };
  function userGesture() {
    if (gesture) return;
    gesture = true;
    if (audioWanted && !soundOff) startAudio();
  }

  function toggleSound() {
    soundOff = !soundOff;
    $('sound').dataset.words = soundOff ? 'soundOn' : 'soundOff';
    $('sound').textContent = words.t($('sound').dataset.words);
    if (soundOff) stopAudio();
    else if (audioWanted) startAudio();
    focusKeys();
  }

  // ---- Player data files in IndexedDB --------------------------------------------------------
  // The page's directory holds the quiz data file and the player data files beside it.
  // Every file the safe save moves into place there (by its rename) is stored at once, under
  // its name; at start they are written back.  The quiz is not stored: it is the bundled one,
  // or one loaded for this page.
  // A save reaches the program as done only once its file is stored (page.stored(), awaited by
  // the program after each rename); whatever the storage does, a failure is a failed save.
  const store = { db: null, pending: [], failed: null };
  page.store = store;
  function openStore() {
    return new Promise((resolve) => {
      if (!window.indexedDB) { resolve(null); return; }
      let request;
      try { request = indexedDB.open('korva', 1); } catch (err) { resolve(null); return; }
      request.onupgradeneeded = () => request.result.createObjectStore('files');
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => resolve(null);
      request.onblocked = () => resolve(null);
    });
  }
  function restoreFiles(db) {
    return new Promise((resolve) => {
      const request = db.transaction('files', 'readonly').objectStore('files').openCursor();
      request.onsuccess = () => {
        const cursor = request.result;
        if (!cursor) { resolve(); return; }
        const name = String(cursor.key);
        if (name.indexOf('/') < 0 && name !== '.' && name !== '..') {
          FS.writeFile(DIRECTORY + '/' + name, new Uint8Array(cursor.value));
        }
        cursor.continue();
      };
      request.onerror = () => resolve();
    });
  }
  function storeFile(path) {
    if (!store.db) return;
    const name = path.slice(DIRECTORY.length + 1);
    let done;
    try {
      const bytes = FS.readFile(path);
      // Throws when the browser has closed the database (its data cleared, for instance).
      const transaction = store.db.transaction('files', 'readwrite');
      transaction.objectStore('files').put(bytes.slice().buffer, name);
      done = new Promise((resolve) => {
        transaction.oncomplete = () => resolve(null);
        transaction.onerror = transaction.onabort = () => resolve(String(transaction.error || 'error'));
      });
    } catch (err) {
      done = Promise.resolve(String(err && err.message || err));
    }
    store.pending.push(done);
    done.then((failure) => {
      if (failure === null) return;
      store.failed = failure;
      notice(words.t('storageFailed', { reason: failure }));
    });
  }
  // Resolves to whether every file renamed into the directory since the last call is stored.
  page.stored = async () => {
    const results = await Promise.all(store.pending.splice(0));
    return results.every((failure) => failure === null);
  };
  function watchSaves() {
    const rename = FS.rename;
    FS.rename = function (oldPath, newPath) {
      const result = rename.call(FS, oldPath, newPath);
      let path;
      try { path = FS.lookupPath(newPath).path; } catch (err) { return result; }
      const name = path.slice(DIRECTORY.length + 1);
      if (path.startsWith(DIRECTORY + '/') && name.indexOf('/') < 0 && !/\.(KVQ|LCK)$/i.test(name)) {
        try { storeFile(path); } catch (err) { store.pending.push(Promise.resolve(String(err))); }
      }
      return result;
    };
  }
  // Resolves when every stored save has reached IndexedDB.
  page.flushed = () => Promise.all(store.pending).then(() => undefined);
  function playerFile() {
    return UTF8ToString(Module._korva_player_file());
  }
  function downloadPlayers() {
    const path = playerFile();
    if (!path || !FS.analyzePath(path).exists) {
      alert(words.t('noPlayerFile'));
      return;
    }
    download(new Blob([FS.readFile(path)], { type: 'application/octet-stream' }), path.slice(path.lastIndexOf('/') + 1));
  }
  function replacePlayers(bytes) {
    const pointer = _malloc(Math.max(1, bytes.length));
    HEAPU8.set(bytes, pointer);
    const error = Module._korva_replace_player_file(pointer, bytes.length);
    _free(pointer);
    return error;
  }
  // A player data file chosen by the user replaces the current quiz's, once it reads as one
  // and the user agrees; the file it replaces is kept for one undo.
  function loadPlayers(bytes, name) {
    const path = playerFile();
    const refuse = (reason) => alert(words.t('playersRefused', { name, reason }));
    if (!path) { refuse(words.t('playersNoQuiz')); return; }
    const loaded = files.readPlayerFile(bytes);
    if (loaded.problem) { refuse(loaded.problem); return; }
    const old = FS.analyzePath(path).exists ? FS.readFile(path) : null;
    if (old) {
      const current = files.readPlayerFile(old);
      const count = current.problem ? '?' : current.players;
      if (!confirm(words.t('confirmPlayers', { count, newCount: loaded.players, name }))) return;
    }
    const error = replacePlayers(bytes);
    if (error !== 0) { refuse(words.t('playersFailed', { error })); return; }
    if (old) {
      notice(words.t('playersReplaced', { name }), words.t('undo'), () => {
        const undone = replacePlayers(old);
        if (undone !== 0) { refuse(words.t('playersFailed', { error: undone })); return; }
        notice(words.t('playersUndone'), null, null, true);
        startAgain();
      });
    }
    startAgain();
  }
  // A quiz data file or a source chosen by the user: the program starts again on it, unless a
  // source has errors (the list shows them; the game goes on).
  function loadQuiz(bytes, name) {
    if (files.placeQuiz(bytes, name, QUIZ)) startAgain();
  }
  function downloadQuiz() {
    if (!FS.analyzePath(QUIZ).exists) return;
    download(new Blob([FS.readFile(QUIZ)], { type: 'application/octet-stream' }), files.quizName);
  }
  function pickFile(input, then) {
    const file = input.files && input.files[0];
    input.value = '';
    if (!file) return;
    file.arrayBuffer().then((buffer) => { then(new Uint8Array(buffer), file.name); focusKeys(); });
  }

  // ---- The lock of the player data: one tab at a time ------------------------------------------
  let lockHeld = false;
  page.takeLock = () => {
    if (lockHeld) return Promise.resolve(true);
    if (!navigator.locks) return Promise.resolve(true);  // no lock to be had: go on without
    return new Promise((resolve) => {
      navigator.locks.request('korva-player-data', { ifAvailable: true }, (lock) => {
        if (!lock) { resolve(false); return undefined; }
        lockHeld = true;
        resolve(true);
        return new Promise(() => {});  // held for the page's life
      }).catch(() => resolve(true));
    });
  };

  // ---- The program's runs ------------------------------------------------------------------------
  // The page's address carries the command line: ?args=/S0%20/M
  page.screenText = () => UTF8ToString(Module._korva_screen_text());
  page.args = () => new URLSearchParams(location.search).get('args') || '';
  let startAgainClicked = null;
  function startAgain() {
    if (startAgainClicked) startAgainClicked();
    else { Module._korva_restart(); wake(); }
  }
  page.running = () => {
    page.state = 'running';
    $('again').hidden = true;
    focusKeys();
  };
  page.ended = (status) => new Promise((resolve) => {
    page.state = 'ended';
    page.status = status;
    stopAudio();
    const button = $('again');
    button.hidden = false;
    button.focus();
    startAgainClicked = () => { startAgainClicked = null; resolve(); };
  });
  // A line in the page's bar for what the picture cannot say, with a button when `label`.
  // (A fault is logged as an error; a report of what the user did, with `label`, is not.)
  function notice(text, label, action, report = Boolean(label)) {
    const line = $('notice');
    line.textContent = text;
    if (label) {
      const button = document.createElement('button');
      button.textContent = label;
      button.addEventListener('click', () => { line.hidden = true; action(); focusKeys(); });
      line.appendChild(button);
    }
    line.hidden = false;
    if (report) console.info('korva: ' + text);
    else console.error('korva: ' + text);
  }
  page.prepare = async () => {
    FS.mkdir(DIRECTORY);
    store.db = await openStore();
    if (!store.db) notice(words.t('noStorage'));
    if (store.db) await restoreFiles(store.db);
    // The quiz: the one at ?quiz=URL (none when it cannot be had: the program says so), or
    // the bundled one.
    const address = new URLSearchParams(location.search).get('quiz');
    if (address !== null) {
      const problem = await files.fetchQuiz(address, QUIZ);
      if (problem) notice(problem);
    } else {
      FS.writeFile(QUIZ, FS.readFile(BUNDLED_QUIZ));
    }
    watchSaves();
    return page.takeLock();
  };

  // ---- The page's elements -------------------------------------------------------------------
  function setUp() {
    canvas = $('screen');
    context = canvas.getContext('2d', { alpha: false, willReadFrequently: true });
    context.fillStyle = '#000';
    context.fillRect(0, 0, WIDTH, HEIGHT);
    layout();
    window.addEventListener('resize', layout);
    // The bar's notice and the list of a source's messages take room from the picture too.
    if (window.ResizeObserver) new ResizeObserver(layout).observe($('stage'));
    document.addEventListener('fullscreenchange', layout);
    window.addEventListener('keydown', onKeyDown, true);
    const keys = $('keys');
    keys.addEventListener('input', onInput);
    keys.addEventListener('compositionstart', () => { composing = true; });
    keys.addEventListener('compositionend', onCompositionEnd);
    document.addEventListener('mousemove', onMouseMove);
    document.addEventListener('mousedown', onMouseButton);
    document.addEventListener('mouseup', onMouseButton);
    document.addEventListener('pointerdown', userGesture, true);
    $('stage').addEventListener('click', focusKeys);
    $('fullscreen').addEventListener('click', toggleFullscreen);
    $('shot').addEventListener('click', () => { screenshot(); focusKeys(); });
    $('sound').addEventListener('click', toggleSound);
    $('again').addEventListener('click', startAgain);
    $('save-players').addEventListener('click', () => { downloadPlayers(); focusKeys(); });
    $('load-players').addEventListener('click', () => $('players-file').click());
    $('players-file').addEventListener('change', (e) => pickFile(e.target, loadPlayers));
    $('save-quiz').addEventListener('click', () => { downloadQuiz(); focusKeys(); });
    $('load-quiz').addEventListener('click', () => $('quiz-file').click());
    $('quiz-file').addEventListener('change', (e) => pickFile(e.target, loadQuiz));
    focusKeys();
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', setUp);
  else setUp();
  window.korvaPage = page;
  return page;
})();
