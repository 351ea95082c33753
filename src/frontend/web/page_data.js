// The page's files of data (included ahead of Emscripten's code, before page.js): a quiz
// loaded or fetched by address, built in the page when it is a source (kvq's own code in the
// WebAssembly), the list of what its build found, and the check of a player data file
// before it replaces the players (its layout: docs/player-file.md).
Module.korvaData = (function () {
  'use strict';
  const words = () => window.korvaWords;
  const $ = (id) => document.getElementById(id);
  const data = {};

  // ---- Quiz data files and quiz sources --------------------------------------------------
  const MAGIC = 'KORVAQDT';  // bytes 34-41 of a quiz data file
  const SOURCE_NAME = /\.(tsv|csv|txt)$/i;
  function hasMagic(bytes) {
    if (bytes.length < 42) return false;
    for (let i = 0; i < 8; i++) if (bytes[34 + i] !== MAGIC.charCodeAt(i)) return false;
    return true;
  }
  // A source is a file named .tsv, .csv or .txt that is not a quiz data file; anything else
  // goes to the program as a quiz data file, which judges it by its magic.
  data.isSource = (name, bytes) => SOURCE_NAME.test(name) && !hasMagic(bytes);

  // The list under the bar: what a source's build found, by line.
  function showMessages(heading, messages, errors) {
    const box = $('messages');
    box.className = errors ? 'errors' : '';
    box.querySelector('h2').textContent = heading;
    const close = document.createElement('button');
    close.textContent = words().t('close');
    close.addEventListener('click', () => { box.hidden = true; });
    box.querySelector('h2').appendChild(close);
    const list = box.querySelector('ol');
    list.textContent = '';
    for (const m of messages) {
      const item = document.createElement('li');
      const where = document.createElement('span');
      where.className = 'where';
      where.textContent = (m.line ? words().t('atLine', { line: m.line }) : words().t('wholeFile')) + ' ' +
          words().t(m.warning ? 'warning' : 'error');
      item.appendChild(where);
      item.appendChild(document.createTextNode(m.text));
      list.appendChild(item);
    }
    box.hidden = false;
  }
  data.hideMessages = () => { $('messages').hidden = true; };

  // What the last quiz put in place came from: its name, for the download of the quiz.
  data.quizName = 'QDATA.KVQ';

  // A text in the program's memory, ended by a zero byte (freed by the caller).
  function newText(text) {
    const bytes = new TextEncoder().encode(text + '\0');
    const pointer = _malloc(bytes.length);
    HEAPU8.set(bytes, pointer);
    return pointer;
  }
  // Puts the quiz `bytes` (named `name`) at `path`: a quiz data file as it is, a source built
  // as kvq build builds it.  Returns false when a source had errors: nothing is written then,
  // and the list shows them.  Warnings are listed and the quiz goes in place.
  data.placeQuiz = (bytes, name, path) => {
    if (!data.isSource(name, bytes)) {
      FS.writeFile(path, bytes);
      data.hideMessages();
      data.quizName = name;
      return true;
    }
    const source = _malloc(Math.max(1, bytes.length));
    HEAPU8.set(bytes, source);
    const nameText = newText(name), pathText = newText(path);
    let result;
    try {
      result = JSON.parse(UTF8ToString(Module._korva_build_quiz(source, bytes.length, nameText, pathText)));
    } finally {
      _free(source);
      _free(nameText);
      _free(pathText);
    }
    data.lastBuild = result;  // (for the tests)
    if (!result.built) {
      showMessages(words().t('sourceErrors', { name }), result.messages.filter((m) => !m.warning), true);
      return false;
    }
    if (result.messages.length) showMessages(words().t('sourceWarnings', { name, count: result.messages.length }), result.messages, false);
    else data.hideMessages();
    data.quizName = name.replace(SOURCE_NAME, '') + '.KVQ';
    return true;
  };

  // The quiz of ?quiz=URL, fetched at the page's start and put at `path`.  Only data is
  // fetched (http or https, the page's own site or one that allows it); when nothing usable
  // comes, nothing is put there and the program says that there is no quiz.  Returns the
  // text of a notice, or null.
  data.fetchQuiz = async (address, path) => {
    let url;
    try { url = new URL(address, location.href); } catch (err) { url = null; }
    if (!url || (url.protocol !== 'https:' && url.protocol !== 'http:')) return words().t('quizAddress', { url: address });
    let bytes;
    try {
      const response = await fetch(url.href, { credentials: 'same-origin', cache: 'no-cache' });
      if (!response.ok) return words().t('quizNotFetched', { url: url.href, reason: response.status + ' ' + response.statusText });
      bytes = new Uint8Array(await response.arrayBuffer());
    } catch (err) {
      return words().t('quizNotFetched', { url: url.href, reason: String(err && err.message || err) });
    }
    let name = url.pathname.slice(url.pathname.lastIndexOf('/') + 1);
    try { name = decodeURIComponent(name); } catch (err) { /* the name as it stands */ }
    data.placeQuiz(bytes, name || 'QDATA.KVQ', path);
    return null;
  };

  // ---- Player data files -------------------------------------------------------------------
  const RECORD = 128, PLAYER_SLOTS = 10, RECORDS = 40;
  const SMALLEST = RECORD * RECORDS, LARGEST = 64 * 1024;
  // A name field: 16 bytes of CP932 text (single bytes or pairs), blanks as padding.
  function isName(bytes, at) {
    for (let i = at; i < at + 16; i++) {
      const b = bytes[i];
      if ((b >= 0x20 && b <= 0x7e) || (b >= 0xa1 && b <= 0xdf)) continue;
      if (((b >= 0x81 && b <= 0x9f) || (b >= 0xe0 && b <= 0xfc)) && i + 1 < at + 16) {
        const trail = bytes[++i];
        if ((trail >= 0x40 && trail <= 0x7e) || (trail >= 0x80 && trail <= 0xfc)) continue;
      }
      return false;
    }
    return true;
  }
  const DATE = /^\d{4}-\d\d-\d\d\d\d:\d\d:\d\d {2}$/;
  // The players registered in a player data file, or null with the problem's text.
  data.readPlayerFile = (bytes) => {
    if (bytes.length < SMALLEST || bytes.length > LARGEST) return { problem: words().t('playersSize', { size: bytes.length }) };
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    let players = 0, ended = false;
    for (let record = 0; record < PLAYER_SLOTS; record++) {
      const at = record * RECORD;
      if (bytes[at] === 0) { ended = true; continue; }
      if (!isName(bytes, at)) return { problem: words().t('playersRecord', { record: record + 1 }) };
      if (ended) return { problem: words().t('playersGap', { record: record + 1 }) };
      players++;
    }
    for (let record = PLAYER_SLOTS; record < RECORDS; record++) {
      const at = record * RECORD;
      if (bytes[at] === 0) continue;
      const stage = view.getInt16(at + 24, true), rate = view.getFloat32(at + 20, true);
      const date = String.fromCharCode(...bytes.subarray(at + 26, at + 46));
      if (!isName(bytes, at) || !((stage >= 1 && stage <= 16) || stage === 99) || !(rate >= 0 && rate <= 1) || !DATE.test(date)) {
        return { problem: words().t('playersRecord', { record: record + 1 }) };
      }
    }
    return { players };
  };

  return data;
})();
