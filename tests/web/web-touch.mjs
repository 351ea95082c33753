// The web page on an emulated phone (Chromium: touch, device pixel ratio 3): a whole game
// played by taps alone in portrait (390 x 844) and landscape (844 x 390), the name through the
// soft keyboard's text, ESC through the on-screen key; the picture's size and place; what the
// accessible copy's live region says; the page's wake-ups in the main menu (a figure, printed).
//
//   node web-touch.mjs PAGE_DIR WORK_DIR CHROMIUM
//
// WORK_DIR holds the test quiz (QUIZ.KVQ: the right choice says "せいかい").  Pictures of the
// phone's layouts go to WORK_DIR (and to KORVA_WEB_SHOTS when it names a folder).
import fs from 'node:fs';
import path from 'node:path';
import { launch, serve, screen, sleep, waitFor, waitText } from './harness.mjs';
import { check, failures, choices } from './checks.mjs';

const [pageDir, work, chromium] = process.argv.slice(2);

const { server, url } = await serve(pageDir);
const browser = await launch(chromium, path.join(work, 'profile'));

// ---- A phone: its size, and touches --------------------------------------------------------
async function phone(width, height) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  const cdp = await page.createCDPSession();
  await cdp.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 3, mobile: true });
  await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  await page.goto(url);
  return { page, cdp, errors, width, height };
}
async function tap(p, x, y) {
  await p.cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
  await sleep(40);
  await p.cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await sleep(80);
}
async function tapElement(p, selector) {
  const box = await p.page.evaluate((s) => {
    const r = document.querySelector(s).getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height };
  }, selector);
  if (!(box.width > 0)) throw new Error(`${selector} is not shown`);
  await tap(p, box.x + box.width / 2, box.y + box.height / 2);
}
// The picture as it shows on the phone.
const pictureBox = (p) => p.page.evaluate(() => {
  const shown = [...document.querySelectorAll('#sharp, #screen')].find((c) => c.getBoundingClientRect().width > 0);
  const r = shown.getBoundingClientRect();
  return { id: shown.id, x: r.x, y: r.y, width: r.width, height: r.height, backing: [shown.width, shown.height] };
});
// Columns of a screen line up to a character index (a full-width character takes two).
function columns(text) {
  let n = 0;
  for (const c of text) {
    const u = c.codePointAt(0);
    n += u < 0x100 || (u >= 0xff61 && u <= 0xff9f) ? 1 : 2;
  }
  return n;
}
// Taps the text `needle` where the picture shows it (its middle).
async function tapText(p, needle, occurrence = 0) {
  const text = await screen(p.page);
  const lines = text.split('\n');
  let row = -1, index = -1;
  for (let r = 0, seen = 0; r < lines.length; r++) {
    const i = lines[r].indexOf(needle);
    if (i >= 0 && seen++ === occurrence) { row = r; index = i; break; }
  }
  if (row < 0) throw new Error(`"${needle}" is not on the screen:\n${text}`);
  const rows = await p.page.evaluate(() => korvaPage.readScreen().rows);
  const column = columns(lines[row].slice(0, index)) + columns(needle) / 2;
  const box = await pictureBox(p);
  const x = box.x + column * 8 * box.width / 640, y = box.y + (row + 0.5) * (400 / rows) * box.height / 400;
  await tap(p, x, y);
}
async function tapPicture(p, fx = 0.5, fy = 0.5) {
  const box = await pictureBox(p);
  await tap(p, box.x + box.width * fx, box.y + box.height * fy);
}
async function shot(p, name) {
  const { data } = await p.cdp.send('Page.captureScreenshot', { format: 'png' });
  fs.writeFileSync(path.join(work, name), Buffer.from(data, 'base64'));
  const more = process.env.KORVA_WEB_SHOTS;
  if (more && fs.existsSync(more)) fs.writeFileSync(path.join(more, name), Buffer.from(data, 'base64'));
}

