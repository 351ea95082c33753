// The web page in a real (headless) Chromium, driven over the DevTools protocol.
//
//   node web-test.mjs PAGE_DIR WORK_DIR FRAME_COMPARE CHROMIUM
//
// WORK_DIR holds korva-sim's pictures of the main menu (ref/menu-*.png), the test quiz
// (QUIZ.KVQ, player file KORVAWEB.DAT: the right choice says "せいかい") and a copy of it
// with a damaged header (BROKEN.KVQ).  Exit status 0 when every check passed.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { launch, serve, screen, sleep, waitFor, waitText } from './harness.mjs';
import { check, failures, press, choices } from './checks.mjs';

const [pageDir, work, frameCompare, chromium] = process.argv.slice(2);

const { server, url } = await serve(pageDir);
const browser = await launch(chromium, path.join(work, 'profile'));

async function open(page) {
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  await page.setViewport({ width: 1400, height: 900 });
  await page.goto(url);
  return errors;
}
async function loadQuiz(page, file) {
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#load-quiz')]);
  await chooser.accept([file]);
}
const asking = (text) => {
  const rows = choices(text);
  return rows.length === 5 && rows.some((r) => r.cursor);
};

let page;
try {
  // ---- First visit: the main menu as korva-sim draws it -------------------------------------
  page = await browser.newPage();
  const errors = await open(page);
  await waitText(page, '新しく作成しますか');
  await page.keyboard.type('y');
  await press(page, 'Enter');
  await waitText(page, '終了する');
  const refs = fs.readdirSync(path.join(work, 'ref')).filter((f) => /^menu-.*\.png$/.test(f))
      .map((f) => path.join(work, 'ref', f));
  let same = false, compared = '';
  for (let i = 0; i < 40 && !same; i++) {
    const data = await page.evaluate(() => document.getElementById('screen').toDataURL('image/png'));
    fs.writeFileSync(path.join(work, 'canvas.png'), Buffer.from(data.split(',')[1], 'base64'));
    try {
      compared = execFileSync(frameCompare, [path.join(work, 'canvas.png'), ...refs]).toString().trim();
      same = true;
    } catch (e) {
      compared = String(e.stdout || e.message);
      await sleep(100);
    }
  }
  check(same, 'the canvas shows the main menu as korva-sim composes it', compared);
  // F12 downloads the picture as a PNG: the menu again.
  const downloads = path.join(work, 'downloads');
  fs.mkdirSync(downloads, { recursive: true });
  const browserCdp = await browser.target().createCDPSession();
  await browserCdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await press(page, 'F12');
  let shot = null;
  for (let i = 0; i < 50 && !shot; i++) {
    await sleep(100);
    shot = fs.readdirSync(downloads).find((f) => /^korva-\d{8}-\d{6}\.png$/.test(f)) || null;
  }
  let shotCompared = 'no screenshot was downloaded';
  if (shot) {
    try {
      shotCompared = execFileSync(frameCompare, [path.join(downloads, shot), ...refs]).toString().trim();
      shot = true;
    } catch (e) {
      shotCompared = String(e.stdout || e.message);
      shot = false;
    }
  }
  check(shot === true, 'F12 downloads the picture as a PNG', shotCompared);
  const scale = await page.evaluate(() => document.getElementById('screen').style.width);
  check(scale === '1280px', 'the picture is shown at twice its size in a 1400 x 900 page', scale);

  // ---- Keys move the cursor and open a screen; a Japanese name through the input method ------
  await loadQuiz(page, path.join(work, 'QUIZ.KVQ'));
  await waitText(page, '新しく作成しますか');
  await page.keyboard.type('y');
  await press(page, 'Enter');
  await waitText(page, '終了する');
  await press(page, 'ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter');
  await waitText(page, '入力して下さい');
  check(true, 'three times down and Enter open the registration of a player');
  const cdp = await page.createCDPSession();
  await cdp.send('Input.imeSetComposition', { text: 'はな', selectionStart: 2, selectionEnd: 2 });
  await sleep(100);
  const during = await screen(page);
  await cdp.send('Input.imeSetComposition', { text: 'はなこ', selectionStart: 3, selectionEnd: 3 });
  await press(page, 'Enter');  // pressed while composing: the input method's
  await cdp.send('Input.insertText', { text: 'はなこ' });
  await sleep(200);
  check(!during.includes('はな'), 'text being composed is not typed yet');
  await waitText(page, 'はなこ', 5);
  await press(page, 'Enter');
  await waitText(page, '終了する');
  await press(page, 'Enter');
  const list = await waitText(page, 'あなたの名前を選んで下さい');
  check(list.includes('はなこ'), 'the player registered with the name committed by the input method', list);

  // ---- A game: the first question runs out (its countdown timed), three right, then wrong ----
  // Each picture the program hands over is looked at the moment it does, from before the
  // question shows: the countdown runs from its cursor's first picture to its last.
  const countdownDone = page.evaluate(() => new Promise((resolve) => {
    let start = null, sawOne = false;
    const cells = (t) => t.split('\n').map((row) => {
      const m = /(はずれ[１-４]|せいかい)$/.exec(row);
      if (!m) return null;
      const before = row.slice(0, row.length - m[1].length);
      const cells = before.slice(-4);
      return /^[ 1-9][-> ]{3}$/.test(cells) && /[->]/.test(cells) ? cells : null;
    }).filter((c) => c);
    korvaPage.onPicture = (now) => {
      const shown = cells(korvaPage.screenText());
      if (start === null && shown.length) start = now;
      // The countdown's last second shows 1 in the cursor; then the cursor stops.
      const one = shown.some((c) => c[0] === '1');
      if (sawOne && !one) {
        korvaPage.onPicture = null;
        resolve((now - start) / 1000);
      }
      if (one) sawOne = true;
    };
  }));
  await press(page, 'Enter');
  await waitFor(page, asking, 'the first question', 60);
  const countdown = await countdownDone;
  check(Math.abs(countdown - 10) <= 0.05, `the countdown lasts 10.00 s of the browser's clock (${countdown.toFixed(3)} s)`);
  let answered = 0, rightAnswers = 0;
  for (let guard = 0; guard < 200; guard++) {
    const text = await waitFor(page, (t) => asking(t) || t.includes('ゲームオーバー') ||
        t.includes('なにかキーを押して下さい') || t.includes('ジャンルを選んで下さい'), 'a question', 60);
    if (text.includes('ゲームオーバー')) break;
    if (text.includes('なにかキーを押して下さい')) { await press(page, ' '); await sleep(500); continue; }
    if (text.includes('ジャンルを選んで下さい') && !asking(text)) { await press(page, 'Enter'); await sleep(500); continue; }
    const rows = choices(text);
    const at = rows.findIndex((r) => r.cursor);
    const right = rows.findIndex((r) => r.right);
    const wantRight = answered < 3;
    if (wantRight) for (let i = at; i !== right; i = (i + 1) % 5) await press(page, 'ArrowDown');
    else if (at === right) await press(page, 'ArrowDown');
    await press(page, 'Enter');
    answered++;
    if (wantRight) rightAnswers++;
    const taken = await waitFor(page, (t) => !asking(t), 'the answer taken', 10);
    if (process.env.KORVA_WEB_TEST_DEBUG) console.log(JSON.stringify({ at, right, wantRight }) + '\n' + text + '\n' + taken);
  }
  await waitText(page, '終了する', 120);
  check(true, `a game played to its end (${answered + 1} questions, ${rightAnswers} answered right)`);
  const audio = await page.evaluate(() => korvaPage.audio);
  check(audio.heard > 0, `the game's sounds reach Web Audio (${audio.heard} of ${audio.pulled} samples not silent)`);

  // The ranking's two pages and the player's personal data, from the main menu and back.
  // (A screen reads the keyboard only once it is drawn: each key waits a moment for that.)
  const records = async (p) => {
    const step = async (needle, ...keys) => {
      const text = await waitText(p, needle);
      await sleep(300);
      await press(p, ...keys);
      return text;
    };
    await step('終了する', 'ArrowDown', 'Enter');
    const first = await step('AnyKey：次へ', ' ');
    const second = await step('AnyKey：戻る', ' ');
    await step('終了する', 'ArrowDown', 'ArrowDown', 'Enter');
    await step('誰のデータを見ますか', 'Enter');
    const personal = await step('AnyKey', ' ');
    await step('誰のデータを見ますか', 'ArrowUp', 'Enter');  // the last item: back to the menu
    await waitText(p, '終了する');
    return { ranking: first + second, personal };
  };
  const before = await records(page);
  check(before.ranking.includes('はなこ'), 'the game is in the ranking', before.ranking);
  check(/ゲーム回数[　 ]+１回/.test(before.personal), 'the personal data count the game', before.personal);
  check(errors.length === 0, 'no errors on the page', errors.join('\n'));

  // ---- A second tab is refused -----------------------------------------------------------------
  const second = await browser.newPage();
  await open(second);
  const refused = await waitText(second, 'プレーヤーデータファイルは使用中です。');
  await second.waitForSelector('#again', { visible: true, timeout: 10000 });
  check(true, 'a second tab is refused while the first one runs');
  await second.close();

  // ---- After a reload: the player, the game and the ranking are still there ------------------
  await page.evaluate(() => korvaPage.flushed());
  await page.reload();
  await waitText(page, '終了する');  // the bundled quiz's player file, kept: no question
  await loadQuiz(page, path.join(work, 'QUIZ.KVQ'));
  await sleep(300);
  await waitText(page, '終了する');
  const after = await records(page);
  check(after.ranking === before.ranking, 'after a reload the ranking is the same', after.ranking);
  check(after.personal === before.personal, 'after a reload the personal data are the same', after.personal);
  await press(page, 'Enter');
  const players = await waitText(page, 'あなたの名前を選んで下さい');
  check(players.includes('はなこ'), 'after a reload the player is there', players);
  await press(page, 'Escape');
  await sleep(300);

  // ---- The player file downloads as it is kept -----------------------------------------------
  await page.click('#save-players');
  await sleep(1000);
  const saved = path.join(downloads, 'KORVAWEB.DAT');
  const kept = await page.evaluate(() => Array.from(FS.readFile('/korva/KORVAWEB.DAT')));
  check(fs.existsSync(saved) && Buffer.compare(fs.readFileSync(saved), Buffer.from(kept)) === 0,
        'the player file downloads with the bytes the page keeps');

  // ---- A player file loaded: an empty one is refused, a kept one goes back in place ---------
  const loadPlayers = async (file) => {
    const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#load-players')]);
    await chooser.accept([file]);
  };
  fs.writeFileSync(path.join(work, 'EMPTY.DAT'), '');
  const dialog = new Promise((resolve) => page.once('dialog', async (d) => { await d.accept(); resolve(d.message()); }));
  await loadPlayers(path.join(work, 'EMPTY.DAT'));
  const refusedLoad = await dialog;
  const stillKept = await page.evaluate(() => Array.from(FS.readFile('/korva/KORVAWEB.DAT')));
  check(refusedLoad.includes('EMPTY.DAT') && Buffer.compare(Buffer.from(stillKept), Buffer.from(kept)) === 0,
        'an empty player file is refused and the kept one stays', refusedLoad);
  page.once('dialog', (d) => d.accept());  // the question before the players are replaced
  await loadPlayers(saved);
  await waitText(page, '終了する');
  await sleep(300);
  await press(page, 'Enter');
  const reloaded = await waitText(page, 'あなたの名前を選んで下さい');
  check(reloaded.includes('はなこ'), 'the downloaded player file loads back, and the program starts on it', reloaded);
  await press(page, 'Escape');
  await sleep(300);

  // ---- A damaged quiz data file: fatal error 3 on the canvas; the end; starting again --------
  await loadQuiz(page, path.join(work, 'BROKEN.KVQ'));
  const fatal = await waitText(page, '指定のデータがクイズデータではありません。', 20);
  await page.waitForSelector('#again', { visible: true, timeout: 10000 });
  check(await page.evaluate(() => korvaPage.state === 'ended'), 'a damaged quiz ends the program with fatal error 3', fatal);
  await loadQuiz(page, path.join(work, 'QUIZ.KVQ'));
  await waitText(page, '終了する');
  await press(page, 'ArrowUp', 'Enter');  // item 6: the end
  await page.waitForSelector('#again', { visible: true, timeout: 10000 });
  check(await page.evaluate(() => korvaPage.state === 'ended' && korvaPage.status === 0), 'menu item 6 ends the program');
  await page.click('#again');
  await waitText(page, '終了する');
  check(true, 'the start-again button runs the program again');

  // ---- The mouse with /M: up and down move the cursor, the left button chooses -----------------
  await page.close();  // its lock goes with it
  page = await browser.newPage();
  await page.setViewport({ width: 1400, height: 900 });
  await page.goto(url + '?args=/M');
  await waitText(page, '終了する');
  await sleep(300);
  const box = await (await page.$('#screen')).boundingBox();  // 1280 x 800: two points a unit
  const x = box.x + box.width / 2, y = box.y + box.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.move(x, y + 96, { steps: 8 });  // 48 units: three items down
  await sleep(300);
  await page.mouse.down();
  await sleep(100);
  await page.mouse.up();
  await waitText(page, '入力して下さい', 10);
  check(true, 'with /M the mouse moves the cursor three items down and its button chooses');
} catch (e) {
  check(false, 'the browser test ran to its end', e.stack || String(e));
  if (page) await page.screenshot({ path: path.join(work, 'failure.png') }).catch(() => {});
} finally {
  await browser.close();
  server.close();
}
process.exit(failures ? 1 : 0);