// ---- What a screen reader hears: the live region in the accessibility tree -------------------
// The text of the live region of `role` (log: what changed; timer: the countdown).
async function liveText(p, role = 'log') {
  const { nodes } = await p.cdp.send('Accessibility.getFullAXTree');
  const byId = new Map(nodes.map((n) => [n.nodeId, n]));
  const live = nodes.find((n) => n.role && n.role.value === role &&
      (n.properties || []).some((q) => q.name === 'live' && q.value.value === 'polite'));
  if (!live) return null;
  const texts = [];
  const walk = (n) => {
    if (!n) return;
    if (n.role && n.role.value === 'StaticText' && n.name) texts.push(n.name.value);
    for (const id of n.childIds || []) walk(byId.get(id));
  };
  walk(live);
  return texts.join('\n');
}
async function waitLive(p, test, what, seconds = 10, role = 'log') {
  const until = Date.now() + seconds * 1000;
  let text = '';
  while (Date.now() < until) {
    text = (await liveText(p, role)) || '';
    if (test(text)) return text;
    await sleep(100);
  }
  throw new Error(`the live region never said ${what}; it says:\n${text}`);
}

// ---- The game by taps -------------------------------------------------------------------------
const asking = (text) => { const rows = choices(text); return rows.length >= 3 && rows.some((r) => r.cursor); };

// Plays a game from the main menu with player `name`: `right` answers right, then wrong ones.
async function playGame(p, name, right, a11y) {
  await sleep(300);
  await tapText(p, 'ゲームを開始する');
  await waitText(p.page, 'あなたの名前を選んで下さい');
  await sleep(300);
  await tapText(p, name);
  let answered = 0, rights = 0;
  for (let guard = 0; guard < 200; guard++) {
    const text = await waitFor(p.page, (t) => asking(t) || t.includes('ゲームオーバー') ||
        t.includes('なにかキーを押して下さい') || t.includes('ジャンルを選んで下さい'), 'a question', 60);
    if (text.includes('ゲームオーバー')) break;
    if (text.includes('なにかキーを押して下さい')) { await tapPicture(p, 0.5, 0.3); await sleep(800); continue; }
    if (text.includes('ジャンルを選んで下さい') && !asking(text)) {
      await waitText(p.page, 'なんでもアリ');
      await sleep(300);
      await tapText(p, 'なんでもアリ');
      await sleep(800);
      continue;
    }
    const rows = choices(text);
    const wantRight = answered < right;
    const target = wantRight ? rows.find((r) => r.right) : rows.find((r) => !r.right && !r.cursor) || rows.find((r) => !r.right);
    if (a11y && answered === 0) await a11y.question(text);
    await tapText(p, target.text);
    answered++;
    if (wantRight) rights++;
    await waitFor(p.page, (t) => !asking(t), 'the answer taken', 10);
    if (a11y && answered === 1) await a11y.answered(wantRight);
  }
  await waitText(p.page, '終了する', 120);
  return { answered: answered + 1, rights };
}

// The page's own wake-ups over `seconds`: timers fired and animation frames on the renderer's
// main thread (a trace of the timeline).
async function wakeUps(p, seconds) {
  const events = [];
  p.cdp.on('Tracing.dataCollected', (e) => events.push(...e.value));
  const done = new Promise((resolve) => p.cdp.once('Tracing.tracingComplete', resolve));
  await p.cdp.send('Tracing.start', { traceConfig: { includedCategories: ['devtools.timeline'] }, transferMode: 'ReportEvents' });
  await sleep(seconds * 1000);
  await p.cdp.send('Tracing.end');
  await done;
  const main = new Set(events.filter((e) => e.name === 'thread_name' && e.args && e.args.name === 'CrRendererMain')
      .map((e) => `${e.pid}:${e.tid}`));
  const count = (name) => events.filter((e) => e.name === name && main.has(`${e.pid}:${e.tid}`)).length / seconds;
  return { timers: count('TimerFire'), frames: count('FireAnimationFrame') };
}

// The largest 16:10 rectangle in the room the page leaves the picture, fully on the screen.
async function checkPicture(p, orientation) {
  const box = await pictureBox(p);
  const room = await p.page.evaluate(() => {
    const r = document.getElementById('stage').getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height };
  });
  const fit = Math.min(room.width, room.height * 1.6);
  const ok = box.id === 'sharp' && Math.abs(box.width - fit) <= 1.5 && Math.abs(box.width / box.height - 1.6) < 0.01 &&
      box.x >= room.x - 0.5 && box.y >= room.y - 0.5 && box.x + box.width <= room.x + room.width + 0.5 &&
      box.y + box.height <= room.y + room.height + 0.5 && box.x + box.width <= p.width && box.y + box.height <= p.height;
  // Sharp: drawn at the next whole multiple of 640 x 400 in device pixels, then smoothly down.
  const multiple = Math.ceil(box.width * 3 / 640 - 1e-9);
  const sharp = box.backing[0] === 640 * multiple && box.backing[1] === 400 * multiple;
  check(ok && sharp, `${orientation}: the picture fills ${box.width.toFixed(1)} x ${box.height.toFixed(1)} at ` +
      `(${box.x.toFixed(1)}, ${box.y.toFixed(1)}) of a ${room.width.toFixed(0)} x ${room.height.toFixed(0)} room, ` +
      `drawn at ${box.backing.join(' x ')}`, JSON.stringify({ box, room }));
  return box;
}

let p = null;
try {
  // ---- Portrait: the start-up question by its on-screen keys ----------------------------------
  p = await phone(390, 844);
  await waitText(p.page, '新しく作成しますか');
  await sleep(300);
  const keysShown = await p.page.evaluate(() => ['escape', 'up', 'down', 'enter', 'yes', 'no']
      .map((k) => document.getElementById('key-' + k)).every((b) => b && b.getBoundingClientRect().width > 0));
  check(keysShown, 'on the phone the row of keys shows ESC, up, down, Enter, Y and N for the start-up question');
  await tapElement(p, '#key-yes');
  await waitText(p.page, '終了する');
  await sleep(500);
  const bar = await p.page.evaluate(() => document.getElementById('bar').getBoundingClientRect().height);
  check(bar <= 56, `the button bar is one compact row (${bar} px)`);
  // The quiz of the test, through the bar's menu.
  await tapElement(p, '#key-menu');
  const [chooser] = await Promise.all([p.page.waitForFileChooser(), tapElement(p, '#load-quiz')]);
  await chooser.accept([path.join(work, 'QUIZ.KVQ')]);
  await waitText(p.page, '新しく作成しますか');
  await sleep(300);
  await tapElement(p, '#key-yes');
  await waitText(p.page, '終了する');
  await sleep(500);
  const yesNoGone = await p.page.evaluate(() => document.getElementById('key-yes').hidden);
  check(yesNoGone, 'Y and N leave the row of keys once the question is answered');
  await checkPicture(p, 'portrait');
  await shot(p, 'phone-portrait.png');

  // The live region at the main menu: the menu and where the cursor stands.
  const menuSaid = await waitLive(p, (t) => t.includes('ランキングを見る') && t.includes('ゲームを開始する (1/6)'), 'the menu');
  check(true, 'at the main menu the live region says the menu and the cursor\'s entry', menuSaid);
  const focusAtMenu = await p.page.evaluate(() => document.activeElement && document.activeElement.id);
  check(focusAtMenu !== 'keys', 'no soft keyboard at the main menu (the text field has no focus)', focusAtMenu);

  // A tap beside the list does nothing; a tap on an entry chooses it.
  await tapPicture(p, 0.5, 0.1);
  await sleep(700);
  check((await screen(p.page)).includes('終了する'), 'a tap beside the menu\'s entries chooses nothing');
  await tapText(p, 'ランキングを見る');
  await waitText(p.page, 'AnyKey：次へ');
  await sleep(300);
  await tapPicture(p);
  await waitText(p.page, 'AnyKey：戻る');
  await sleep(300);
  await tapPicture(p);
  await waitText(p.page, '終了する');
  check(true, 'a tap on "ランキングを見る" opens the ranking; a tap turns its pages and goes back');

  // ---- Registration: the name through the soft keyboard's text --------------------------------
  await sleep(300);
  await tapText(p, 'プレーヤーを登録する');
  await waitText(p.page, '入力して下さい');
  await sleep(300);
  await tapPicture(p);
  await sleep(200);
  const focused = await p.page.evaluate(() => document.activeElement && document.activeElement.id);
  check(focused === 'keys', 'a tap on the name entry gives the text field the focus (the soft keyboard opens)', focused);
  // The soft keyboard takes the lower part of the screen: the page lives in the visual viewport
  // above it.  (Headless Chromium has no soft keyboard: its visual viewport is made smaller.)
  await p.page.evaluate(() => {
    Object.defineProperty(window.visualViewport, 'height', { configurable: true, get: () => 844 - 336 });
    window.visualViewport.dispatchEvent(new Event('resize'));
  });
  await sleep(300);
  const withKeyboard = await pictureBox(p);
  const enterKey = await p.page.evaluate(() => document.getElementById('key-enter').getBoundingClientRect().bottom);
  check(withKeyboard.y >= 0 && withKeyboard.y + withKeyboard.height <= 844 - 336 && enterKey <= 844 - 336,
        'with the soft keyboard up the picture and the row of keys stay above it', JSON.stringify({ withKeyboard, enterKey }));
  await p.cdp.send('Input.insertText', { text: 'はなこ' });
  await waitText(p.page, 'はなこ', 5);
  await shot(p, 'phone-keyboard.png');
  await tapElement(p, '#key-enter');
  await p.page.evaluate(() => {
    delete window.visualViewport.height;
    window.visualViewport.dispatchEvent(new Event('resize'));
  });
  await waitText(p.page, '登録しました');
  await waitText(p.page, '終了する');
  await sleep(400);
  const focusAfter = await p.page.evaluate(() => document.activeElement && document.activeElement.id);
  check(focusAfter !== 'keys', 'the soft keyboard closes once the name is entered', focusAfter);

  // ---- ESC through the on-screen key: the player choice is left ------------------------------
  await sleep(300);
  await tapText(p, 'ゲームを開始する');
  const chooser2 = await waitText(p.page, 'あなたの名前を選んで下さい');
  check(chooser2.includes('はなこ'), 'the player registered by taps and the soft keyboard\'s text', chooser2);
  await sleep(300);
  await tapElement(p, '#key-escape');
  await waitText(p.page, '終了する');
  check(true, 'ESC on the row of keys leaves the player choice');

  // ---- A whole game by taps, the live region at a question and after the answer --------------
  const a11y = {
    async question(text) {
      const question = /[^ 　]*の問題[^ 　]*/.exec(text)[0];
      const said = await waitLive(p, (t) => t.includes(question) && t.includes('せいかい') && t.includes('はずれ'), 'the question');
      check(true, 'at a question the live region says the question and its choices', said);
      const seconds = await waitLive(p, (t) => /^[1-9]$/.test(t), 'a second of the countdown', 10, 'timer');
      check(true, `the countdown's region says its seconds (${seconds})`);
    },
    async answered(wasRight) {
      // The mark of a right (○) or wrong (×) answer, or the points it scored.
      const said = await waitLive(p, (t) => (wasRight ? /○|[１-９][０-９]*点/ : /×/).test(t), 'the answer\'s result');
      check(true, `after an answer the live region says its result (${wasRight ? 'right' : 'wrong'})`, said);
    },
  };
  const portrait = await playGame(p, 'はなこ', 3, a11y);
  check(true, `portrait: a whole game by taps (${portrait.answered} questions, ${portrait.rights} right)`);
  const said = await p.page.evaluate(() => korvaPage.announcements.join('\n'));
  fs.writeFileSync(path.join(work, 'announcements.txt'), said);
  if (process.env.KORVA_WEB_SHOTS && fs.existsSync(process.env.KORVA_WEB_SHOTS)) {
    fs.writeFileSync(path.join(process.env.KORVA_WEB_SHOTS, 'announcements.txt'), said);
  }
  const countdown = said.split('\n').filter((l) => /^[1-9]$/.test(l));
  check(countdown.length > 0, `the countdown's seconds are said (${countdown.length} times in the game)`);
  check(p.errors.length === 0, 'portrait: no errors on the page', p.errors.join('\n'));
  await p.page.evaluate(() => korvaPage.flushed());
  await p.page.close();

  // ---- Landscape: the picture nearly full height; another game by taps -----------------------
  p = await phone(844, 390);
  await waitText(p.page, '終了する');
  await tapElement(p, '#key-menu');
  const [chooser3] = await Promise.all([p.page.waitForFileChooser(), tapElement(p, '#load-quiz')]);
  await chooser3.accept([path.join(work, 'QUIZ.KVQ')]);
  await sleep(300);
  await waitText(p.page, '終了する');
  await sleep(500);
  const box = await checkPicture(p, 'landscape');
  check(box.height >= 390 * 0.95, `landscape: the picture takes the screen's height (${box.height.toFixed(1)} of 390 px)`);
  await shot(p, 'phone-landscape.png');
  const landscape = await playGame(p, 'はなこ', 2, null);
  check(true, `landscape: a whole game by taps (${landscape.answered} questions, ${landscape.rights} right)`);
  await sleep(300);
  await tapText(p, 'ランキングを見る');
  const ranking = await waitText(p.page, 'AnyKey：次へ');
  check(ranking.includes('はなこ'), 'the games played by taps are in the ranking', ranking);
  await sleep(300);
  await tapPicture(p);
  await waitText(p.page, 'AnyKey：戻る');
  await sleep(300);
  await tapPicture(p);
  await waitText(p.page, '終了する');

  // ---- The deletion's Y/N question by the on-screen Y and N ----------------------------------
  const deleteAsked = async () => {
    await sleep(300);
    await tapText(p, 'プレーヤーを抹消する');
    await waitText(p.page, '誰を抹消しますか');
    await sleep(300);
    await tapText(p, 'はなこ');
    await waitText(p.page, 'よろしいですか');
    await sleep(300);
    return p.page.evaluate(() => !document.getElementById('key-yes').hidden && !document.getElementById('key-no').hidden);
  };
  check(await deleteAsked(), 'Y and N show for the deletion\'s question');
  await tapElement(p, '#key-no');
  await waitText(p.page, '終了する');
  await sleep(300);
  await tapText(p, 'ゲームを開始する');
  check((await waitText(p.page, 'あなたの名前を選んで下さい')).includes('はなこ'), 'N keeps the player');
  await sleep(300);
  await tapElement(p, '#key-escape');
  await waitText(p.page, '終了する');
  await deleteAsked();
  await tapElement(p, '#key-yes');
  await waitText(p.page, '抹消しました');
  await waitText(p.page, '終了する');
  await sleep(300);
  await tapText(p, 'ゲームを開始する');
  const none = await waitText(p.page, 'プレーヤーが登録されていません');
  check(!none.includes('はなこ'), 'Y deletes the player', none);
  await waitText(p.page, '終了する');
  await shot(p, 'phone-landscape-menu.png');

  // ---- Wake-ups in the main menu, 10 s (a figure for docs/benchmarks.md, not a limit) --------
  await sleep(1000);
  const wakes = await wakeUps(p, 10);
  console.log(`figure: main menu on the phone, renderer main thread: ${wakes.timers.toFixed(1)} timer fires and ` +
              `${wakes.frames.toFixed(1)} animation frames a second (10 s)`);
  check(wakes.frames > 0, 'the wake-ups of the main menu were counted (its cursor moves: frames were seen)');
  check(p.errors.length === 0, 'landscape: no errors on the page', p.errors.join('\n'));
  await p.page.close();

  // ---- The sound test (/ST): its number through the soft keyboard ----------------------------
  p = await phone(390, 844);
  await p.page.goto(url + '?args=/ST%20/S0');
  await waitText(p.page, 'SOUND NUMBER:');
  await sleep(300);
  await tapPicture(p);
  await sleep(200);
  check(await p.page.evaluate(() => document.activeElement.id === 'keys'),
        'a tap on the sound test gives the text field the focus (its number is typed)');
  await p.cdp.send('Input.insertText', { text: '7' });
  await waitFor(p.page, (t) => /SOUND NUMBER: 7/.test(t), 'the number typed', 5);
  await tapElement(p, '#key-enter');
  await sleep(300);
  await tapElement(p, '#key-enter');  // Enter on an empty field ends the sound test
  await p.page.waitForFunction(() => korvaPage.state === 'ended', { timeout: 10000 });
  check(true, 'the sound test takes its number from the soft keyboard and ends with the on-screen Enter');
} catch (e) {
  check(false, 'the phone test ran to its end', e.stack || String(e));
  if (p) await shot(p, 'failure.png').catch(() => {});
} finally {
  await browser.close();
  server.close();
}
process.exit(failures ? 1 : 0);
